/*
 * Runs the game on a thread of its own. NesWorker owns the core and a timer there, and NesEngine
 * passes its control calls over and waits for each to finish. For every frame the worker reads the
 * pad, runs the core, saves the state, keeps the palette and publishes a shared frame that frame()
 * hands out. What both threads touch is either atomic or, like the newest frame, behind the mutex.
 */
#include "nesengine.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>

// Lives on the engine's thread and owns the core there.
class NesWorker : public QObject {
public:
    explicit NesWorker(NesEngine& engine) : engine_(engine)
    {
        // Single shot because tick works out a new delay every time.
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &NesWorker::tick);
    }

    NesStart start(const QByteArray& rom)
    {
        // Clears the old history even if the new ROM is then refused.
        stop();
        const NesStart result = core_.start(rom);
        if (result == NesStart::Started)
            core_.saveState(after_);  // the state before the first frame
        return result;
    }

    void stop()
    {
        setRunning(false);
        core_.stop();
        palettes_ = {};
        paletteCount_ = 0;
        nextPalette_ = 0;
        before_.clear();
        after_.clear();
        lastPad_ = 0;
        latest_.reset();
        frameNumber_ = 0;
    }

    void setRunning(bool running)
    {
        if (!running) {
            timer_.stop();
            return;
        }
        // Restarting the clock means time spent paused is not owed as frames. tick then runs the
        // first frame at once.
        clock_.start();
        framesRun_ = 0;
        tick();
    }

    void runFrames(int count)
    {
        for (int k = 0; k < count && core_.running(); ++k)
            runFrame();
    }

    // The frame is run again under the probes here, where the core is, and
    // the game goes on from where it was.
    std::optional<NesCapture> capture()
    {
        if (!latest_)  // a frame run is a palette kept
            return std::nullopt;
        NesCapture c;
        c.frame = *latest_;
        c.stateBefore = before_;
        c.pad = lastPad_;
        // The oldest palette in the ring. With 5 kept and the next slot 5, (5 + 120 - 5) % 120 is
        // 0; once full, it is the next slot itself. Adding the size first keeps the unsigned
        // subtraction from going below zero.
        const std::size_t first = (nextPalette_ + palettes_.size() - paletteCount_) % palettes_.size();
        for (std::size_t k = 0; k < paletteCount_; ++k) {
            const NesPalette& p = palettes_[(first + k) % palettes_.size()];
            if (std::find(c.palettes.begin(), c.palettes.end(), p) == c.palettes.end())
                c.palettes.push_back(p);
        }
        c.entries = probeEntries(core_, c.stateBefore, c.pad, c.frame);
        return c;
    }

private:
    // Runs the frames due since the clock started, a few at most when the
    // thread fell behind, and waits for the next.
    void tick()
    {
        if (!core_.running())
            return;
        constexpr qint64 MostAtOnce = 3;
        // The 1 makes a frame due at time zero. After 50 ms, 3 + 1 = 4 frames are due.
        const qint64 due = clock_.nsecsElapsed() * NesEngine::FramesPerSecond / 1'000'000'000 + 1;
        // With 10 due and 2 run, the count jumps to 7 and three frames are run.
        if (due - framesRun_ > MostAtOnce)
            framesRun_ = due - MostAtOnce;  // what it could not keep up with is dropped, not hurried
        while (framesRun_ < due && core_.running()) {
            runFrame();
            ++framesRun_;
        }
        // Worked out from the total count, so rounding does not add up: frames 1, 2 and 3 give 16,
        // 33 and 50 ms.
        const qint64 nextAt = framesRun_ * 1000 / NesEngine::FramesPerSecond;
        timer_.start(static_cast<int>(std::max<qint64>(0, nextAt - clock_.elapsed())));
    }

    // The state after a frame is the state before the next, so one save a frame keeps both.
    void runFrame()
    {
        // The older buffer goes to after_, where the save below reuses its storage.
        std::swap(before_, after_);
        // Read once, so the pad that capture reports is the one the frame ran with, even if it
        // changes meanwhile.
        lastPad_ = engine_.pad();
        core_.runFrame(lastPad_);
        auto frame = std::make_shared<NesFrame>();
        frame->number = ++frameNumber_;
        decodeRawFrame(core_.rawFrame(), frame->colors);
        // If the state can't be saved or read, the frame is still published, with its PPU part at
        // the defaults.
        if (core_.saveState(after_)) {
            if (const std::optional<NesPpuState> ppu = readNesState(after_))
                frame->ppu = *ppu;
        }
        palettes_[nextPalette_] = frame->ppu.palette;
        nextPalette_ = (nextPalette_ + 1) % palettes_.size();
        paletteCount_ = std::min(paletteCount_ + 1, palettes_.size());
        // Copied before the move below empties frame.
        latest_ = frame;
        engine_.publish(std::move(frame));
    }

    NesEngine& engine_;
    NesCore core_;
    // A child of the worker, so moveToThread takes it along; a QTimer must be started and stopped
    // on its own thread.
    QTimer timer_{this};
    QElapsedTimer clock_;
    qint64 framesRun_ = 0;
    std::uint64_t frameNumber_ = 0;
    std::vector<std::uint8_t> before_;
    std::vector<std::uint8_t> after_;
    std::uint8_t lastPad_ = 0;
    std::shared_ptr<const NesFrame> latest_;
    std::array<NesPalette, NesEngine::CapturedFrames> palettes_{};
    std::size_t paletteCount_ = 0;
    std::size_t nextPalette_ = 0;
};

NesEngine::NesEngine(QObject* parent) : QObject(parent), thread_(new QThread(this))
{
    thread_->setObjectName(QStringLiteral("NES engine"));
    // Has no parent, since Qt does not move an object that has one to another thread. It is
    // deleted through deleteLater when the thread finishes.
    worker_ = new NesWorker(*this);
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

NesEngine::~NesEngine()
{
    // Needs the thread's event loop, so it comes before quit(). wait() then keeps the members
    // alive until the worker, which refers to this object, is done.
    stop();
    thread_->quit();
    thread_->wait();
}

namespace {

// Blocks until the function has run, which is why callers may capture locals by reference. Called
// from the engine's own thread it would deadlock.
template <class Function>
void onEngineThread(QObject* worker, Function&& function)
{
    QMetaObject::invokeMethod(worker, std::forward<Function>(function), Qt::BlockingQueuedConnection);
}

}  // namespace

NesStart NesEngine::start(const QByteArray& rom)
{
    NesStart result = NesStart::CannotStart;
    onEngineThread(worker_, [&] { result = worker_->start(rom); });
    started_ = result == NesStart::Started;
    // Done before frames resume, or it could wipe the new game's first frame.
    publish(nullptr);
    if (started_ && running_)
        onEngineThread(worker_, [this] { worker_->setRunning(true); });
    return result;
}

void NesEngine::stop()
{
    onEngineThread(worker_, [this] { worker_->stop(); });
    started_ = false;
    publish(nullptr);
}

void NesEngine::setRunning(bool running)
{
    if (running_ == running)
        return;
    running_ = running;
    // Without a game the wish is only remembered in running_, and start() acts on it.
    if (started_ || !running)
        onEngineThread(worker_, [this, running] { worker_->setRunning(running); });
}

void NesEngine::runFrames(int count)
{
    onEngineThread(worker_, [this, count] { worker_->runFrames(count); });
}

std::shared_ptr<const NesFrame> NesEngine::frame() const
{
    const std::lock_guard lock(frameLock_);
    // A frame stored after this read is announced again. A read that falls between publish's store
    // and its exchange costs a spare signal, not a missed one.
    announced_ = false;
    return frame_;
}

std::optional<NesCapture> NesEngine::capture() const
{
    std::optional<NesCapture> c;
    onEngineThread(worker_, [&] { c = worker_->capture(); });
    return c;
}

void NesEngine::publish(std::shared_ptr<const NesFrame> frame)
{
    {
        const std::lock_guard lock(frameLock_);
        frame_ = std::move(frame);
    }
    // Emitted outside the lock, so a directly connected slot can call frame() without deadlock.
    if (!announced_.exchange(true))
        emit frameReady();
}
