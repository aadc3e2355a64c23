// The ranked palette search on a 5,242,720-byte image: eight palettes over
// zeros, which hold millions of raw hits (a whole row everywhere, or a last-3
// row everywhere, or both kinds mixed with a real table), and a real-looking
// dump over colour bytes, where a palette found nowhere is looked for as three
// of four. Beside the time, the memory the search takes at its peak: the
// process's high-water mark is reset just before one search and read after it.
#include "palettedump.h"
#include "rombuffer.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Image { Zeros, Colours };

const Bytes& imageOf(Image which)
{
    static const Bytes zeros(MaxRomFileSize, 0x00);
    static const Bytes colours = [] {
        Bytes bytes(MaxRomFileSize);
        std::mt19937 rng(0x9A1E);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(rng() % 0x40);
        return bytes;
    }();
    return which == Image::Zeros ? zeros : colours;
}

Bytes hexBytes(const char* text)
{
    Bytes bytes;
    for (const QString& item : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(item.toUInt(nullptr, 16)));
    return bytes;
}

// Kilobytes from a line of /proc/self/status; -1 where it cannot be read.
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// The bytes one search adds to the process at its peak, the result included.
double peakExtraBytes(const Bytes& image, const Bytes& dump)
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the high-water mark to the pages in use now.
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    const long before = statusKiB("VmRSS");
    {
        const std::optional<PaletteHits> found = findPaletteDump(image, dump);
        benchmark::DoNotOptimize(found);
    }
    const long peak = statusKiB("VmHWM");
    return before < 0 || peak < 0 ? -1 : 1024.0 * static_cast<double>(peak - before);
}

void rankedPaletteSearch(benchmark::State& state, Image which, const char* dumpText)
{
    const Bytes& image = imageOf(which);
    const Bytes dump = hexBytes(dumpText);
    const double peak = peakExtraBytes(image, dump);
    std::size_t listed = 0;
    std::size_t blocks = 0;
    for (auto _ : state) {
        const std::optional<PaletteHits> found = findPaletteDump(image, dump);
        listed = found ? found->hits.size() : 0;
        blocks = found ? found->blocks : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(listed);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["peak_extra_bytes"] = peak;
}

}  // namespace

// Every place a whole row of all eight palettes: blocks of 8 everywhere.
BENCHMARK_CAPTURE(rankedPaletteSearch, zeros_8_blank_whole, Image::Zeros,
                  "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")
    ->Unit(benchmark::kMillisecond);
// Every place a last-3 row of all eight.
BENCHMARK_CAPTURE(rankedPaletteSearch, zeros_8_blank_last3, Image::Zeros,
                  "0F 00 00 00 0F 00 00 00 0F 00 00 00 0F 00 00 00 0F 00 00 00 0F 00 00 00 0F 00 00 00 0F 00 00 00")
    ->Unit(benchmark::kMillisecond);
// A game's table: blank palettes among real ones, three of which are found nowhere.
BENCHMARK_CAPTURE(rankedPaletteSearch, zeros_mixed, Image::Zeros,
                  "0F 00 10 30 0F 00 00 00 0F 00 00 00 0F 06 16 26 0F 16 27 18 0F 00 00 00 0F 00 00 00 0F 00 00 00")
    ->Unit(benchmark::kMillisecond);
// Real-looking palettes over colour bytes: few whole hits, many last-3 rows.
BENCHMARK_CAPTURE(rankedPaletteSearch, colours_real_dump, Image::Colours,
                  "0F 14 3B 3D 0F 16 27 38 0F 11 21 31 0F 1A 2A 3A 0F 07 17 27 0F 30 27 16 0F 15 25 35 0F 2D 10 30")
    ->Unit(benchmark::kMillisecond);
