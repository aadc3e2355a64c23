#pragma once

#include "gamecapture.h"
#include "nescore.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QThread;
class NesWorker;

// The NES engine on a thread of its own, the one that owns the core, so the
// windows stay as quick while a game runs: it runs 60 frames a second while
// running, and each frame replaces the newest one, which a window reads when it
// paints. The calls that start, stop, run or capture wait for the engine's
// thread; the others return at once. One engine a process (see NesCore).
class NesEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int FramesPerSecond = 60;
    // Capture keeps the palettes of this many frames, two seconds of the game.
    static constexpr int CapturedFrames = 120;

    explicit NesEngine(QObject* parent = nullptr);
    ~NesEngine() override;

    // Starts the game in these bytes, paused until setRunning(true); the game
    // before it, its frames and history are gone.
    NesStart start(const QByteArray& rom);
    // No game, no frame.
    void stop();
    bool started() const { return started_; }

    // Frames run at their pace while running and a game is started.
    void setRunning(bool running);
    bool running() const { return running_; }

    // The buttons held from the next frame on.
    void setPad(std::uint8_t pad) { pad_ = pad; }
    std::uint8_t pad() const { return pad_; }

    // Runs count frames at once and returns when they are done.
    void runFrames(int count);

    // The newest frame, nothing before the first or after stop.
    std::shared_ptr<const NesFrame> frame() const;
    // The newest frame with the state before it, its pad, the distinct
    // palettes of the last CapturedFrames frames and the entry each pixel was
    // drawn from (see probeEntries); nothing before the first frame.
    std::optional<NesCapture> capture() const;

signals:
    // A newer frame is there; not sent again until frame() has been read.
    void frameReady();

private:
    friend class NesWorker;
    void publish(std::shared_ptr<const NesFrame> frame);

    QThread* thread_ = nullptr;
    NesWorker* worker_ = nullptr;
    bool started_ = false;
    bool running_ = false;
    std::atomic<std::uint8_t> pad_{0};
    mutable std::atomic<bool> announced_{false};
    mutable std::mutex frameLock_;
    std::shared_ptr<const NesFrame> frame_;
};
