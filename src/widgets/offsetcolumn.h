#pragma once

#include <QFont>
#include <QString>

#include <vector>

class QPainter;
class QRect;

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
