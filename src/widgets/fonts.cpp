#include "fonts.h"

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
