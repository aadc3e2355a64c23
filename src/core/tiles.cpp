/*
 * Turns raw bytes into a picture of one page of NES tiles. decodeTilePage() merges the two bit
 * planes of each tile into a sheet of values 0 to 3, tilePalette() reads the four palette bytes
 * that give those values their colours, and drawTileArea() combines both into an enlarged image.
 * Offsets outside the buffer are accepted by both readers.
 */
#include "tiles.h"

#include "hextext.h"
#include "pagemodel.h"

#include <algorithm>
#include <cstring>

namespace {

// Also the highest index looked up in the colour table; larger bytes are marked NotColor.
constexpr std::uint8_t LastColorNumber = 0x3F;

// The page's 4 KiB with every byte outside the buffer as 0, so the decoder
// needs no bounds check of its own.
std::array<std::uint8_t, TilePageBytes> pageBytes(std::span<const std::uint8_t> bytes, std::int64_t start)
{
    std::array<std::uint8_t, TilePageBytes> page{};
    const auto size = static_cast<std::int64_t>(bytes.size());
    // With no overlap at all the page stays zero, and the copy length below cannot turn negative.
    if (start >= size || start <= -TilePageBytes)
        return page;
    const std::int64_t first = std::max<std::int64_t>(start, 0);
    const std::int64_t end = std::min<std::int64_t>(start + TilePageBytes, size);
    // A start of -16 copies from buffer offset 0 to page offset 16, leaving the first 16 bytes
    // zero.
    std::memcpy(page.data() + (first - start), bytes.data() + first, static_cast<std::size_t>(end - first));
    return page;
}

}  // namespace

void decodeTilePage(std::span<const std::uint8_t> bytes, std::int64_t start, TileSheet& out)
{
    const std::array<std::uint8_t, TilePageBytes> page = pageBytes(bytes, start);
    for (int tile = 0; tile < TilesPerPage; ++tile) {
        const std::uint8_t* planes = page.data() + static_cast<std::ptrdiff_t>(tile) * TileBytes;
        const int left = tile % TilePageColumns * TileSide;
        const int top = tile / TilePageColumns * TileSide;
        for (int row = 0; row < TileSide; ++row) {
            const unsigned low = planes[row];
            // A tile stores all its low-plane rows first, then its high-plane rows, so the two
            // bytes of one row lie TileSide apart.
            const unsigned high = planes[row + TileSide];
            std::uint8_t* pixels = out.data() + static_cast<std::ptrdiff_t>(top + row) * TileSheetSide + left;
            for (int column = 0; column < TileSide; ++column) {
                // The highest bit is the leftmost pixel: low 0x81 with high 0x01 gives 1 0 0 0 0 0
                // 0 3.
                const int shift = TileSide - 1 - column;
                pixels[column] = static_cast<std::uint8_t>(((low >> shift) & 1U) | (((high >> shift) & 1U) << 1U));
            }
        }
    }
}

TileSheet decodeTilePage(std::span<const std::uint8_t> bytes, std::int64_t start)
{
    TileSheet sheet;
    decodeTilePage(bytes, start, sheet);
    return sheet;
}

TileColors TilePalette::colors() const
{
    TileColors out{};
    for (std::size_t v = 0; v < out.size(); ++v)
        out[v] = swatches[v].color;
    return out;
}

TilePalette tilePalette(std::span<const std::uint8_t> bytes, std::int64_t paletteOffset, const ColorTable& colors)
{
    TilePalette palette;
    const auto size = static_cast<std::int64_t>(bytes.size());
    for (std::size_t v = 0; v < palette.swatches.size(); ++v) {
        TileSwatch& swatch = palette.swatches[v];
        const std::int64_t offset = paletteOffset + static_cast<std::int64_t>(v);
        // Each swatch is checked alone, so a palette that straddles the end of the buffer is still
        // filled in part.
        if (offset < 0 || offset >= size)
            continue;
        // Stored before the range check, so a NotColor swatch still carries the byte it was read
        // from.
        swatch.value = bytes[static_cast<std::size_t>(offset)];
        if (swatch.value > LastColorNumber) {
            swatch.kind = TileSwatch::Kind::NotColor;
            continue;
        }
        swatch.kind = TileSwatch::Kind::Color;
        swatch.color = colors[swatch.value];
    }
    return palette;
}

QString swatchCaption(const TileSwatch& swatch)
{
    switch (swatch.kind) {
    case TileSwatch::Kind::Color:
        return byteCaption(swatch.value);
    case TileSwatch::Kind::NotColor:
        return NoColorMarker;
    case TileSwatch::Kind::PastEnd:
        break;
    }
    return {};
}

void drawTileArea(const TileSheet& sheet, const TileColors& colors, QImage& image)
{
    // A fitting image is drawn over in place, which spares an allocation on each redraw; a null
    // one has width 0 and is created here.
    if (image.width() != TileAreaSide || image.height() != TileAreaSide || image.format() != QImage::Format_RGB32)
        image = QImage(TileAreaSide, TileAreaSide, QImage::Format_RGB32);
    std::array<QRgb, 4> screen{};
    for (std::size_t v = 0; v < screen.size(); ++v)
        screen[v] = qRgb(redOf(colors[v]), greenOf(colors[v]), blueOf(colors[v]));

    // Each sheet row becomes one screen line of doubled pixels, copied to the line below it.
    constexpr std::size_t LineBytes = sizeof(QRgb) * TileAreaSide;
    for (int y = 0; y < TileSheetSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y * TileScale));
        const std::uint8_t* values = sheet.data() + static_cast<std::ptrdiff_t>(y) * TileSheetSide;
        QRgb* out = line;
        for (int x = 0; x < TileSheetSide; ++x) {
            // The mask keeps the index within the four entries of screen.
            const QRgb pixel = screen[values[x] & 3U];
            *out++ = pixel;
            *out++ = pixel;
        }
        // The first scanLine() call has already detached the image from any shared copy, so this
        // one does not move the pixels and line stays valid.
        std::memcpy(image.scanLine(y * TileScale + 1), line, LineBytes);
    }
}
