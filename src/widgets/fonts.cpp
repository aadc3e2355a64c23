#include "fonts.h"

#include "colortable.h"

#include <QMouseEvent>
#include <QPainter>

QColor toQColor(std::uint32_t color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

std::uint32_t fromQColor(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

QFont courierFont(double points)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(points);
    font.setBold(true);
    // Full hinting keeps the advance at whole pixels: 7 per character at 9 pt,
    // which the status row's widths are laid out for.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont dialogFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

void setBackColor(QWidget& widget, std::uint32_t color)
{
    const QColor c = toQColor(color);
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
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    event->accept();
}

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
    painter.fillRect(rect.x(), rect.bottom() + 1 - w, rect.width(), w, c);
    painter.fillRect(rect.x(), rect.y() + w, w, rect.height() - 2 * w, c);
    painter.fillRect(rect.right() + 1 - w, rect.y() + w, w, rect.height() - 2 * w, c);
}

OffsetColumn::OffsetColumn() : font_(courierFont(9)) {}

void OffsetColumn::paint(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, Qt::black);
    painter.setPen(Qt::white);
    painter.setFont(font_);
    const int ascent = painter.fontMetrics().ascent();
    for (const Line& line : lines_)
        painter.drawText(rect.x(), rect.y() + line.y + ascent, line.text);
}
