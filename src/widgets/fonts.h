#pragma once

#include <QFont>
#include <Qt>

// A fixed-size dialog with a title and a close box, nothing else in its frame.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Bold "Courier New" (Liberation Mono where that is installed) in points.
QFont courierFont(double points);

// The small sans-serif face the dialogs are laid out for (Arial 8 pt, or its
// metric twin Liberation Sans).
QFont dialogFont();
