// What a frame of the Game window costs: the engine's thread running a frame,
// decoding its pixels, saving the state (the next frame's "before") and reading
// the PPU out of it; and the frame painted doubled in the colour table's colours.
// Skipped when the NES engine or cc65 is missing.
#include "benchsupport.h"
#include "entryprobe.h"
#include "nescore.h"
#include "nesengine.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace benchsupport;

QByteArray helloRom()
{
    static const QByteArray rom = [] {
        QTemporaryDir dir;
        const QString path = buildHello(dir);
        if (path.isEmpty())
            return QByteArray();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return rom;
}

bool ready(benchmark::State& state)
{
    findCore();
    if (!QFileInfo::exists(NesCore::libraryPath())) {
        state.SkipWithError("the NES engine is not installed (tools/fetch-nes-core.sh or libretro-nestopia)");
        return false;
    }
    if (helloRom().isEmpty()) {
        state.SkipWithError("cc65 could not build its hello sample");
        return false;
    }
    return true;
}

// Starts cc65's hello sample on an engine or a bare core, or says why not.
template <class Machine>
bool startHello(benchmark::State& state, Machine& machine)
{
    if (machine.start(helloRom()) == NesStart::Started)
        return true;
    state.SkipWithError("the engine could not start the sample");
    return false;
}

// A frame as the engine's thread runs it, the CPU of every thread counted.
void engineFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    NesEngine engine;
    if (!startHello(state, engine))
        return;
    engine.runFrames(30);
    for (auto _ : state) {
        engine.runFrames(1);
        benchmark::DoNotOptimize(engine.frame());
    }
    state.SetItemsProcessed(state.iterations());
}

// The core alone, without the state saved and read.
void coreFrameOnly(benchmark::State& state)
{
    if (!ready(state))
        return;
    NesCore core;
    if (!startHello(state, core))
        return;
    for (auto _ : state)
        core.runFrame(0);
    state.SetItemsProcessed(state.iterations());
}

void statePerFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    NesCore core;
    if (!startHello(state, core))
        return;
    for (int k = 0; k < 30; ++k)
        core.runFrame(0);
    std::vector<std::uint8_t> saved;
    for (auto _ : state) {
        core.saveState(saved);
        benchmark::DoNotOptimize(readNesState(saved));
    }
}

// The Game window's paint: the colours looked up, the image drawn doubled.
void paintFrame(benchmark::State& state)
{
    NesFrame frame;
    for (std::size_t k = 0; k < frame.colors.size(); ++k)
        frame.colors[k] = std::uint8_t(k % 64);
    std::array<std::uint32_t, 64> colors{};
    for (int k = 0; k < 64; ++k)
        colors[std::size_t(k)] = std::uint32_t(k * 0x030507);
    QImage image(NesScreenWidth, NesScreenHeight, QImage::Format_RGB32);
    QImage target(2 * NesScreenWidth, 2 * NesScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int y = 0; y < NesScreenHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < NesScreenWidth; ++x) {
                const std::uint32_t c = colors[frame.colors[std::size_t(y * NesScreenWidth + x)]];
                line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            }
        }
        QPainter painter(&target);
        painter.drawImage(target.rect(), image);
    }
}

// The two probe frames from the state before the captured one, their pixels
// and palette RAM read back, and the state put back, on the core's thread.
void probeFrames(benchmark::State& state)
{
    if (!ready(state))
        return;
    NesCore core;
    if (!startHello(state, core))
        return;
    for (int k = 0; k < 30; ++k)
        core.runFrame(0);
    const std::vector<std::uint8_t> before = core.saveState();
    core.runFrame(0);
    NesFrame captured;
    if (!core.readFrame(captured)) {
        state.SkipWithError("the state could not be read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(probeEntries(core, before, 0, captured));
    if (probeEntries(core, before, 0, captured).probedCells == 0)
        state.SkipWithError("no cell was probed");
}

// Capture as the Game window takes it: the palettes gathered and the probe, across threads.
void captureWithProbe(benchmark::State& state)
{
    if (!ready(state))
        return;
    NesEngine engine;
    if (!startHello(state, engine))
        return;
    engine.runFrames(150);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.capture());
}

}  // namespace

BENCHMARK(engineFrame)->Name("NesEngine/frame")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(coreFrameOnly)->Name("NesEngine/core_frame_only")->Unit(benchmark::kMicrosecond);
BENCHMARK(statePerFrame)->Name("NesEngine/state_saved_and_read")->Unit(benchmark::kMicrosecond);
BENCHMARK(paintFrame)->Name("GameWindow/paint_doubled")->Unit(benchmark::kMicrosecond);
BENCHMARK(probeFrames)->Name("NesEngine/probe_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(captureWithProbe)->Name("NesEngine/capture_with_probe")->Unit(benchmark::kMillisecond);
