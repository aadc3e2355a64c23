#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The NES screen as the engine draws it: all 240 lines, no overscan cut.
inline constexpr int NesScreenWidth = 256;
inline constexpr int NesScreenHeight = 240;
inline constexpr int NesScreenPixels = NesScreenWidth * NesScreenHeight;
// A pixel the engine drew in no NES colour (it never should with the raw palette).
inline constexpr std::uint8_t NoNesColor = 0xFF;

using NesPalette = std::array<std::uint8_t, 32>;

// What a frame left in the PPU, read from the engine's saved state.
struct NesPpuState {
    NesPalette palette{};  // palette RAM, $3F00-$3F1F, as the PPU keeps it
    std::array<std::uint8_t, 256> oam{};
    std::uint8_t ppuCtrl = 0;  // the last values written to $2000 and $2001
    std::uint8_t ppuMask = 0;
    std::array<std::uint8_t, 2048> nametables{};  // the console's own 2 KiB

    bool operator==(const NesPpuState&) const = default;
};

// Where the PPU's parts lie in a saved state: the offset of each part's first
// data byte (after the chunk's flag byte for PAL, OAM and NMT).
struct NesStateLayout {
    std::size_t palette = 0;
    std::size_t oam = 0;
    std::size_t registers = 0;
    std::size_t nametables = 0;
};

// Nestopia's state: "NST\x1A" and a little-endian u32 length, holding chunks of a
// 4-byte id and a u32 length, nested; "PPU" holds "PAL" (a flag byte, 0 for
// stored as is, then 32 bytes), "OAM" (flag, 256), "REG" (PPUCTRL, PPUMASK, ...)
// and "NMT" (flag, 2048). Nothing for a state that does not hold all four whole.
std::optional<NesStateLayout> locateNesState(std::span<const std::uint8_t> state);
std::optional<NesPpuState> readNesState(std::span<const std::uint8_t> state);

// The engine's raw palette: R = hue × 17, G = luma × 85, B = emphasis × 255 / 7.
struct RawNesPixel {
    std::uint8_t color = 0;  // hue + 16 × luma, 0-63
    std::uint8_t emphasis = 0;
    bool operator==(const RawNesPixel&) const = default;
};
std::optional<RawNesPixel> decodeRawPixel(std::uint32_t xrgb);
// The NES colour of each raw pixel of a frame, NoNesColor where none.
void decodeRawFrame(std::span<const std::uint32_t, NesScreenPixels> raw,
                    std::span<std::uint8_t, NesScreenPixels> colors);
