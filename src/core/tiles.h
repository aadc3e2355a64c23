#pragma once

#include "colortable.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// An NES tile: 8 x 8 pixels of 2 bits in 16 bytes, the low bit plane of rows
// 0..7 and then the high plane; bit 7 is the leftmost pixel.
inline constexpr int TileSide = 8;
inline constexpr int TileBytes = 16;

// A 4 KiB pattern table: 256 tiles, shown as 16 columns by 16 rows.
inline constexpr int TilePageColumns = 16;
inline constexpr int TilePageRows = 16;
inline constexpr int TilesPerPage = TilePageColumns * TilePageRows;
inline constexpr int TilePageBytes = TilesPerPage * TileBytes;

// The decoded page: 128 x 128 pixel values.
inline constexpr int TileSheetSide = TilePageColumns * TileSide;

// On screen each tile is drawn at twice its size: 256 x 256 pixels.
inline constexpr int TileScale = 2;
inline constexpr int TileAreaSide = TileSheetSide * TileScale;

// Pixel values 0..3 of one page, row by row, TileSheetSide values a row.
using TileSheet = std::array<std::uint8_t, static_cast<std::size_t>(TileSheetSide) * TileSheetSide>;

// Decodes the 256 tiles that start at byte offset start (any offset, tile
// aligned or not, even past the end) into out. Bytes outside the buffer read
// as 0, so a page that runs off the end shows pixel value 0 there.
void decodeTilePage(std::span<const std::uint8_t> bytes, std::int64_t start, TileSheet& out);
TileSheet decodeTilePage(std::span<const std::uint8_t> bytes, std::int64_t start);

// What one of the four palette bytes is, for its swatch.
struct TileSwatch {
    enum class Kind { Color, NotColor, PastEnd };
    Kind kind = Kind::PastEnd;
    std::uint8_t value = 0;        // the byte; 0 past the end
    std::uint32_t color = Black;   // red + green * 256 + blue * 65536
};

// Screen colour of pixel values 0..3, as red + green * 256 + blue * 65536.
using TileColors = std::array<std::uint32_t, 4>;

struct TilePalette {
    std::array<TileSwatch, 4> swatches;

    TileColors colors() const;
};

// Pixel value v is drawn in the colour of the byte at paletteOffset + v,
// whatever the display options: a byte above 0x3F or outside the buffer is black.
TilePalette tilePalette(std::span<const std::uint8_t> bytes, std::int64_t paletteOffset, const ColorTable& colors);

// A swatch's caption: the byte's two hex digits, "X" for a byte that is no
// colour number, nothing past the end.
QString swatchCaption(const TileSwatch& swatch);

// Draws the sheet at twice its size into image (TileAreaSide square, RGB32).
// An image of that size and format is drawn into in place, so a window that
// keeps it (and holds no other copy of it) allocates nothing per redraw.
void drawTileArea(const TileSheet& sheet, const TileColors& colors, QImage& image);
