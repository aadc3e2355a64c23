#pragma once

// The scan the patch writers and RomChange::between share: where a modified
// buffer differs from its original, a few scattered changes found at about
// the speed of comparing the two.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Finds changed bytes: those that differ from the original, and every byte
// past the original's end.
class Difference {
public:
    Difference(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
        : a_(original.data()), b_(modified.data()), common_(std::min(original.size(), modified.size())),
          end_(modified.size())
    {
    }

    std::size_t end() const { return end_; }

    // The first changed byte at or after from; end() when there is none.
    std::size_t nextChanged(std::size_t from) const
    {
        if (from >= common_)
            return std::min(from, end_);
        // Whole blocks through memcmp, then words: a few scattered changes cost
        // little more than comparing the two buffers.
        constexpr std::size_t Block = 1024;
        std::size_t i = from;
        while (i + Block <= common_ && std::memcmp(a_ + i, b_ + i, Block) == 0)
            i += Block;
        while (i + 8 <= common_) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a_ + i, 8);
            std::memcpy(&y, b_ + i, 8);
            if (x != y) {
                const std::uint64_t bits = x ^ y;
                const int zeros = std::endian::native == std::endian::little ? std::countr_zero(bits)
                                                                            : std::countl_zero(bits);
                return i + static_cast<std::size_t>(zeros / 8);
            }
            i += 8;
        }
        while (i < common_ && a_[i] == b_[i])
            ++i;
        // Past the common length every byte of modified counts as changed.
        return i;
    }

    // The first unchanged byte at or after from; end() when the rest is changed.
    std::size_t nextUnchanged(std::size_t from) const
    {
        std::size_t i = from;
        while (i < common_ && a_[i] != b_[i])
            ++i;
        return i < common_ ? i : end_;
    }

private:
    const std::uint8_t* a_;
    const std::uint8_t* b_;
    std::size_t common_;
    std::size_t end_;
};
