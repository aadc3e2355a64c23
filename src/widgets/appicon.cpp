/*
 * Paints the icon as an image of any size and bundles the 16 and 32 pixel versions into a QIcon.
 */
#include "appicon.h"

#include <QPainter>

namespace {

// The 16 colours of the classic icon palette.
const QList<QRgb> IconColors = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

}  // namespace

QImage appIconImage(int size)
{
    // QPainter cannot paint on an indexed image, so the drawing is done in RGB32 and converted to
    // the palette at the end.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(IconColors[0]);
    QPainter p(&image);
    const int half = size / 2;
    // At 32, half is 16 and gap 2: cells of 12 pixels start at 2 and 18. At 16 they are 6 pixels,
    // starting at 1 and 9.
    const int gap = size >= 32 ? 2 : 1;
    // Four palette cells: red, green, blue and yellow, one group of four.
    const QRgb cells[4] = {IconColors[9], IconColors[10], IconColors[12], IconColors[11]};
    for (int i = 0; i < 4; ++i)
        p.fillRect((i % 2) * half + gap, (i / 2) * half + gap, half - 2 * gap, half - 2 * gap, QColor(cells[i]));
    p.end();
    return image.convertToFormat(QImage::Format_Indexed8, IconColors, Qt::ThresholdDither);
}

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}
