/*
 * Converts between packed colours and QColor, and builds a clickable label whose colours live in
 * its palette alone. The setters write palette roles and the getters read them back, so no second
 * copy can drift apart.
 */
#include "colorcell.h"

#include "colortable.h"

#include <QMouseEvent>

QColor toQColor(std::uint32_t color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

std::uint32_t fromQColor(const QColor& color)
{
    // Red goes in the low byte: red 255, green 128, blue 0 gives 0x0080FF. Alpha is dropped.
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

void setBackColor(QWidget& widget, std::uint32_t color)
{
    const QColor c = toQColor(color);
    // Both tests are needed: a widget can have the colour in its palette and still not fill its
    // background with it.
    if (widget.autoFillBackground() && widget.palette().color(QPalette::Window) == c)
        return;
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, c);
    widget.setPalette(p);
    widget.setAutoFillBackground(true);
}

std::uint32_t backColorOf(const QWidget& widget)
{
    return fromQColor(widget.palette().color(QPalette::Window));
}

ColorCell::ColorCell(QWidget* parent) : QLabel(parent) {}

void ColorCell::setForeColor(std::uint32_t color)
{
    const QColor c = toQColor(color);
    if (palette().color(QPalette::WindowText) == c)
        return;
    QPalette p = palette();
    // Every colour group, so a disabled swatch keeps its colour.
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void ColorCell::setBackColor(std::uint32_t color)
{
    ::setBackColor(*this, color);
}

std::uint32_t ColorCell::foreColor() const
{
    return fromQColor(palette().color(QPalette::WindowText));
}

std::uint32_t ColorCell::backColor() const
{
    return backColorOf(*this);
}

void ColorCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
    }
    event->accept();
}

void ColorCell::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the label that took the press, even when the pointer has left it.
    // The flag is cleared either way, but only a release inside counts as a click.
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    event->accept();
}
