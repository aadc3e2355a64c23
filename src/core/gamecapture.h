#pragma once

#include "capturedscreen.h"
#include "entryprobe.h"
#include "nescore.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <span>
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
// another file clears it. With it is kept the ranked search of its palettes
// over the bytes as they were when it was taken, and the links of its top block.
class GameCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<NesCapture>& current() const { return capture_; }
    bool hasCapture() const { return capture_.has_value(); }

    // The search's rows best first, and the links they give; empty without a capture.
    const PaletteHits& search() const { return search_; }
    const EntryLinks& defaultLinks() const { return links_; }

    // Keeps capture and searches bytes for its palettes.
    void set(NesCapture capture, std::span<const std::uint8_t> bytes);
    void clear();

signals:
    // A capture was taken or dropped.
    void changed();

private:
    std::optional<NesCapture> capture_;
    PaletteHits search_;
    EntryLinks links_;
};
