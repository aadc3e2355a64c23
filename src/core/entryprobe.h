#pragma once

#include "nescore.h"
#include "nesstate.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Which palette RAM entry each pixel of a frame was drawn from, learnt from the
// engine itself: the frame is run again twice from the state before it, each
// time with every cell of palette RAM holding a colour of its own, and each
// pixel's colour then names its cell. Palette RAM has 28 cells: the sprite
// backdrops $3F10/$3F14/$3F18/$3F1C are the background's $3F00/$3F04/$3F08/$3F0C,
// and an entry map names those cells by the background entry (0, 4, 8, 12).

// A pixel whose entry is not known.
inline constexpr std::uint8_t NoPaletteEntry = 0xFF;

// The cell an entry 0-31 is kept in: the sprite backdrops go to the background's.
constexpr int paletteCell(int entry)
{
    return (entry & 0x13) == 0x10 ? entry & 0x0F : entry;
}

struct NesEntryMap {
    // Per pixel, row by row: the entry 0-31 (a mirrored cell by its background
    // entry) or NoPaletteEntry.
    std::array<std::uint8_t, NesScreenPixels> entries{};
    // Bit e set: cell e kept its probe colour through both runs, so the pixels
    // drawn from it are known from the engine; the other cells' pixels were
    // named by their captured colour, where only one cell held it.
    std::uint32_t probedCells = 0;

    NesEntryMap() { entries.fill(NoPaletteEntry); }
    bool probed(int entry) const { return (probedCells >> paletteCell(entry) & 1) != 0; }
    std::uint8_t at(int x, int y) const { return entries[std::size_t(y) * NesScreenWidth + std::size_t(x)]; }
    bool operator==(const NesEntryMap&) const = default;
};

// The colours of the two probes: 28 distinct colours each, a cell's two always
// of different brightness, mirrored pairs equal, none of the four grey steps a
// greyscale PPU shows. So a colour that comes out the same in both runs (a
// game's own write) and a greyscale pixel never name a cell.
NesPalette probeColors(int probe);

// The state with palette RAM set to colors and PPUMASK's greyscale bit cleared;
// false (the state unchanged) when the state's PPU cannot be found.
bool setProbe(std::span<std::uint8_t> state, const NesPalette& colors);

// One run of the frame under a probe: its pixels' colours and palette RAM after it.
struct ProbeRun {
    std::array<std::uint8_t, NesScreenPixels> colors{};
    NesPalette paletteAfter{};
};

// The entry of each pixel from the two runs (under probeColors(0) and (1)), and
// for the pixels of the cells the game wrote during the frame, from the
// captured frame's colours and the palette RAM it left.
NesEntryMap combineProbes(const ProbeRun& first, const ProbeRun& second,
                          std::span<const std::uint8_t, NesScreenPixels> capturedColors,
                          const NesPalette& capturedPalette);

// The colour rule alone, for when the frame cannot be run again.
NesEntryMap entriesByColor(std::span<const std::uint8_t, NesScreenPixels> capturedColors,
                           const NesPalette& capturedPalette);

// Runs the frame after stateBefore twice with pad held, once under each probe,
// and maps its entries; the core's state is put back as it was. Without a game
// running or with a state it cannot read, the colour rule alone.
NesEntryMap probeEntries(NesCore& core, std::span<const std::uint8_t> stateBefore, std::uint8_t pad,
                         const NesFrame& captured);
