// Speed of the work a user waits on, beside plain baselines where there is one:
// loading a file of the largest size, building and drawing a page, moving the
// selection by a key, the run rule and the four-byte search over a whole buffer,
// making and applying IPS patches, drawing a page with every cell marked as
// changed. All on one 5,242,720-byte image whose content looks like a ROM:
// code-like bytes with palettes of four among them.
#include "benchsupport.h"
#include "findboxes.h"
#include "colortable.h"
#include "documentsession.h"
#include "mainwindow.h"
#include "pagegrid.h"
#include "romdocument.h"
#include "selection.h"
#include "ips.h"
#include "pagemodel.h"
#include "rombuffer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using benchsupport::PaintCounter;
using benchsupport::waitExposed;

// The four bytes the find dialog searches for.
using ColorRun = std::array<std::uint8_t, 4>;

constexpr std::size_t ImageSize = static_cast<std::size_t>(MaxRomFileSize);

// Code-like stretches of 8 to 72 bytes, a quarter of them stray colour numbers,
// each followed by a palette of four; half the palettes start with 0x0F, the
// backdrop black most games use. No byte is 0xFF.
std::vector<std::uint8_t> romLikeImage()
{
    std::mt19937 rng(0xC0105);
    std::uniform_int_distribution<int> colour(0x00, 0x3F);
    std::uniform_int_distribution<int> other(0x40, 0xFE);
    std::uniform_int_distribution<int> stretch(8, 72);
    std::uniform_int_distribution<int> quarter(0, 3);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(ImageSize + 80);
    while (bytes.size() < ImageSize) {
        for (int n = stretch(rng); n > 0; --n)
            bytes.push_back(static_cast<std::uint8_t>(quarter(rng) == 0 ? colour(rng) : other(rng)));
        bytes.push_back(static_cast<std::uint8_t>(quarter(rng) < 2 ? 0x0F : colour(rng)));
        for (int n = 0; n < 3; ++n)
            bytes.push_back(static_cast<std::uint8_t>(colour(rng)));
    }
    bytes.resize(ImageSize);
    return bytes;
}

bool occurs(const std::vector<std::uint8_t>& bytes, const ColorRun& run)
{
    return memmem(bytes.data(), bytes.size(), run.data(), run.size()) != nullptr;
}

// A real-looking palette that happens not to be in the image, so the search
// stops at every 0x0F and compares; the last candidate cannot occur at all.
ColorRun absentRunWithCommonFirstByte(const std::vector<std::uint8_t>& bytes)
{
    static constexpr ColorRun candidates[] = {
        {0x0F, 0x16, 0x27, 0x38}, {0x0F, 0x11, 0x21, 0x31}, {0x0F, 0x1A, 0x2A, 0x3A},
        {0x0F, 0x07, 0x17, 0x27}, {0x0F, 0x30, 0x27, 0x16}, {0x0F, 0xFF, 0xFF, 0xFF},
    };
    for (const ColorRun& run : candidates)
        if (!occurs(bytes, run))
            return run;
    return candidates[std::size(candidates) - 1];
}

struct Fixture {
    std::vector<std::uint8_t> image;
    RomBuffer rom;
    ColorTable colors{};
    QString path;
    ColorRun commonFirst{};
    ColorRun absentFirst{0xFF, 0x0F, 0x16, 0x27};  // 0xFF is never written
    double commonFirstShare = 0;
};

std::string hex4(const ColorRun& run)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", run[0], run[1], run[2], run[3]);
    return text;
}

void loadRomFileBench(benchmark::State& state, const Fixture& f)
{
    RomBuffer buffer;
    for (auto _ : state) {
        const FileResult result = loadRomFile(buffer, f.path);
        if (!result.ok() || buffer.size() != MaxRomFileSize) {
            state.SkipWithError("loadRomFile did not load the whole image");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

// open, one fread, close: into a buffer allocated once; into a new one each
// time, zero-filled first (a resized vector); or into a new one left
// uninitialised, which is what the load does.
enum class Into { Preallocated, FreshZeroed, FreshUninitialised };

void freadBench(benchmark::State& state, const Fixture& f, Into into)
{
    const QByteArray path = f.path.toLocal8Bit();
    std::vector<std::uint8_t> kept(ImageSize);
    for (auto _ : state) {
        std::vector<std::uint8_t> zeroed;
        std::unique_ptr<std::uint8_t[]> uninitialised;
        std::uint8_t* target = kept.data();
        if (into == Into::FreshZeroed) {
            zeroed.resize(ImageSize);
            target = zeroed.data();
        } else if (into == Into::FreshUninitialised) {
            uninitialised = std::make_unique_for_overwrite<std::uint8_t[]>(ImageSize);
            target = uninitialised.get();
        }
        std::FILE* file = std::fopen(path.constData(), "rb");
        const std::size_t got = file ? std::fread(target, 1, ImageSize, file) : 0;
        if (file)
            std::fclose(file);
        if (got != ImageSize) {
            state.SkipWithError("fread did not read the whole image");
            break;
        }
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

// The original as the export reads it.
bool readOriginal(const QString& path, ByteVector& bytes)
{
    return readWholeFile(path, static_cast<std::int64_t>(IpsAddressLimit), bytes).ok();
}

// Edits for the patch figures: 1,000 palettes of four spread over the image,
// at least 1,000 bytes apart, or one changed 64 KiB block.
std::vector<std::uint8_t> scatteredEdits(const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> edited = image;
    std::mt19937 rng(0x1B5);
    std::uniform_int_distribution<std::size_t> jitter(0, 4000);
    std::uniform_int_distribution<int> colour(0x00, 0x3F);
    const std::size_t step = image.size() / 1000;
    for (std::size_t k = 0; k < 1000; ++k) {
        const std::size_t at = k * step + jitter(rng);
        for (std::size_t n = 0; n < 4; ++n)
            edited[at + n] = static_cast<std::uint8_t>(edited[at + n] ^ (1 + colour(rng)));
    }
    return edited;
}

std::vector<std::uint8_t> blockEdit(const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> edited = image;
    const std::size_t at = image.size() / 3;
    for (std::size_t n = 0; n < 65536; ++n)
        edited[at + n] = static_cast<std::uint8_t>(~edited[at + n]);
    return edited;
}

// The export's work: read the original and make the patch against the buffer.
void ipsExportBench(benchmark::State& state, const Fixture& f, const std::vector<std::uint8_t>* edited)
{
    std::size_t records = 0;
    std::size_t patchSize = 0;
    for (auto _ : state) {
        ByteVector original;
        if (!readOriginal(f.path, original)) {
            state.SkipWithError("the original could not be read");
            break;
        }
        const MadeIpsPatch made = makeIpsPatch(original, *edited);
        if (made.status != MadeIpsPatch::Status::Made) {
            state.SkipWithError("no patch was made");
            break;
        }
        records = made.records;
        patchSize = made.bytes.size();
        benchmark::DoNotOptimize(made.bytes.data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["patch_bytes"] = static_cast<double>(patchSize);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

// What any export must do at least: read the original and compare it whole
// with the buffer. memcmp stops at the first difference, so it compares with
// a buffer of the same bytes to go through all of it.
void readAndMemcmpBench(benchmark::State& state, const Fixture& f)
{
    const std::vector<std::uint8_t>* edited = &f.image;
    for (auto _ : state) {
        ByteVector original;
        if (!readOriginal(f.path, original)) {
            state.SkipWithError("the original could not be read");
            break;
        }
        const int order = std::memcmp(original.data(), edited->data(), original.size());
        benchmark::DoNotOptimize(order);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

// Checking a patch and putting it in place; the buffer is put back between
// iterations, untimed.
void ipsApplyBench(benchmark::State& state, const Fixture& f, const std::vector<std::uint8_t>* patch)
{
    std::vector<std::uint8_t> bytes = f.image;
    std::size_t held = 0;
    for (auto _ : state) {
        const IpsApplyPlan plan = planIpsPatch(*patch, bytes, static_cast<std::size_t>(MaxRomFileSize));
        if (!plan.change) {
            state.SkipWithError("the patch was refused");
            break;
        }
        bytes.resize(plan.change->newLength());
        plan.change->writeNew(bytes);
        benchmark::DoNotOptimize(bytes.data());
        state.PauseTiming();
        held = plan.change->heldBytes();
        plan.change->writeOld(bytes);
        state.ResumeTiming();
    }
    const ParsedIpsPatch parsed = parseIpsPatch(*patch);
    state.counters["records"] = parsed.patch ? static_cast<double>(parsed.patch->records.size()) : 0;
    state.counters["held_bytes"] = static_cast<double>(held);
}

void buildPageViewBench(benchmark::State& state, const Fixture& f, bool hide)
{
    const std::int32_t start = lastPageNumber(f.rom) / 2 * PageSize;
    for (auto _ : state) {
        PageView view = buildPageView(f.rom, f.colors, hide, start);
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * PageSize);
}

void runRuleBench(benchmark::State& state, const Fixture& f)
{
    const std::int32_t n = f.rom.size();
    std::int64_t tested = 0;
    std::int64_t inRun = 0;
    for (auto _ : state) {
        tested = 0;
        inRun = 0;
        for (std::int32_t o = 0; o < n; ++o) {
            if (f.rom[o] > 0x3F)
                continue;
            ++tested;
            inRun += inColorRun(f.rom, o) ? 1 : 0;
        }
        benchmark::DoNotOptimize(inRun);
    }
    state.counters["colour_bytes"] = static_cast<double>(tested);
    state.counters["in_run"] = static_cast<double>(inRun);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void findBench(benchmark::State& state, const Fixture& f, ColorRun run)
{
    const std::array<PatternItem, 4> items{run[0], run[1], run[2], run[3]};
    const BytePattern pattern = *BytePattern::fromItems(items);
    for (auto _ : state) {
        const std::optional<std::int32_t> hit = findNext(f.rom.span(), pattern, 0);
        if (hit) {
            state.SkipWithError("the run was found, the no-hit figure would be wrong");
            break;
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

void memmemBench(benchmark::State& state, const Fixture& f, ColorRun run)
{
    for (auto _ : state) {
        const void* hit = memmem(f.rom.data(), static_cast<std::size_t>(f.rom.size()), run.data(), run.size());
        if (hit != nullptr) {
            state.SkipWithError("memmem found the run");
            break;
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaxRomFileSize);
}

// Repaint: Qt skips the grid and the offset column on a window repaint unless
// they are dirty, since they are opaque; Grab draws every widget, the upper bound.
enum class Paint { None, Events, Repaint, Grab };

void renderPageBench(benchmark::State& state, MainWindow* window, Paint paint, bool hide)
{
    if (window == nullptr) {
        state.SkipWithError("the main window did not open the image");
        return;
    }
    // Checked without being triggered: nothing is drawn until the loop draws.
    window->action("hideUnlikelyValues")->setChecked(hide);
    PageGrid& grid = *window->grid();
    const int pages = window->grid()->pageScrollBar()->maximum() + 1;
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    int page = 0;
    for (auto _ : state) {
        grid.showPage(page * PageSize);
        // The page is built for the paint that follows, or here when nothing paints.
        if (paint == Paint::None)
            benchmark::DoNotOptimize(grid.pageView());
        else if (paint == Paint::Events)
            QApplication::processEvents();
        else if (paint == Paint::Repaint)
            window->repaint();
        else if (paint == Paint::Grab)
            benchmark::DoNotOptimize(window->grab());
        page = (page + 1) % pages;
    }
    qApp->removeEventFilter(&counter);
    // Leave nothing pending for the next variant to paint on its time.
    QApplication::processEvents();
    window->action("hideUnlikelyValues")->setChecked(true);
    // A label, not a counter: every run of a CSV report must carry the same counters.
    const double perPage = state.iterations() > 0 ? static_cast<double>(counter.paints) / static_cast<double>(state.iterations()) : 0.0;
    state.SetLabel("paint events a page: " + std::to_string(perPage).substr(0, 4));
    state.SetItemsProcessed(state.iterations());
}

// The same with a mark on every cell: the document is compared with an original
// that differs in every byte. Run last, since the marks stay.
void renderMarkedPageBench(benchmark::State& state, MainWindow* window, RomDocument* document,
                           const std::vector<std::uint8_t>* image)
{
    if (window == nullptr) {
        state.SkipWithError("the main window did not open the image");
        return;
    }
    if (!document->hasComparedOriginal()) {
        ByteVector flipped(image->begin(), image->end());
        for (std::uint8_t& b : flipped)
            b ^= 0x80;
        document->compareWith(std::move(flipped));
        QApplication::processEvents();
    }
    if (document->changes().changedCells(0).count() != PageSize) {
        state.SkipWithError("not every cell is marked");
        return;
    }
    renderPageBench(state, window, Paint::Events, true);
}

// A held-down Right arrow on the grid: each press moves the selection by one
// and draws, a new page every 160th; the end of the image goes back to its start.
void gridKeyBench(benchmark::State& state, MainWindow* window)
{
    if (window == nullptr) {
        state.SkipWithError("the main window did not open the image");
        return;
    }
    const auto press = [window](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window->grid(), &down);
    };
    press(Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    std::int64_t moves = 0;
    for (auto _ : state) {
        press(Qt::Key_Right, Qt::NoModifier);
        QApplication::processEvents();
        if (++moves == MaxRomFileSize - 1) {
            moves = 0;
            press(Qt::Key_Home, Qt::ControlModifier);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Shows the window, waits until the platform exposes it, and opens the image
// through File > Open as a user would.
bool openInWindow(MainWindow& window, const RomDocument& document, BenchPrompts& prompts, const QString& path)
{
    window.show();
    waitExposed(window);
    prompts.file = path;
    window.action("open")->trigger();
    QApplication::processEvents();
    return window.windowHandle() && window.windowHandle()->isExposed() &&
           document.size() == MaxRomFileSize && prompts.messages == 0;
}

// Google Benchmark's CSV report takes its counter columns from the first
// figures it is given and aborts on any counter that comes later. Handed every
// run at once, it writes one column per counter any figure has, empty where a
// figure has none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class WholeCsvReporter : public benchmark::CSVReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override { runs_.insert(runs_.end(), reports.begin(), reports.end()); }
    void Finalize() override
    {
        if (!runs_.empty())
            benchmark::CSVReporter::ReportRuns(runs_);
        benchmark::CSVReporter::Finalize();
    }

private:
    std::vector<Run> runs_;
};
#pragma GCC diagnostic pop

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool csv = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::strcmp(a, "--benchmark_format=csv") == 0;
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    Fixture f;
    f.image = romLikeImage();
    f.rom.replace(ByteVector(f.image.begin(), f.image.end()));
    for (int v = 0; v < 64; ++v)
        f.colors[static_cast<std::size_t>(v)] = 0x040404u * static_cast<std::uint32_t>(v);
    f.path = dir.filePath(QStringLiteral("image.nes"));
    {
        std::FILE* file = std::fopen(f.path.toLocal8Bit().constData(), "wb");
        if (file == nullptr || std::fwrite(f.image.data(), 1, f.image.size(), file) != f.image.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.path));
            return 1;
        }
        std::fclose(file);
    }
    f.commonFirst = absentRunWithCommonFirstByte(f.image);
    f.commonFirstShare = static_cast<double>(std::count(f.image.begin(), f.image.end(), f.commonFirst[0])) /
                         static_cast<double>(f.image.size());
    std::fprintf(stderr, "image: %zu bytes; no-hit run %s, first byte in 1 of %.0f bytes; run %s never starts\n",
                 f.image.size(), hex4(f.commonFirst).c_str(), 1.0 / f.commonFirstShare, hex4(f.absentFirst).c_str());

    const std::vector<std::uint8_t> scattered = scatteredEdits(f.image);
    const std::vector<std::uint8_t> block = blockEdit(f.image);
    const std::vector<std::uint8_t> scatteredPatch = makeIpsPatch(f.image, scattered).bytes;

    DocumentSession session;
    RomDocument& document = session.document();
    BenchPrompts windowPrompts;
    loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), windowPrompts);
    MainWindow window(session, windowPrompts);
    MainWindow* const shown = openInWindow(window, document, windowPrompts, f.path) ? &window : nullptr;
    if (shown == nullptr)
        std::fprintf(stderr, "the main window did not open the image; renderPage is skipped\n");

    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("loadRomFile", loadRomFileBench, std::cref(f))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("fread/preallocated", freadBench, std::cref(f), Into::Preallocated)->Unit(kMillisecond);
    benchmark::RegisterBenchmark("fread/fresh_buffer", freadBench, std::cref(f), Into::FreshZeroed)->Unit(kMillisecond);
    benchmark::RegisterBenchmark("fread/fresh_uninitialised", freadBench, std::cref(f), Into::FreshUninitialised)
        ->Unit(kMillisecond);

    benchmark::RegisterBenchmark("IpsExport/1000_changes", ipsExportBench, std::cref(f), &scattered)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("IpsExport/64KiB_block", ipsExportBench, std::cref(f), &block)->Unit(kMillisecond);
    benchmark::RegisterBenchmark("read+memcmp", readAndMemcmpBench, std::cref(f))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("IpsApply/1000_records", ipsApplyBench, std::cref(f), &scatteredPatch)
        ->Unit(kMicrosecond);

    benchmark::RegisterBenchmark("buildPageView/run_rule_on", buildPageViewBench, std::cref(f), true)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("buildPageView/run_rule_off", buildPageViewBench, std::cref(f), false)->Unit(kMicrosecond);

    benchmark::RegisterBenchmark("inColorRun/whole_buffer", runRuleBench, std::cref(f))->Unit(kMillisecond);

    const std::string common = "/no_hit_" + hex4(f.commonFirst);
    const std::string absent = "/no_hit_" + hex4(f.absentFirst);
    benchmark::RegisterBenchmark(("findNext/four_bytes" + common).c_str(), findBench, std::cref(f), f.commonFirst)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark(("memmem" + common).c_str(), memmemBench, std::cref(f), f.commonFirst)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark(("findNext/four_bytes" + absent).c_str(), findBench, std::cref(f), f.absentFirst)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark(("memmem" + absent).c_str(), memmemBench, std::cref(f), f.absentFirst)->Unit(kMicrosecond);

    benchmark::RegisterBenchmark("renderPage/no_paint", renderPageBench, shown, Paint::None, true)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("renderPage/processEvents", renderPageBench, shown, Paint::Events, true)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("renderPage/processEvents_run_rule_off", renderPageBench, shown, Paint::Events, false)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("renderPage/repaint", renderPageBench, shown, Paint::Repaint, true)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("renderPage/grab", renderPageBench, shown, Paint::Grab, true)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("GridKey/Right_processEvents", gridKeyBench, shown)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("renderPage/processEvents_all_marked", renderMarkedPageBench, shown, &document, &f.image)
        ->Unit(kMicrosecond);

    if (csv) {
        WholeCsvReporter report;
        benchmark::RunSpecifiedBenchmarks(&report);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
