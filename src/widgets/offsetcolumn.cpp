/*
 * Keeps the printed lines and repaints them all on each paint, in the order they were added.
 */
#include "offsetcolumn.h"

#include "fonts.h"

#include <QPainter>

OffsetColumn::OffsetColumn() : font_(courierFont(9)) {}

void OffsetColumn::paint(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, Qt::black);
    painter.setPen(Qt::white);
    painter.setFont(font_);
    // drawText places the baseline, so adding the ascent makes line.y the top of the text.
    const int ascent = painter.fontMetrics().ascent();
    for (const Line& line : lines_)
        painter.drawText(rect.x(), rect.y() + line.y + ascent, line.text);
}
