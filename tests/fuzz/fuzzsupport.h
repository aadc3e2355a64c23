#pragma once

// What the fuzz targets share: a failed check ends the run where the fuzzer
// sees it, and the bytes of a ROM-like buffer to start from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

// size bytes in which no two neighbours are equal and every value comes up
// (around an offset, a patch's "EOF" among them).
inline std::vector<std::uint8_t> fillerBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}
