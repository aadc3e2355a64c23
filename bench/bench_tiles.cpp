// Speed of the tile preview's drawing: one page of 256 tiles decoded and drawn
// at twice its size into the image the window keeps, aimed at 1 ms or less,
// beside its two halves. Registered statically; bench_chromawick's main runs them.
#include "tiles.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Random bytes stand in for CHR ROM: every pixel value occurs on the page, and
// none is cheaper to decode than a real tile.
const std::vector<std::uint8_t>& chrLikeBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::mt19937 rng(0x711E);
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<std::uint8_t> out(64 * 1024);
        for (std::uint8_t& b : out)
            b = static_cast<std::uint8_t>(byte(rng));
        // A palette of four colour numbers at the start.
        out[0] = 0x0F;
        out[1] = 0x16;
        out[2] = 0x27;
        out[3] = 0x30;
        return out;
    }();
    return bytes;
}

ColorTable benchColors()
{
    ColorTable colors;
    for (std::size_t v = 0; v < colors.size(); ++v)
        colors[v] = 0x040404u * static_cast<std::uint32_t>(v);
    return colors;
}

// What the window does on every redraw: the palette, the page, the image.
void decodeAndDraw(benchmark::State& state, std::int64_t start)
{
    const std::vector<std::uint8_t>& bytes = chrLikeBytes();
    const ColorTable colors = benchColors();
    TileSheet sheet;
    QImage image(TileAreaSide, TileAreaSide, QImage::Format_RGB32);
    for (auto _ : state) {
        const TilePalette palette = tilePalette(bytes, 0, colors);
        decodeTilePage(bytes, start, sheet);
        drawTileArea(sheet, palette.colors(), image);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * TilesPerPage);
}

void tilePageAligned(benchmark::State& state)
{
    decodeAndDraw(state, 0x2000);
}

// Not on a tile boundary and running past the buffer's end: the slower path.
void tilePageUnalignedOffTheEnd(benchmark::State& state)
{
    decodeAndDraw(state, static_cast<std::int64_t>(chrLikeBytes().size()) - 0x803);
}

void tilePageDecodeOnly(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = chrLikeBytes();
    TileSheet sheet;
    for (auto _ : state) {
        decodeTilePage(bytes, 0x2000, sheet);
        benchmark::DoNotOptimize(sheet.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * TilesPerPage);
}

void tilePageDrawOnly(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = chrLikeBytes();
    const TileSheet sheet = decodeTilePage(bytes, 0x2000);
    const TileColors colors = tilePalette(bytes, 0, benchColors()).colors();
    QImage image(TileAreaSide, TileAreaSide, QImage::Format_RGB32);
    for (auto _ : state) {
        drawTileArea(sheet, colors, image);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * TilesPerPage);
}

}  // namespace

BENCHMARK(tilePageAligned)->Name("TilePage/decode_and_draw")->Unit(benchmark::kMicrosecond);
BENCHMARK(tilePageUnalignedOffTheEnd)
    ->Name("TilePage/decode_and_draw_unaligned_off_the_end")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(tilePageDecodeOnly)->Name("TilePage/decode")->Unit(benchmark::kMicrosecond);
BENCHMARK(tilePageDrawOnly)->Name("TilePage/draw")->Unit(benchmark::kMicrosecond);
