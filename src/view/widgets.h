#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QMouseEvent;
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

// A label that reports clicks and double-clicks and keeps a text it does not show.
// A click is a left press and release on the label; a double-click counts only
// when the click before it was on the same label.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);
    ~ClickLabel() override;

    QString tag;

    void setForeColor(std::uint32_t color);
    void setBackColor(std::uint32_t color);
    std::uint32_t foreColor() const;
    std::uint32_t backColor() const;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A 2-pixel frame laid over another widget, just inside its edge. Only the
// frame is painted and it takes no mouse input, so what lies below stays
// visible and clickable.
class SelectionFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 2;

    explicit SelectionFrame(QWidget* parent);

    // Lays the frame over target, a sibling, in color, and shows it.
    void showOver(const QWidget& target, std::uint32_t color);
    std::uint32_t color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_ = 0xFFFFFF;  // white
};

// A box that lines of text are printed on; they stay until it is cleared.
class PrintBox : public QWidget {
    Q_OBJECT
public:
    explicit PrintBox(QWidget* parent = nullptr);

    void cls();
    void print(int y, const QString& text);

    struct Line {
        int y;
        QString text;
    };
    const std::vector<Line>& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Line> lines_;
};
