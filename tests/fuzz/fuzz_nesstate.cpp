// Any bytes as a saved state: the reader never reads past them, and when it
// finds the PPU's parts, the layout points inside the bytes at blocks that
// hold what the reader returns. The first input byte picks an id prefix
// ("NST\x1A" and a PPU around the rest) so most inputs get past the header.
#include "nesstate.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void put32(std::vector<std::uint8_t>& out, std::size_t value)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> state;
    if (size > 0 && data[0] % 2 == 1) {
        // A state and a PPU chunk around the bytes, their lengths as given.
        const char* nst = "NST\x1A";
        const char* ppu = "PPU";
        state.insert(state.end(), nst, nst + 4);
        put32(state, size - 1 + 8);
        state.insert(state.end(), ppu, ppu + 4);
        put32(state, size - 1);
        state.insert(state.end(), data + 1, data + size);
    } else {
        state.assign(data, data + size);
    }
    const std::optional<NesStateLayout> layout = locateNesState(state);
    const std::optional<NesPpuState> ppu = readNesState(state);
    check(layout.has_value() == ppu.has_value());
    if (!layout)
        return 0;
    check(layout->palette + 32 <= state.size() && layout->oam + 256 <= state.size());
    check(layout->nametables + 2048 <= state.size() && layout->registers + 2 <= state.size());
    check(std::memcmp(state.data() + layout->palette, ppu->palette.data(), 32) == 0);
    check(std::memcmp(state.data() + layout->oam, ppu->oam.data(), 256) == 0);
    check(std::memcmp(state.data() + layout->nametables, ppu->nametables.data(), 2048) == 0);
    check(state[layout->registers] == ppu->ppuCtrl && state[layout->registers + 1] == ppu->ppuMask);
    return 0;
}
