#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QMouseEvent;
class QPainter;
class QPaintEvent;

// A fixed-size dialog with a title and a close box, nothing else in its frame.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

QColor toQColor(std::uint32_t color);
std::uint32_t fromQColor(const QColor& color);

// Bold "Courier New" (Liberation Mono where that is installed) in points.
QFont courierFont(double points);

// The small sans-serif face the dialogs are laid out for (Arial 8 pt, or its
// metric twin Liberation Sans).
QFont dialogFont();

// Gives a widget a solid background through its palette.
void setBackColor(QWidget& widget, std::uint32_t color);
std::uint32_t backColorOf(const QWidget& widget);

// The 2-pixel frame that marks a selected cell or swatch, just inside rect.
inline constexpr int SelectionFrameWidth = 2;
void paintSelectionFrame(QPainter& painter, const QRect& rect, std::uint32_t color);

// A colour label that reports clicks: a left press and release on the label.
class ColorCell : public QLabel {
    Q_OBJECT
public:
    explicit ColorCell(QWidget* parent = nullptr);

    void setForeColor(std::uint32_t color);
    void setBackColor(std::uint32_t color);
    std::uint32_t foreColor() const;
    std::uint32_t backColor() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A selection frame laid over another widget. Only the frame is painted and it
// takes no mouse input, so what lies below stays visible and clickable.
class SelectionFrame : public QWidget {
    Q_OBJECT
public:
    explicit SelectionFrame(QWidget* parent);

    // Lays the frame over target, a sibling, in color, and shows it.
    void showOver(const QWidget& target, std::uint32_t color);
    std::uint32_t color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_ = 0xFFFFFF;  // white
};

// The offset column: lines of text printed at a height each, white on black,
// that stay until it is cleared.
class OffsetColumn {
public:
    struct Line {
        int y;
        QString text;
    };

    OffsetColumn();

    void clear() { lines_.clear(); }
    void addLine(int y, const QString& text) { lines_.push_back({y, text}); }
    const std::vector<Line>& lines() const { return lines_; }

    // Paints the column's black background over rect and its lines from rect's top left.
    void paint(QPainter& painter, const QRect& rect) const;

private:
    QFont font_;
    std::vector<Line> lines_;
};
