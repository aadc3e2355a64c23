#pragma once

#include <QFont>
#include <QString>
#include <Qt>

// A fixed-size dialog with a title and a close box, nothing else in its frame.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Bold "Courier New" (Liberation Mono where only that is installed) in points.
QFont courierFont(double points);

// The small sans-serif face the dialogs are laid out for (Arial 8 pt, or its
// metric twin Liberation Sans).
QFont dialogFont();

// named when it is installed, else twin when that is, else named. Asking for
// a family that is not installed makes the font system sort every installed
// font for a fallback, which for these names is their metric twin anyway.
QString installedFamily(const QString& named, const QString& twin);
