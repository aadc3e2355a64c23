#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ntsc {

inline constexpr std::size_t kColourCount = 64;
inline constexpr std::size_t kPaletteBytes = kColourCount * 3;

// Red, green, blue bytes for NES colour numbers 0x00-0x3F, one record of
// three bytes per colour, in colour-number order (the nes.pal layout).
std::array<std::uint8_t, kPaletteBytes> generateNtscPalette();

}  // namespace ntsc
