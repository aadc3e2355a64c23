// Pattern searches over a buffer of the largest size, each beside memmem doing
// the same job: Find All against a loop of memmem calls finding every hit of
// the same four bytes, the same with one byte a wildcard (which memmem cannot
// do, so against the same loop), and Find Next against one memmem call from
// the same start. Plus a palette dump search, which has no baseline.
#include "palettedump.h"
#include "patternsearch.h"
#include "rombuffer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 4> Wanted{0x0F, 0x14, 0x3B, 0x3D};
constexpr std::array<std::uint8_t, 4> Absent{0x0F, 0x16, 0x27, 0x38};

// Code-like stretches with palettes of four among them, half of them starting
// with the backdrop black 0F, as in a ROM; or bytes uniformly at random.
Bytes image(bool romLike, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> colour(0x00, 0x3F);
    std::uniform_int_distribution<int> other(0x40, 0xFE);
    std::uniform_int_distribution<int> any(0x00, 0xFF);
    std::uniform_int_distribution<int> stretch(8, 72);
    std::uniform_int_distribution<int> quarter(0, 3);
    const auto size = static_cast<std::size_t>(MaxRomFileSize);
    Bytes bytes;
    bytes.reserve(size + 80);
    while (bytes.size() < size) {
        if (!romLike) {
            bytes.push_back(static_cast<std::uint8_t>(any(rng)));
            continue;
        }
        for (int n = stretch(rng); n > 0; --n)
            bytes.push_back(static_cast<std::uint8_t>(quarter(rng) == 0 ? colour(rng) : other(rng)));
        bytes.push_back(static_cast<std::uint8_t>(quarter(rng) < 2 ? 0x0F : colour(rng)));
        for (int n = 0; n < 3; ++n)
            bytes.push_back(static_cast<std::uint8_t>(colour(rng)));
    }
    bytes.resize(size);
    // Neither pattern may occur by chance: the hit counts below are exactly the planted ones.
    for (std::size_t i = 0; i + 4 <= size; ++i)
        if (std::memcmp(&bytes[i], Wanted.data(), 4) == 0 || std::memcmp(&bytes[i], Absent.data(), 4) == 0)
            bytes[i] = 0xFF;
    return bytes;
}

Bytes planted(Bytes bytes, std::size_t every)
{
    for (std::size_t at = every / 2; at + 4 <= bytes.size(); at += every)
        std::memcpy(&bytes[at], Wanted.data(), 4);
    return bytes;
}

struct Images {
    Bytes romFew = planted(image(true, 0xC0105), static_cast<std::size_t>(MaxRomFileSize) / 8);  // 8 hits
    Bytes romMany = planted(image(true, 0xC0105), 64);                                             // 81,917
    Bytes randomFew = planted(image(false, 0x5EED), static_cast<std::size_t>(MaxRomFileSize) / 8);
};

const Images& images()
{
    static const Images made;
    return made;
}

enum class Which { RomFew, RomMany, RandomFew };

const Bytes& bytesOf(Which which)
{
    const Images& i = images();
    return which == Which::RomFew ? i.romFew : which == Which::RomMany ? i.romMany : i.randomFew;
}

BytePattern patternOf(const char* text)
{
    return *parsePattern(QString::fromLatin1(text));
}

void memmemLoop(benchmark::State& state, Which which)
{
    const Bytes& bytes = bytesOf(which);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        const std::uint8_t* p = bytes.data();
        const std::uint8_t* const end = bytes.data() + bytes.size();
        while (const void* hit = memmem(p, static_cast<std::size_t>(end - p), Wanted.data(), Wanted.size())) {
            ++hits;
            p = static_cast<const std::uint8_t*>(hit) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

void findAllBench(benchmark::State& state, Which which, const char* pattern)
{
    const Bytes& bytes = bytesOf(which);
    const BytePattern p = patternOf(pattern);
    std::size_t hits = 0;
    for (auto _ : state) {
        const PatternHits found = findAll(bytes, p);
        hits = found.offsets.size();
        benchmark::DoNotOptimize(found.offsets.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

// From offset 0 to the first planted hit, an eighth into the buffer; or
// through the whole buffer for a pattern that is not in it.
void memmemOnce(benchmark::State& state, Which which, bool absent)
{
    const Bytes& bytes = bytesOf(which);
    const auto& wanted = absent ? Absent : Wanted;
    std::int64_t at = -1;
    for (auto _ : state) {
        const void* hit = memmem(bytes.data(), bytes.size(), wanted.data(), wanted.size());
        at = hit != nullptr ? static_cast<const std::uint8_t*>(hit) - bytes.data() : -1;
        benchmark::DoNotOptimize(at);
    }
    state.counters["hit_at"] = static_cast<double>(at);
}

void findNextBench(benchmark::State& state, Which which, bool absent)
{
    const Bytes& bytes = bytesOf(which);
    const BytePattern p = patternOf(absent ? "0F 16 27 38" : "0F 14 3B 3D");
    std::int64_t at = -1;
    for (auto _ : state) {
        const auto hit = findNext(bytes, p, 0);
        at = hit.value_or(-1);
        benchmark::DoNotOptimize(at);
    }
    state.counters["hit_at"] = static_cast<double>(at);
}

void findPreviousBench(benchmark::State& state, Which which)
{
    const Bytes& bytes = bytesOf(which);
    const BytePattern p = patternOf("0F 16 27 38");
    for (auto _ : state) {
        const auto hit = findPrevious(bytes, p, static_cast<std::int64_t>(bytes.size()) - 1);
        benchmark::DoNotOptimize(hit);
    }
}

// A dump whose first palette is the planted one and whose others are common palettes.
void paletteDumpBench(benchmark::State& state, Which which)
{
    const Bytes& bytes = bytesOf(which);
    Bytes dump{0x0F, 0x14, 0x3B, 0x3D, 0x0F, 0x16, 0x27, 0x38, 0x0F, 0x11, 0x21, 0x31, 0x0F, 0x1A, 0x2A, 0x3A,
               0x0F, 0x07, 0x17, 0x27, 0x0F, 0x30, 0x27, 0x16, 0x0F, 0x15, 0x25, 0x35, 0x0F, 0x2D, 0x10, 0x30};
    std::size_t hits = 0;
    for (auto _ : state) {
        const std::optional<PaletteHits> found = findPaletteDump(bytes, dump);
        hits = found ? found->hits.size() : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

}  // namespace

using benchmark::kMicrosecond;

BENCHMARK_CAPTURE(memmemLoop, rom_few_hits, Which::RomFew)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllBench, rom_few_hits, Which::RomFew, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllBench, rom_few_hits_wildcard, Which::RomFew, "0F ?? 3B 3D")->Unit(kMicrosecond);

BENCHMARK_CAPTURE(memmemLoop, rom_many_hits, Which::RomMany)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllBench, rom_many_hits, Which::RomMany, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllBench, rom_many_hits_wildcard, Which::RomMany, "0F ?? 3B 3D")->Unit(kMicrosecond);

BENCHMARK_CAPTURE(memmemLoop, random_few_hits, Which::RandomFew)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllBench, random_few_hits, Which::RandomFew, "0F 14 3B 3D")->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findAllBench, random_few_hits_wildcard, Which::RandomFew, "0F ?? 3B 3D")->Unit(kMicrosecond);

BENCHMARK_CAPTURE(memmemOnce, rom_first_hit, Which::RomFew, false)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findNextBench, rom_first_hit, Which::RomFew, false)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(memmemOnce, rom_no_hit, Which::RomFew, true)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findNextBench, rom_no_hit, Which::RomFew, true)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findPreviousBench, rom_no_hit, Which::RomFew)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(memmemOnce, random_no_hit, Which::RandomFew, true)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(findNextBench, random_no_hit, Which::RandomFew, true)->Unit(kMicrosecond);

BENCHMARK_CAPTURE(paletteDumpBench, rom_few_hits, Which::RomFew)->Unit(kMicrosecond);
BENCHMARK_CAPTURE(paletteDumpBench, rom_many_hits, Which::RomMany)->Unit(kMicrosecond);
