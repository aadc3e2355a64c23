#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// What a patch changes in one buffer, whatever format it came in: enough to
// put it in place and to take it back. It keeps the old and the new bytes only
// where they differ, the bytes a cut drops or a growth adds, and both lengths;
// never a copy of the whole buffer.
class RomChange {
public:
    class Builder;

    // The change that turns old into now.
    [[nodiscard]] static RomChange between(std::span<const std::uint8_t> old, std::span<const std::uint8_t> now);

    std::size_t oldLength() const { return oldLength_; }
    std::size_t newLength() const { return newLength_; }
    bool empty() const { return stretches_.empty() && oldLength_ == newLength_; }

    // The first byte that differs; for a change that only cuts, the new last byte.
    std::size_t firstChangedOffset() const;
    // One past the last byte written: the longer length when the length changes.
    std::size_t changedEnd() const;

    // The caller sizes the bytes first: newLength() for writeNew, oldLength()
    // for writeOld. Every byte past the shorter length is written, so storage
    // that grows need not be cleared.
    void writeNew(std::span<std::uint8_t> bytes) const;
    void writeOld(std::span<std::uint8_t> bytes) const;

    // What the change keeps, old and new bytes together.
    std::size_t heldBytes() const { return old_.size() + new_.size(); }

private:
    // Writes the stretches from held, then the bytes held past the other length, from on.
    void write(std::span<std::uint8_t> bytes, const std::vector<std::uint8_t>& held, std::size_t from) const;
    struct Stretch {
        std::size_t offset;
        std::size_t length;
    };
    std::size_t oldLength_ = 0;
    std::size_t newLength_ = 0;
    std::vector<Stretch> stretches_;  // ascending, within both lengths
    std::vector<std::uint8_t> old_;   // each stretch's old bytes, then those past newLength
    std::vector<std::uint8_t> new_;   // each stretch's new bytes, then those past oldLength
};

// How a patch reader makes its change: the new bytes of the stretches it
// writes, in ascending order and not overlapping. Every other byte keeps its
// old value, and a byte grown past the old end that nothing writes is 0.
class RomChange::Builder {
public:
    // old must outlive the builder.
    Builder(std::span<const std::uint8_t> old, std::size_t newLength);

    // One stretch, kept whole between its first and last byte that differs.
    void write(std::size_t offset, std::span<const std::uint8_t> bytes);

    [[nodiscard]] RomChange finish();

private:
    std::span<const std::uint8_t> old_;
    RomChange change_;
    std::vector<std::uint8_t> grown_;  // the bytes past the old end
};

// Why a patch, of any format, whose result would be newLength bytes is refused
// when at most maxLength can be opened.
[[nodiscard]] QString resultTooLargeReason(std::size_t newLength, std::size_t maxLength);
