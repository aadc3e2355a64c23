#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: a 2 x 2 block of NES-like colour cells in 16 colours.
QImage appIconImage(int size);
QIcon appIcon();
