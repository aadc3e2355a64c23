// What knowing the changed bytes costs on a 5,242,720-byte image: the memory
// and time of two edits, Next and Previous Change over changes far apart
// (beside a plain comparison with a full copy), a page's marks, a Compare, and
// a patch taken back and done again.
#include "ips.h"
#include "patchfile.h"
#include "romdocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

constexpr std::int32_t ImageSize = static_cast<std::int32_t>(MaxRomFileSize);
// Three changes: near the start, in the middle and near the end.
constexpr std::int32_t FarApart[] = {1000, ImageSize / 2, ImageSize - 1000};

struct Image {
    QTemporaryDir dir;
    QString path;
    ByteVector bytes;
};

const Image& image()
{
    static const std::unique_ptr<Image> made = [] {
        auto image = std::make_unique<Image>();
        std::mt19937 rng(0xC4A9);
        image->bytes.resize(static_cast<std::size_t>(ImageSize));
        for (std::uint8_t& b : image->bytes)
            b = static_cast<std::uint8_t>(rng() % 0x40);
        image->path = image->dir.filePath(QStringLiteral("image.nes"));
        QFile file(image->path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(image->bytes.data()), ImageSize) != ImageSize)
            image->path.clear();
        return image;
    }();
    return *made;
}

bool openImage(RomDocument& document, benchmark::State& state)
{
    if (image().path.isEmpty() || !document.open(image().path).ok() || document.size() != ImageSize) {
        state.SkipWithError("the image could not be opened");
        return false;
    }
    return true;
}

std::uint8_t otherThan(std::uint8_t value)
{
    return static_cast<std::uint8_t>(value ^ 0x3F);
}

void edit(RomDocument& document, std::int32_t offset)
{
    (void)document.setByte(offset, otherThan(document.bytes()[offset]));
}

// Two edits and both undone. Counters: what the change set holds after the
// two edits (its block index included), and before them.
void twoEdits(benchmark::State& state)
{
    RomDocument document;
    if (!openImage(document, state))
        return;
    const std::size_t heldBefore = document.changes().heldBytes();
    edit(document, 1000);
    edit(document, 5000000);
    const std::size_t heldAfter = document.changes().heldBytes();
    document.history().undo();
    document.history().undo();
    for (auto _ : state) {
        edit(document, 1000);
        edit(document, 5000000);
        document.history().undo();
        document.history().undo();
    }
    state.counters["held_bytes"] = static_cast<double>(heldAfter);
    state.counters["held_bytes_unedited"] = static_cast<double>(heldBefore);
}
BENCHMARK(twoEdits)->Unit(benchmark::kMicrosecond);

// From before the first change to past the last, one call per change and one more.
void nextChangeFarApart(benchmark::State& state)
{
    RomDocument document;
    if (!openImage(document, state))
        return;
    for (const std::int32_t at : FarApart)
        edit(document, at);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (auto o = document.changes().nextChange(-1); o; o = document.changes().nextChange(*o))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<int>(std::size(FarApart)))
        state.SkipWithError("Next Change did not visit exactly the changes");
}
BENCHMARK(nextChangeFarApart)->Unit(benchmark::kMicrosecond);

void previousChangeFarApart(benchmark::State& state)
{
    RomDocument document;
    if (!openImage(document, state))
        return;
    for (const std::int32_t at : FarApart)
        edit(document, at);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (auto o = document.changes().previousChange(ImageSize); o; o = document.changes().previousChange(*o))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<int>(std::size(FarApart)))
        state.SkipWithError("Previous Change did not visit exactly the changes");
}
BENCHMARK(previousChangeFarApart)->Unit(benchmark::kMicrosecond);

// The same walk as a plain comparison of the buffer with a whole copy of the original.
void nextChangeByMismatch(benchmark::State& state)
{
    const ByteVector& original = image().bytes;
    ByteVector edited = original;
    for (const std::int32_t at : FarApart)
        edited[static_cast<std::size_t>(at)] = otherThan(edited[static_cast<std::size_t>(at)]);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        auto a = original.begin();
        auto b = edited.begin();
        for (;;) {
            std::tie(a, b) = std::mismatch(a, original.end(), b);
            if (a == original.end())
                break;
            ++found;
            ++a;
            ++b;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<int>(std::size(FarApart)))
        state.SkipWithError("the comparison did not find exactly the changes");
}
BENCHMARK(nextChangeByMismatch)->Unit(benchmark::kMicrosecond);

// The marks of one page that holds a change.
void changedCellsOfPage(benchmark::State& state)
{
    RomDocument document;
    if (!openImage(document, state))
        return;
    for (const std::int32_t at : FarApart)
        edit(document, at);
    const std::int64_t start = FarApart[1] / PageSize * PageSize;
    std::size_t marked = 0;
    for (auto _ : state) {
        marked = document.changes().changedCells(start).count();
        benchmark::DoNotOptimize(marked);
    }
    if (marked != 1)
        state.SkipWithError("the page did not show exactly one change");
}
BENCHMARK(changedCellsOfPage)->Unit(benchmark::kNanosecond);

// Compare with an original that differs in three places; the copy handed over is not timed.
void compareWith(benchmark::State& state)
{
    RomDocument document;
    if (!openImage(document, state))
        return;
    ByteVector differing = image().bytes;
    for (const std::int32_t at : FarApart)
        differing[static_cast<std::size_t>(at)] = otherThan(differing[static_cast<std::size_t>(at)]);
    for (auto _ : state) {
        state.PauseTiming();
        ByteVector original = differing;
        state.ResumeTiming();
        document.compareWith(std::move(original));
    }
    if (document.changes().changedCount() != static_cast<std::int64_t>(std::size(FarApart)))
        state.SkipWithError("Compare did not find exactly the three differences");
    state.counters["held_bytes"] = static_cast<double>(document.changes().heldBytes());
}
BENCHMARK(compareWith)->Unit(benchmark::kMillisecond);

// A patch of N changes spread over the image, undone and redone: each step
// keeps every block from the first change on for a moment, then lets go of
// those it left unchanged.
void patchUndoRedo(benchmark::State& state)
{
    RomDocument document;
    if (!openImage(document, state))
        return;
    ByteVector edited = image().bytes;
    const auto changes = static_cast<std::size_t>(state.range(0));
    const std::size_t step = edited.size() / changes;
    for (std::size_t k = 0; k < changes; ++k)
        edited[k * step + 7] = otherThan(edited[k * step + 7]);
    const MadeIpsPatch patch = makeIpsPatch(image().bytes, edited);
    if (applyPatch(document, patch.bytes).status != PatchResult::Status::Applied) {
        state.SkipWithError("the patch was not applied");
        return;
    }
    for (auto _ : state) {
        document.history().undo();
        document.history().redo();
    }
    state.counters["held_bytes"] = static_cast<double>(document.changes().heldBytes());
}
BENCHMARK(patchUndoRedo)->Arg(3)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
