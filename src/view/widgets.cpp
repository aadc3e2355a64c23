#include "widgets.h"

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

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::setForeColor(std::uint32_t color)
{
    const QColor c = toQColor(color);
    if (palette().color(QPalette::WindowText) == c)
        return;
    QPalette p = palette();
    // Every colour group, so a disabled grid keeps its colours.
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void ClickLabel::setBackColor(std::uint32_t color)
{
    ::setBackColor(*this, color);
}

std::uint32_t ClickLabel::foreColor() const
{
    return fromQColor(palette().color(QPalette::WindowText));
}

std::uint32_t ClickLabel::backColor() const
{
    return backColorOf(*this);
}

namespace {

// The label that took the last left press. Only compared, never used.
const ClickLabel* lastPressed = nullptr;

}  // namespace

ClickLabel::~ClickLabel()
{
    if (lastPressed == this)
        lastPressed = nullptr;
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        lastPressed = this;
    }
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    event->accept();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Qt reports a quick second press on a neighbouring label as a double-click
    // there. That is a first click on this label: a double-click on it would edit
    // the cell selected by the click before, not this one.
    if (lastPressed != this) {
        mousePressEvent(event);
        return;
    }
    pressed_ = false;  // the release that follows is no second click
    emit doubleClicked();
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
    const QColor c = toQColor(color_);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, Width, c);
    painter.fillRect(0, h - Width, w, Width, c);
    painter.fillRect(0, Width, Width, h - 2 * Width, c);
    painter.fillRect(w - Width, Width, Width, h - 2 * Width, c);
}

PrintBox::PrintBox(QWidget* parent) : QWidget(parent) {}

void PrintBox::cls()
{
    lines_.clear();
    update();
}

void PrintBox::print(int y, const QString& text)
{
    lines_.push_back({y, text});
    update();
}

void PrintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const int ascent = painter.fontMetrics().ascent();
    for (const Line& line : lines_)
        painter.drawText(0, line.y + ascent, line.text);
}
