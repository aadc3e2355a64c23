// The Find All window's search as the user waits for it: the pattern
// searched over a buffer of the largest size, the list model filled and the
// first rows drawn; beside findAll alone on the same bytes, so what the list
// adds shows. Plus copying every row of a full list (Ctrl+A, Ctrl+C), without
// a header and with one that gives most rows a CPU address.
#include "benchprompts.h"
#include "findallwindow.h"
#include "patternsearch.h"
#include "rombuffer.h"
#include "romdocument.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 4> Wanted{0x0F, 0x14, 0x3B, 0x3D};

// Bytes 40..FE at random, so the pattern stands only where it is planted: every `every` bytes.
// With a header, an iNES one of 255 PRG banks (4,080 KiB), so most rows have a CPU address.
std::vector<std::uint8_t> imageWithHits(std::size_t every, bool header)
{
    std::mt19937 rng(0xF1A11);
    std::uniform_int_distribution<int> other(0x40, 0xFE);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(MaxRomFileSize));
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(other(rng));
    for (std::size_t at = every / 2; at + Wanted.size() <= bytes.size(); at += every)
        std::memcpy(&bytes[at], Wanted.data(), Wanted.size());
    if (header) {
        const std::array<std::uint8_t, 16> ines{'N', 'E', 'S', 0x1A, 255, 0};
        std::memcpy(bytes.data(), ines.data(), ines.size());
    }
    return bytes;
}

// A document opened from such an image and a Find All window over it, shown offscreen.
struct Opened {
    explicit Opened(std::size_t every, bool header)
    {
        const std::vector<std::uint8_t> image = imageWithHits(every, header);
        const QString path = dir.filePath(QStringLiteral("image.nes"));
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) &&
             file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size())) ==
                 static_cast<qint64>(image.size());
        file.close();
        ok = ok && document.open(path).ok() && document.size() == MaxRomFileSize;
        window = std::make_unique<FindAllWindow>(document, prompts, nullptr);
        window->show();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    RomDocument document;
    BenchPrompts prompts;
    std::unique_ptr<FindAllWindow> window;
    bool ok = false;
};

// Made on first use and kept to the end of the process: the windows must not
// outlive the application, so they are never destroyed at exit.
Opened& opened(std::size_t every, bool header = false)
{
    static auto* const made = new std::map<std::pair<std::size_t, bool>, Opened*>;
    Opened*& slot = (*made)[{every, header}];
    if (slot == nullptr)
        slot = new Opened(every, header);
    return *slot;
}

constexpr std::size_t FewHits = static_cast<std::size_t>(MaxRomFileSize) / 8;  // 8 hits
constexpr std::size_t ManyHits = 64;                                           // 81,917 hits
constexpr std::size_t CappedHits = 48;                                         // 109,223: 100,000 listed

void findAllCore(benchmark::State& state, std::size_t every, const char* pattern)
{
    Opened& o = opened(every);
    const BytePattern p = *parsePattern(QString::fromLatin1(pattern));
    std::size_t hits = 0;
    for (auto _ : state) {
        const PatternHits found = findAll(o.document.bytes().span(), p);
        hits = found.offsets.size();
        benchmark::DoNotOptimize(found.offsets.data());
    }
    state.counters["rows"] = static_cast<double>(hits);
}

// Enter in the pattern box: the search, the list filled, its first rows drawn.
void findAllWindow(benchmark::State& state, std::size_t every, const char* pattern)
{
    Opened& o = opened(every);
    if (!o.ok) {
        state.SkipWithError("the image could not be opened");
        return;
    }
    o.window->patternEdit()->setText(QString::fromLatin1(pattern));
    for (auto _ : state) {
        o.window->search();
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(o.window->hits().rowCount());
}

void copyAllRows(benchmark::State& state, std::size_t every, bool header)
{
    Opened& o = opened(every, header);
    o.window->patternEdit()->setText(QStringLiteral("0F 14 3B 3D"));
    o.window->search();
    o.window->hitView()->selectAll();
    qsizetype length = 0;
    for (auto _ : state) {
        const QString text = o.window->selectedRowsText();
        length = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["chars"] = static_cast<double>(length);
}

}  // namespace

using benchmark::kMicrosecond;
using benchmark::kMillisecond;

BENCHMARK_CAPTURE(findAllCore, few_hits, FewHits, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllWindow, few_hits, FewHits, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllCore, many_hits, ManyHits, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllWindow, many_hits, ManyHits, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllCore, capped_100000_rows, CappedHits, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllWindow, capped_100000_rows, CappedHits, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllCore, capped_100000_rows_wildcard, CappedHits, "0F ?? 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllWindow, capped_100000_rows_wildcard, CappedHits, "0F ?? 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(copyAllRows, capped_100000_rows, CappedHits, false)->Unit(kMillisecond);
BENCHMARK_CAPTURE(copyAllRows, capped_100000_rows_cpu_column, CappedHits, true)->Unit(kMillisecond);
