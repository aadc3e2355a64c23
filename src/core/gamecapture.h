#pragma once

#include "entryprobe.h"
#include "nescore.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

// What Capture keeps of a running game: the frame shown, the machine's state
// just before that frame and the pad's buttons during it, so the same frame can
// be run again, and every distinct palette RAM content of the last frames
// (oldest first), so colours a game cycles are all caught; and which palette
// RAM entry each pixel of the frame was drawn from, as the frame run again
// under two probes showed.
struct NesCapture {
    NesFrame frame;
    std::vector<std::uint8_t> stateBefore;
    std::uint8_t pad = 0;
    std::vector<NesPalette> palettes;
    NesEntryMap entries;
};

// The session's one current capture: a new capture replaces it, and opening
// another file clears it.
class GameCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<NesCapture>& current() const { return capture_; }
    bool hasCapture() const { return capture_.has_value(); }

    void set(NesCapture capture);
    void clear();

signals:
    // A capture was taken or dropped.
    void changed();

private:
    std::optional<NesCapture> capture_;
};
