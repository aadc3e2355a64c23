#pragma once

#include "nesstate.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The buttons of the NES pad, one bit each in the order the pad reports them.
namespace NesButton {
inline constexpr std::uint8_t A = 0x01;
inline constexpr std::uint8_t B = 0x02;
inline constexpr std::uint8_t Select = 0x04;
inline constexpr std::uint8_t Start = 0x08;
inline constexpr std::uint8_t Up = 0x10;
inline constexpr std::uint8_t Down = 0x20;
inline constexpr std::uint8_t Left = 0x40;
inline constexpr std::uint8_t Right = 0x80;
}  // namespace NesButton

// One frame as the game drew it, and what it left in the PPU.
struct NesFrame {
    std::array<std::uint8_t, NesScreenPixels> colors{};  // the NES colour of each pixel, row by row
    NesPpuState ppu;
    std::uint64_t number = 0;  // frames run since the game started, this one included
};

struct NesCoreFolder;

enum class NesStart { Started, NotInstalled, CannotStart };

// The NES engine, Nestopia's libretro core, loaded from its shared library and
// driven without a screen or sound: a ROM from memory, a frame at a time with
// the pad's state, the state saved and put back. A libretro core keeps its
// emulator in globals, so only one NesCore may run a game at a time in a
// process, and every call on it must come from one thread.
class NesCore {
public:
    NesCore();
    ~NesCore();
    NesCore(const NesCore&) = delete;
    NesCore& operator=(const NesCore&) = delete;

    // The core's file: CHROMAWICK_LIBRETRO_CORE when set, else Debian's for this architecture.
    static QString libraryPath();
    static QString defaultLibraryPath();

    // Starts the game in these bytes, stopping the one before; a failed start leaves none running.
    NesStart start(const QByteArray& rom);
    void stop();
    bool running() const { return running_; }

    // Runs one frame with these buttons held; the frame's pixels are then in rawFrame().
    void runFrame(std::uint8_t pad);
    const std::array<std::uint32_t, NesScreenPixels>& rawFrame() const { return raw_; }
    // The frame last run, decoded, with the PPU as it left it (nothing if the state can't be read).
    bool readFrame(NesFrame& frame) const;

    // The whole machine's state, and putting one back; empty and false when no game runs.
    std::vector<std::uint8_t> saveState() const;
    bool saveState(std::vector<std::uint8_t>& state) const;
    bool restoreState(std::span<const std::uint8_t> state);

    // Called by the core's callbacks.
    void takeVideo(const void* data, unsigned width, unsigned height, std::size_t pitch);
    std::uint8_t pad() const { return pad_; }

    // The core's entry points, found in its library.
    struct Api;

private:
    const Api* api_ = nullptr;
    bool running_ = false;
    std::uint8_t pad_ = 0;
    std::array<std::uint32_t, NesScreenPixels> raw_{};
    QByteArray rom_;  // the core reads the game from here while it runs
    std::unique_ptr<NesCoreFolder> folder_;
};
