#include "fonts.h"

#include <QFontDatabase>

QString installedFamily(const QString& named, const QString& twin)
{
    if (QFontDatabase::hasFamily(named) || !QFontDatabase::hasFamily(twin))
        return named;
    return twin;
}

QFont courierFont(double points)
{
    // The installed fonts do not change while the program runs.
    static const QString family = installedFamily(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont font(family);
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
    static const QString family = installedFamily(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
