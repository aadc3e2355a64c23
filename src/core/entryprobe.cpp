/*
 * Names the palette RAM cell behind each pixel by running a frame again under two made-up
 * palettes. probeEntries saves the core, puts each probe into a copy of the earlier state with
 * setProbe, runs a frame and keeps its colours and the palette left behind; combineProbes then
 * matches each pixel's two colours. Where a cell was overwritten, or the runs fail, a pixel falls
 * back to its captured colour, which names a cell only if no other cell holds it.
 */
#include "entryprobe.h"

#include <optional>

namespace {

constexpr int CellCount = 28;
constexpr int NesColorCount = 64;
constexpr std::uint8_t Greyscale = 0x01;  // PPUMASK bit 0

// The 28 cells by their background entry: the 16 background entries, then the
// sprite entries that are not backdrops.
constexpr std::array<std::uint8_t, CellCount> Cells = [] {
    std::array<std::uint8_t, CellCount> cells{};
    int n = 0;
    for (int entry = 0; entry < 32; ++entry) {
        // Skipping 16, 20, 24 and 28 keeps the order ascending but moves the sprite entries down:
        // index 16 is entry 17. Probe colours are dealt out by this index.
        if (paletteCell(entry) == entry)
            cells[std::size_t(n++)] = std::uint8_t(entry);
    }
    return cells;
}();

using CellOfColor = std::array<std::uint8_t, NesColorCount>;

// Needs a palette whose cells all differ in colour, as a probe's do; among duplicates the last
// cell would win.
CellOfColor cellsOf(const NesPalette& colors)
{
    CellOfColor cells;
    cells.fill(NoPaletteEntry);
    for (std::uint8_t cell : Cells)
        cells[colors[cell] & 0x3F] = cell;
    return cells;
}

// The cell that alone holds each colour in palette RAM; none where no cell or several do.
CellOfColor onlyCellsHolding(const NesPalette& palette)
{
    CellOfColor cells;
    cells.fill(NoPaletteEntry);
    std::array<int, NesColorCount> holders{};
    for (std::uint8_t cell : Cells) {
        const int color = palette[cell] & 0x3F;
        // The count is needed because NoPaletteEntry stands for both an unseen and a shared
        // colour: without it a third holder would pass for the first.
        if (++holders[std::size_t(color)] == 1)
            cells[std::size_t(color)] = cell;
        else
            cells[std::size_t(color)] = NoPaletteEntry;
    }
    return cells;
}

// A pixel value of 64 or more would index past the table, so it names no cell.
std::uint8_t lookUp(const CellOfColor& cells, std::uint8_t color)
{
    return color < NesColorCount ? cells[color] : NoPaletteEntry;
}

// Both bytes of a mirrored pair: the state keeps the sprite backdrops' as well.
bool holds(const NesPalette& palette, int cell, std::uint8_t color)
{
    const bool kept = (palette[std::size_t(cell)] & 0x3F) == color;
    return cell % 4 == 0 ? kept && (palette[std::size_t(cell | 0x10)] & 0x3F) == color : kept;
}

}  // namespace

NesPalette probeColors(int probe)
{
    NesPalette colors{};
    for (int k = 0; k < CellCount; ++k) {
        // Hues 1-12 only: greyscale keeps a colour's brightness with hue 0.
        const int hue = probe == 0 ? k % 12 : (k + 5) % 12;
        // Twelve hues to a brightness step keep the 28 colours distinct, and the second probe's
        // shifted step changes every cell's colour: k = 0 gets 0x01, then 0x16; k = 27 gets 0x24,
        // then 0x09.
        const int brightness = probe == 0 ? k / 12 : (k / 12 + 1) % 3;
        const auto color = std::uint8_t(1 + hue + 16 * brightness);
        const int cell = Cells[std::size_t(k)];
        colors[std::size_t(cell)] = color;
        if (cell % 4 == 0)
            colors[std::size_t(cell | 0x10)] = color;
    }
    return colors;
}

bool setProbe(std::span<std::uint8_t> state, const NesPalette& colors)
{
    const std::optional<NesStateLayout> layout = locateNesState(state);
    if (!layout)
        return false;
    std::copy(colors.begin(), colors.end(), state.begin() + std::ptrdiff_t(layout->palette));
    // Greyscale output drops the hue, which would make cells of equal brightness look alike.
    state[layout->registers + 1] &= std::uint8_t(~Greyscale);
    return true;
}

NesEntryMap entriesByColor(std::span<const std::uint8_t, NesScreenPixels> capturedColors,
                           const NesPalette& capturedPalette)
{
    const CellOfColor byColor = onlyCellsHolding(capturedPalette);
    NesEntryMap map;
    for (std::size_t k = 0; k < map.entries.size(); ++k)
        map.entries[k] = lookUp(byColor, capturedColors[k]);
    return map;
}

NesEntryMap combineProbes(const ProbeRun& first, const ProbeRun& second,
                          std::span<const std::uint8_t, NesScreenPixels> capturedColors,
                          const NesPalette& capturedPalette)
{
    const NesPalette probes[2] = {probeColors(0), probeColors(1)};
    const CellOfColor inFirst = cellsOf(probes[0]);
    const CellOfColor inSecond = cellsOf(probes[1]);
    const CellOfColor byColor = onlyCellsHolding(capturedPalette);

    NesEntryMap map;
    for (std::uint8_t cell : Cells) {
        if (holds(first.paletteAfter, cell, probes[0][cell]) && holds(second.paletteAfter, cell, probes[1][cell]))
            map.probedCells |= std::uint32_t(1) << cell;
    }
    for (std::size_t k = 0; k < map.entries.size(); ++k) {
        const std::uint8_t a = first.colors[k];
        const std::uint8_t b = second.colors[k];
        const std::uint8_t cell = lookUp(inFirst, a);
        // Both runs must name the same cell. A pixel that is 0x16 twice gives cell 18 by the first
        // probe but cell 0 by the second, so it goes on to the next case.
        if (cell != NoPaletteEntry && cell == lookUp(inSecond, b)) {
            // Drawn from the cell's probe colour, though the game may have written it afterwards.
            map.entries[k] = map.probed(cell) ? cell : lookUp(byColor, capturedColors[k]);
        } else if (a == b && a == capturedColors[k]) {
            // The probe never reached it: a colour the game wrote before the pixel was drawn.
            map.entries[k] = lookUp(byColor, capturedColors[k]);
        }
    }
    return map;
}

NesEntryMap probeEntries(NesCore& core, std::span<const std::uint8_t> stateBefore, std::uint8_t pad,
                         const NesFrame& captured)
{
    const auto byColor = [&] { return entriesByColor(captured.colors, captured.ppu.palette); };
    if (!core.running())
        return byColor();
    std::vector<std::uint8_t> kept;
    if (!core.saveState(kept))
        return byColor();
    std::vector<std::uint8_t> state(stateBefore.begin(), stateBefore.end());
    std::vector<std::uint8_t> after;
    ProbeRun runs[2];
    bool ran = true;
    for (int probe = 0; probe < 2 && ran; ++probe) {
        // setProbe replaces the previous probe's palette whole, so one buffer serves both passes.
        ran = setProbe(state, probeColors(probe)) && core.restoreState(state);
        if (!ran)
            break;
        core.runFrame(pad);
        decodeRawFrame(core.rawFrame(), runs[probe].colors);
        std::optional<NesPpuState> ppu;
        ran = core.saveState(after) && (ppu = readNesState(after)).has_value();
        if (ran)
            runs[probe].paletteAfter = ppu->palette;
    }
    // Reached after a failed pass too, since an earlier step may already have changed the core; a
    // return inside the loop would skip this.
    core.restoreState(kept);
    if (!ran)
        return byColor();
    return combineProbes(runs[0], runs[1], captured.colors, captured.ppu.palette);
}
