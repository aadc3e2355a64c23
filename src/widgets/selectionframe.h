#pragma once

#include <QWidget>

#include <cstdint>

class QPainter;
class QPaintEvent;

// The 2-pixel frame that marks a selected cell or swatch, just inside rect.
inline constexpr int SelectionFrameWidth = 2;
void paintSelectionFrame(QPainter& painter, const QRect& rect, std::uint32_t color);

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
