/*
 * Draws a selection border as four filled strips, either straight onto a painter or through an
 * overlay widget that calls the same function.
 */
#include "selectionframe.h"

#include "colorcell.h"

#include <QPainter>

SelectionFrame::SelectionFrame(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void SelectionFrame::showOver(const QWidget& target, std::uint32_t color)
{
    if (color != color_) {
        color_ = color;
        update();
    }
    // The geometry is in the parent's coordinates, so it fits only when target has the same
    // parent.
    setGeometry(target.geometry());
    raise();
    show();
}

void SelectionFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSelectionFrame(painter, rect(), color_);
}

void paintSelectionFrame(QPainter& painter, const QRect& rect, std::uint32_t color)
{
    const QColor c = toQColor(color);
    const int w = SelectionFrameWidth;
    painter.fillRect(rect.x(), rect.y(), rect.width(), w, c);
    // QRect::bottom() is the last row inside: with y 0 and height 20 it is 19, so the strip starts
    // at 18 and covers rows 18 and 19.
    painter.fillRect(rect.x(), rect.bottom() + 1 - w, rect.width(), w, c);
    painter.fillRect(rect.x(), rect.y() + w, w, rect.height() - 2 * w, c);
    painter.fillRect(rect.right() + 1 - w, rect.y() + w, w, rect.height() - 2 * w, c);
}
