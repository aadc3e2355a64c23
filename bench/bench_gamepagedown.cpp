// PageDown in the main window, painted (events processed), with a game running
// in the Game window and without one: the engine's thread runs its frames and
// the Game window paints each, so what it adds to a key shows in the median and
// in the worst key. Each key is timed alone: the median and the maximum are
// counters, and the time is the mean. A third figure takes keys with the game
// running and paused in turn and gives the ratio of their medians, which a busy
// machine moves less than two separate runs. On cc65's hello sample, skipped
// without the engine or cc65. game_fps: the frames the game ran a second.
// Registered statically; bench_chromawick's main runs them once QApplication exists.
#include "benchsupport.h"
#include "gamewindow.h"
#include "nesengine.h"
#include "pagegrid.h"
#include "pagemodel.h"

#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace benchsupport;

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A main window over the sample, and its Game window running it if asked.
struct Windows : BenchWindow {
    QString why;

    explicit Windows(bool game)
    {
        findCore();
        if (!QFileInfo::exists(NesCore::libraryPath())) {
            why = QStringLiteral("the NES engine is not installed (tools/fetch-nes-core.sh or libretro-nestopia)");
            return;
        }
        const QString path = buildHello(dir);
        if (path.isEmpty()) {
            why = QStringLiteral("cc65 could not build its hello sample");
            return;
        }
        if (!showAndOpen(path)) {
            why = QStringLiteral("the main window was not shown");
            return;
        }
        if (document.size() == 0 || prompts.messages != 0) {
            why = QStringLiteral("the main window did not open the sample");
            return;
        }
        if (game) {
            window->action(QStringLiteral("game"))->trigger();
            const NesEngine* engine = window->nesEngine();
            if (!waitFor([engine] { return engine && engine->running() && engine->frame() && engine->frame()->number >= 30; })) {
                why = QStringLiteral("the game did not run");
                return;
            }
        }
        QApplication::processEvents();
    }
};

double median(std::vector<double>& times)
{
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    return times[times.size() / 2];
}

// NoGame: the Game window never opened. Running: the game runs throughout.
// Alternating: blocks of keys with the game running and paused in turn, so
// both medians come from the same minutes of a busy machine.
enum class Game { None, Running, Alternating };

void pageDown(benchmark::State& state, Game game)
{
    // Made for each run, untimed, so every run starts alike and nothing outlives QApplication.
    const auto w = std::make_unique<Windows>(game != Game::None);
    if (!w->why.isEmpty()) {
        state.SkipWithError(qPrintable(w->why));
        return;
    }
    PageGrid& grid = *w->window->grid();
    const auto press = [&grid](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&grid, &down);
    };
    press(Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    const NesEngine* engine = w->window->nesEngine();
    const std::uint64_t firstFrame = engine ? engine->frame()->number : 0;
    constexpr std::int64_t Block = 100;
    std::vector<double> running;
    std::vector<double> paused;
    double longestRunning = 0;
    double longest = 0;
    std::int64_t keys = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Back to the start, untimed, before PageDown would stop at the file's end.
        if (w->session.selection().offset() + PageSize >= w->document.size()) {
            press(Qt::Key_Home, Qt::ControlModifier);
            QApplication::processEvents();
        }
        const bool pause = game == Game::Alternating && (keys++ / Block) % 2 == 1;
        if (game == Game::Alternating && w->window->toolWindow<GameWindow>(QStringLiteral("game"))->pauseButton()->isChecked() != pause) {
            w->window->toolWindow<GameWindow>(QStringLiteral("game"))->pauseButton()->setChecked(pause);
            QApplication::processEvents();
        }
        const auto start = std::chrono::steady_clock::now();
        press(Qt::Key_PageDown, Qt::NoModifier);
        QApplication::processEvents();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        longest = std::max(longest, took);
        if (pause) {
            paused.push_back(took);
        } else {
            running.push_back(took);
            longestRunning = std::max(longestRunning, took);
        }
    }
    // With the game, it ran all along (or half the time): 60 frames a second.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double frames = engine ? double(engine->frame()->number - firstFrame) : 0;
    if (engine && (!w->window->toolWindow<GameWindow>(QStringLiteral("game"))->isVisible() || (seconds > 0.2 && frames == 0)))
        state.SkipWithError("the game did not run");
    state.counters["game_fps"] = frames / seconds;
    state.counters["max_ms"] = longest * 1e3;
    if (game == Game::Alternating) {
        const double whileRunning = median(running);
        const double whilePaused = median(paused);
        state.counters["median_running_ms"] = whileRunning * 1e3;
        state.counters["median_paused_ms"] = whilePaused * 1e3;
        state.counters["max_running_ms"] = longestRunning * 1e3;
        state.counters["running_to_paused"] = whilePaused > 0 ? whileRunning / whilePaused : 0;
    } else {
        state.counters["median_ms"] = median(running) * 1e3;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(pageDown, no_game, Game::None)
    ->Name("PageDown/hello_no_game")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pageDown, game_running, Game::Running)
    ->Name("PageDown/hello_game_running")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pageDown, game_running_and_paused, Game::Alternating)
    ->Name("PageDown/hello_game_running_and_paused_in_turn")
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMicrosecond);
