#pragma once

// The pictures the program saves: the tile page and the captured screen, as PNG files.

#include "tiles.h"

#include <QByteArray>
#include <QImage>

#include <optional>

// The page of tiles at its own size, 128 x 128, each pixel its value 0-3 in a
// colour table of the four colours given.
QImage tileSheetImage(const TileSheet& sheet, const TileColors& colors);

// image as a PNG file's bytes; an indexed image keeps its colour table.
// Nothing when it cannot be encoded.
std::optional<QByteArray> pngBytes(const QImage& image);
