/*
 * Renders a tile sheet as an indexed image and encodes images as PNG in memory, so that neither
 * step touches a file.
 */
#include "imagefile.h"

#include <QBuffer>
#include <QImageWriter>

QImage tileSheetImage(const TileSheet& sheet, const TileColors& colors)
{
    QImage image(TileSheetSide, TileSheetSide, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const std::uint32_t c : colors)
        table << qRgb(redOf(c), greenOf(c), blueOf(c));
    image.setColorTable(table);
    for (int y = 0; y < TileSheetSide; ++y) {
        std::uint8_t* line = image.scanLine(y);
        // The mask keeps each index within the four table entries. The sheet is read row by row: x
        // 5 of row 2 is entry 261.
        for (int x = 0; x < TileSheetSide; ++x)
            line[x] = sheet[static_cast<std::size_t>(y) * TileSheetSide + static_cast<std::size_t>(x)] & 3;
    }
    return image;
}

std::optional<QByteArray> pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}
