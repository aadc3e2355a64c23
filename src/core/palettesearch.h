#pragma once

// Finding where a game keeps the palettes it shows: up to eight palettes of
// four bytes, each byte a set of values it may hold, found whole or by their
// last three bytes, grouped into the blocks a game's palette table makes and
// listed best block first.

#include "patternsearch.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Any of the 256 byte values: colour numbers are 0x00-0x3F, but a dump may
// hold any byte and is then matched exactly.
class ByteSet {
public:
    constexpr ByteSet() = default;
    static constexpr ByteSet of(std::uint8_t value)
    {
        ByteSet set;
        set.insert(value);
        return set;
    }

    constexpr void insert(std::uint8_t value) { words_[value >> 6] |= std::uint64_t{1} << (value & 63); }
    constexpr bool contains(std::uint8_t value) const { return ((words_[value >> 6] >> (value & 63)) & 1) != 0; }
    constexpr bool empty() const { return (words_[0] | words_[1] | words_[2] | words_[3]) == 0; }

    friend constexpr bool operator==(const ByteSet&, const ByteSet&) = default;

private:
    std::array<std::uint64_t, 4> words_{};
};

inline constexpr std::size_t PaletteSize = 4;
// The picture processor's 4 background and 4 sprite palettes.
inline constexpr std::size_t MaxPalettes = 8;
// Palette k's name: "BG 0" .. "BG 3", "SPR 0" .. "SPR 3".
QString paletteName(int k);

// One palette searched for: the values each of its four bytes may hold. A
// dump's palette holds one value a byte.
struct PaletteQuery {
    std::array<ByteSet, PaletteSize> bytes;

    static PaletteQuery of(std::span<const std::uint8_t> palette);
};

struct PaletteHit {
    std::int32_t offset = 0;  // of the first matched byte; a last-3 row's palette starts one before
    std::int32_t length = 0;  // 4 for a whole palette or three of four, 3 for its last three bytes
    // Every palette matched there, in palette order: "BG 1, BG 2", "BG 0 (last 3)", "SPR 1 (3 of 4)".
    QString name;
    std::int32_t block = 1;  // the size of the block the row belongs to

    friend bool operator==(const PaletteHit&, const PaletteHit&) = default;
};

struct PaletteHits {
    // Blocks by size (largest first), then fewest last-3 rows, then offset;
    // a block's rows together in table order; then the three-of-four rows.
    std::vector<PaletteHit> hits;
    std::size_t blocks = 0;      // among the listed rows
    std::int32_t palettes = 0;   // searched: a block is "N of palettes"
    bool more = false;           // rows past the cap were left out
};

// Where palettes (the first MaxPalettes of them, named "BG 0" .. "SPR 3" by
// index) stand in bytes. A place holding a palette whole is a whole row
// naming every palette matched there; otherwise one whose last three bytes
// match after a byte the first cannot be is a last-3 row. Rows inside a valid
// iNES header are left out. A game's table holds palette k, k + 1, ... at
// 4-byte steps: rows are grouped, in offset order, into the longest such
// chains, and a row of one repeated value is listed only inside a block of 2
// or more, since blank palettes stand everywhere. A palette with no row at
// all is looked for as three of its four bytes, listed last. The cap applies
// after ranking; rows that cannot rank above it are dropped as found.
PaletteHits findPalettes(std::span<const std::uint8_t> bytes, std::span<const PaletteQuery> palettes,
                         std::size_t cap = MaxListedHits);

// The line above a palette search's list: "No hits", "1 hit in 1 block",
// "N hits in M blocks", or past the cap "More than 100,000 hits in M blocks;
// the first 100,000 are listed".
QString paletteHitCountText(std::size_t listed, std::size_t blocks, bool more);
