#pragma once

// Finding where a game keeps the palettes an emulator shows: a dump of the
// picture processor's palette memory, searched palette by palette.

#include "patternsearch.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The whole palette memory (4 background and 4 sprite palettes), or its
// background half, which some memory viewers save alone.
inline constexpr std::size_t PaletteDumpSize = 32;
inline constexpr std::size_t BackgroundDumpSize = 16;

inline const QString PaletteDumpSizeMessage = QStringLiteral("A palette dump is 16 or 32 bytes.");

struct PaletteHit {
    std::int32_t offset = 0;  // of the first matched byte
    std::int32_t length = 0;  // 4 for the whole palette, 3 for its last three bytes
    QString name;             // "BG 0" .. "SPR 3", with " (last 3)" for a three-byte hit

    friend bool operator==(const PaletteHit&, const PaletteHit&) = default;
};

struct PaletteDumpHits {
    bool refused = false;          // the dump is not 16 or 32 bytes; nothing was searched
    std::vector<PaletteHit> hits;  // by offset, then in the dump's palette order
    bool more = false;             // hits past the cap were left out
};

// Each four-byte palette of the dump whole, and its last three bytes, since
// the first is often the shared backdrop the game writes elsewhere. A
// three-byte hit is left out where the whole palette also stands one byte
// earlier (or at the same place), so one palette gives one hit per find. A
// palette that occurs twice in the dump is searched once, under its first name.
PaletteDumpHits findPaletteDump(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> dump,
                                std::size_t cap = MaxListedHits);
