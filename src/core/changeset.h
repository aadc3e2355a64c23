#pragma once

#include "rombuffer.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class RomDocument;

// Which bytes of the buffer differ from a baseline: the file as it was opened,
// or an original the user compares with. Bytes past the baseline's end count
// as changed; a buffer shorter than the baseline has a cut.
//
// Against the opened file only the blocks that have been written keep a copy
// of their opened bytes; every other block still holds them in the buffer, so
// a few edits in a large ROM cost a few blocks. The document reports each
// write to it, before and after.
class ChangeSet {
public:
    static constexpr std::int32_t BlockSize = 4096;

    explicit ChangeSet(const RomBuffer& bytes);
    ChangeSet(const ChangeSet&) = delete;
    ChangeSet& operator=(const ChangeSet&) = delete;
    ~ChangeSet();

    std::int64_t baselineLength() const { return baselineLength_; }
    // Whether the baseline is an original the user chose rather than the opened file.
    bool isCompared() const { return compared_; }
    // That original, whole; empty while the baseline is the opened file.
    std::span<const std::uint8_t> comparedOriginal() const;

    // The byte the baseline holds at offset; nothing past its end.
    std::optional<std::uint8_t> baselineByte(std::int64_t offset) const;
    // False outside the buffer.
    bool isChanged(std::int64_t offset) const;
    // The first changed offset after `after`, and the last one before `before`;
    // the offset given never counts itself.
    std::optional<std::int32_t> nextChange(std::int64_t after) const;
    std::optional<std::int32_t> previousChange(std::int64_t before) const;
    // Bit k: whether offset start + k is changed, for the cells of one page.
    std::bitset<PageSize> changedCells(std::int64_t start) const;
    // Changed bytes in the buffer; a cut's missing bytes are not among them.
    std::int64_t changedCount() const;
    bool hasCut() const { return bytes_.size() < baselineLength_; }

    // Memory it holds besides the buffer: the block index, the kept blocks and a compared original.
    std::size_t heldBytes() const;

private:
    friend class RomDocument;

    // The buffer as it is now becomes the baseline.
    void reset();
    void compareWith(ByteVector original);
    // Around every write that may change, add or drop the buffer's bytes in [first, end).
    void aboutToWrite(std::int32_t first, std::int32_t end);
    void written(std::int32_t first, std::int32_t end);

    struct KeptBlock {
        std::int32_t block;
        std::unique_ptr<std::uint8_t[]> bytes;  // the block's baseline bytes
    };

    std::int32_t blockCount() const { return static_cast<std::int32_t>(counts_.size()); }
    // Where the baseline's bytes of the block start.
    const std::uint8_t* baselineOf(std::int32_t block) const;
    const KeptBlock* keptBlock(std::int32_t block) const;
    // The end of the block's bytes in the baseline, and of those the buffer also holds.
    std::int64_t baselineEnd(std::int32_t block) const;
    std::int64_t commonEnd(std::int32_t block) const;
    std::uint16_t countChanged(std::int32_t block) const;

    const RomBuffer& bytes_;
    std::int64_t baselineLength_ = 0;
    bool compared_ = false;
    ByteVector original_;            // the compared original
    std::vector<KeptBlock> kept_;    // ascending by block; opened bytes of written blocks
    std::vector<std::uint16_t> counts_;  // per block of the baseline: its changed bytes
};
