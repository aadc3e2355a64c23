/*
 * Finds the PPU's memory inside a saved state and turns the core's raw pixels into NES colours. A
 * state is a tree of chunks, each with an id, a length and data; locateNesState walks it and gives
 * offsets, from which readNesState copies. A state of any other shape gives nothing instead of a
 * partial result. Pixel decoding needs no state.
 */
#include "nesstate.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::span<const std::uint8_t>;

// Four bytes of id, then four of length.
constexpr std::size_t ChunkHeader = 8;

// Little-endian on any host: 02 01 00 00 reads as 258. The caller makes sure four bytes are there.
std::uint32_t readU32(Bytes bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// Compares four bytes, so ids of three letters spell out their \0; the array's fifth byte is the
// literal's own terminator.
bool isId(Bytes bytes, std::size_t at, const char (&id)[5])
{
    return std::memcmp(bytes.data() + at, id, 4) == 0;
}

struct Chunk {
    std::size_t data = 0;  // first byte after the header
    std::size_t length = 0;
};

// The first chunk named id among the chunks that fill [first, end); nothing
// when one of them runs past end before it is found.
std::optional<Chunk> findChunk(Bytes bytes, std::size_t first, std::size_t end, const char (&id)[5])
{
    std::size_t at = first;
    while (end - at >= ChunkHeader) {
        const std::size_t length = readU32(bytes, at + 4);
        // Compared with what is left rather than added to at, so a huge length can't overflow.
        // With 20 bytes left, at most 12 can be data; at therefore never passes end.
        if (length > end - at - ChunkHeader)
            return std::nullopt;
        if (isId(bytes, at, id))
            return Chunk{at + ChunkHeader, length};
        at += ChunkHeader + length;
    }
    return std::nullopt;
}

// A chunk of a flag byte and size bytes stored as they are.
std::optional<std::size_t> plainBlock(Bytes bytes, const std::optional<Chunk>& chunk, std::size_t size)
{
    // The length is checked before the flag byte is read. A 32-byte palette needs a chunk of 33,
    // and its bytes start one past the flag.
    if (!chunk || chunk->length != size + 1 || bytes[chunk->data] != 0)
        return std::nullopt;
    return chunk->data + 1;
}

template <std::size_t N>
void copyOut(Bytes bytes, std::size_t at, std::array<std::uint8_t, N>& out)
{
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}

}  // namespace

std::optional<NesStateLayout> locateNesState(Bytes state)
{
    if (state.size() < ChunkHeader || !isId(state, 0, "NST\x1A"))
        return std::nullopt;
    const std::size_t length = readU32(state, 4);
    // Bytes after the outer chunk are tolerated; a chunk cut short is not.
    if (length > state.size() - ChunkHeader)
        return std::nullopt;
    const std::optional<Chunk> ppu = findChunk(state, ChunkHeader, ChunkHeader + length, "PPU\0");
    if (!ppu)
        return std::nullopt;
    const std::size_t end = ppu->data + ppu->length;
    // Each search starts again at the PPU chunk's first byte, so the order of the inner chunks
    // does not matter.
    const std::optional<std::size_t> palette = plainBlock(state, findChunk(state, ppu->data, end, "PAL\0"), 32);
    const std::optional<std::size_t> oam = plainBlock(state, findChunk(state, ppu->data, end, "OAM\0"), 256);
    const std::optional<std::size_t> nametables = plainBlock(state, findChunk(state, ppu->data, end, "NMT\0"), 2048);
    const std::optional<Chunk> registers = findChunk(state, ppu->data, end, "REG\0");
    // The registers have no flag byte in front: their first two bytes are read as ppuCtrl and
    // ppuMask.
    if (!palette || !oam || !nametables || !registers || registers->length < 2)
        return std::nullopt;
    return NesStateLayout{*palette, *oam, registers->data, *nametables};
}

std::optional<NesPpuState> readNesState(Bytes state)
{
    const std::optional<NesStateLayout> layout = locateNesState(state);
    if (!layout)
        return std::nullopt;
    NesPpuState ppu;
    copyOut(state, layout->palette, ppu.palette);
    copyOut(state, layout->oam, ppu.oam);
    copyOut(state, layout->nametables, ppu.nametables);
    ppu.ppuCtrl = state[layout->registers];
    ppu.ppuMask = state[layout->registers + 1];
    return ppu;
}

// Red holds the colour's low four bits times 17, green its upper two times 85, and blue the
// emphasis scaled from 0-7 to 0-255. 0x335548 gives 3 + 16 * 1 = 19 with emphasis 2, as 2 * 255 /
// 7 is 72, or 0x48. The top byte is ignored.
std::optional<RawNesPixel> decodeRawPixel(std::uint32_t xrgb)
{
    const std::uint32_t r = (xrgb >> 16) & 0xFF;
    const std::uint32_t g = (xrgb >> 8) & 0xFF;
    const std::uint32_t b = xrgb & 0xFF;
    // Adding 127 rounds to the nearest step; scaling back below then rejects any blue that is not
    // exactly one of the eight, such as 0x49.
    const std::uint32_t emphasis = (b * 7 + 127) / 255;
    if (r % 17 != 0 || g % 85 != 0 || emphasis * 255 / 7 != b)
        return std::nullopt;
    return RawNesPixel{static_cast<std::uint8_t>(r / 17 + 16 * (g / 85)), static_cast<std::uint8_t>(emphasis)};
}

void decodeRawFrame(std::span<const std::uint32_t, NesScreenPixels> raw, std::span<std::uint8_t, NesScreenPixels> colors)
{
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const std::optional<RawNesPixel> pixel = decodeRawPixel(raw[k]);
        // A pixel that can't be decoded is marked and the rest of the frame goes on.
        colors[k] = pixel ? pixel->color : NoNesColor;
    }
}
