#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <cstdint>

class QMouseEvent;

QColor toQColor(std::uint32_t color);
std::uint32_t fromQColor(const QColor& color);

// Gives a widget a solid background through its palette.
void setBackColor(QWidget& widget, std::uint32_t color);
std::uint32_t backColorOf(const QWidget& widget);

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
