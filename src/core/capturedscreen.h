#pragma once

// What the program makes of a capture: the ranked search for the palettes the
// game showed, the ROM byte each palette entry is linked to, and the captured
// screen drawn from those bytes as they are now.

#include "colortable.h"
#include "entryprobe.h"
#include "palettesearch.h"

#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

struct NesCapture;

inline constexpr int PaletteEntries = 32;
inline constexpr int NesColors = 64;

// The search of a capture: palette k matches where its byte j holds any value
// palette RAM's byte 4k + j held in the captured frames.
std::array<PaletteQuery, MaxPalettes> capturedPaletteQueries(std::span<const NesPalette> palettes);

// The ROM offset each palette entry reads, -1 for none. A mirrored pair
// ($3F00 and $3F10, ...) is one cell of palette RAM and always holds one link.
class EntryLinks {
public:
    static constexpr std::int32_t None = -1;

    EntryLinks() { links_.fill(None); }

    std::int32_t at(int entry) const { return links_[static_cast<std::size_t>(entry)]; }
    bool linked(int entry) const { return at(entry) != None; }
    // Links entry (and its mirror) to offset; None unlinks it.
    void set(int entry, std::int32_t offset);
    // Whether a linked offset lies in [first, end).
    bool anyIn(std::int64_t first, std::int64_t end) const;

    friend bool operator==(const EntryLinks&, const EntryLinks&) = default;

private:
    std::array<std::int32_t, PaletteEntries> links_{};
};

// The links the top block of a capture's search gives: entry 4k + j of the
// block's palette k reads byte j of its row (a last-3 row its last three);
// of a mirrored cell the background entry's link wins, the sprite entry's
// where the background entry has none. No links where the top row matches
// no palette of queries whole or by its last three.
EntryLinks topBlockLinks(std::span<const std::uint8_t> bytes, std::span<const PaletteQuery> queries,
                         const PaletteHits& hits);

// "BG 1 color 2 ($3F06)", "SPR 3 color 0 ($3F1C)".
QString paletteEntryName(int entry);

// What the pointer on the captured screen at (x, y) says:
// "x 120, y 64: BG 1 color 2 ($3F06) = 27 at 0x00002959, CPU $A949" for a
// linked entry (the byte as it is now, the CPU text where PRG ROM maps it),
// "x 120, y 64: BG 1 color 2 ($3F06) = 27, not linked" (the captured value),
// "x 120, y 64: entry unknown".
struct EntryPoint {
    int entry = NoPaletteEntry;
    std::uint8_t value = 0;
    std::int32_t offset = EntryLinks::None;
    std::optional<QString> cpu;
};
QString entryText(const EntryPoint& point);
QString screenPointText(int x, int y, const EntryPoint& point);

// The captured screen as an image whose colour table does the recolouring:
// pixel indexes 0-31 are the linked entries, 32-95 the NES colours of the
// pixels shown in their captured colour (unlinked entries, no entry), 96 a
// pixel of no NES colour.
inline constexpr int CapturedColorIndex = PaletteEntries;
inline constexpr int NoColorIndex = CapturedColorIndex + NesColors;
inline constexpr int ScreenIndexCount = NoColorIndex + 1;

// Indexed8, 256 x 240. With originalColors every pixel is its captured colour.
QImage capturedScreenIndexes(const NesCapture& capture, const EntryLinks& links, bool originalColors);
// The colour of each index: a linked entry in the colour of its byte's low
// six bits as the bytes are now (its captured colour where the byte is gone).
QList<QRgb> capturedScreenColors(const NesCapture& capture, const EntryLinks& links,
                                 std::span<const std::uint8_t> bytes, const ColorTable& colors);
// The colour entry shows now: its linked byte's, else its captured one.
std::uint32_t entryColor(const NesCapture& capture, const EntryLinks& links, int entry,
                         std::span<const std::uint8_t> bytes, const ColorTable& colors);
