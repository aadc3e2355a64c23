/*
 * Finds where the buffer departs from its baseline by keeping a count of changed bytes per block,
 * so that searches skip blocks with a count of zero and compare bytes only in the others. A write
 * is bracketed: aboutToWrite copies the blocks while the buffer still holds their opened bytes,
 * and written recounts them and drops the copies no longer needed. reset and compareWith swap the
 * baseline and rebuild the counts. The searches rely on those counts, so a write outside the
 * bracket would leave them stale.
 */
#include "changeset.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Eight bytes at a time: a block of 4 KiB with one change late in it is
// searched in a few hundred steps.
std::uint64_t word(const std::uint8_t* at)
{
    std::uint64_t w = 0;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// The byte, within the word, of the first (lowest-addressed) or last set bit of a word's XOR.
int firstByteOf(std::uint64_t bits)
{
    // The lowest address sits in the low bits on a little-endian machine: a XOR of 0x50000 has 16
    // trailing zeros, which gives byte 2. The word must not be zero, as that would give byte 8,
    // past its end; the callers test for it.
    return (std::endian::native == std::endian::little ? std::countr_zero(bits) : std::countl_zero(bits)) / 8;
}

int lastByteOf(std::uint64_t bits)
{
    return 7 - (std::endian::native == std::endian::little ? std::countl_zero(bits) : std::countr_zero(bits)) / 8;
}

// The first index below n at which a and b differ; n when none.
std::size_t firstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (const std::uint64_t bits = word(a + i) ^ word(b + i))
            return i + static_cast<std::size_t>(firstByteOf(bits));
    // The up to seven bytes left after the whole words: with n = 20 the words start at 0 and 8,
    // and bytes 16 to 19 are compared here.
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The last index below n at which a and b differ; n when none.
std::size_t lastDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t i = n;
    // Words are taken from the end down, so the odd bytes are left at the front: with n = 20 the
    // words start at 12 and 4, then bytes 3 to 0 follow singly.
    for (; i >= 8; i -= 8)
        if (const std::uint64_t bits = word(a + i - 8) ^ word(b + i - 8))
            return i - 8 + static_cast<std::size_t>(lastByteOf(bits));
    while (i > 0) {
        --i;
        if (a[i] != b[i])
            return i;
    }
    return n;
}

std::int32_t blocksFor(std::int64_t length)
{
    // Rounds up, so a partial last block counts: 4097 bytes make 2 blocks, 0 bytes make none.
    return static_cast<std::int32_t>((length + ChangeSet::BlockSize - 1) / ChangeSet::BlockSize);
}

std::int64_t blockStart(std::int32_t block)
{
    return static_cast<std::int64_t>(block) * ChangeSet::BlockSize;
}

}  // namespace

// Only a reference to the buffer is kept, so the buffer must outlive this object.
ChangeSet::ChangeSet(const RomBuffer& bytes) : bytes_(bytes)
{
    reset();
}

ChangeSet::~ChangeSet() = default;

std::span<const std::uint8_t> ChangeSet::comparedOriginal() const
{
    return {original_.data(), original_.size()};
}

std::optional<std::uint8_t> ChangeSet::baselineByte(std::int64_t offset) const
{
    if (offset < 0 || offset >= baselineLength_)
        return std::nullopt;
    const auto block = static_cast<std::int32_t>(offset / BlockSize);
    return baselineOf(block)[offset - blockStart(block)];
}

const ChangeSet::KeptBlock* ChangeSet::keptBlock(std::int32_t block) const
{
    // The binary search needs kept_ in ascending block order, which aboutToWrite restores after
    // adding. The pointer returned holds only until kept_ next changes.
    const auto it = std::lower_bound(kept_.begin(), kept_.end(), block,
                                     [](const KeptBlock& k, std::int32_t b) { return k.block < b; });
    return it != kept_.end() && it->block == block ? &*it : nullptr;
}

const std::uint8_t* ChangeSet::baselineOf(std::int32_t block) const
{
    if (compared_)
        return original_.data() + blockStart(block);
    if (const KeptBlock* kept = keptBlock(block))
        return kept->bytes.get();
    // Never written: the buffer still holds the opened bytes.
    return bytes_.data() + blockStart(block);
}

std::int64_t ChangeSet::baselineEnd(std::int32_t block) const
{
    return std::min(blockStart(block + 1), baselineLength_);
}

std::int64_t ChangeSet::commonEnd(std::int32_t block) const
{
    // This can lie before the block's own start when the buffer was cut earlier: with 5000 bytes
    // left, block 2 starts at 8192 but ends at 5000. countChanged tests for that before it forms a
    // length.
    return std::min<std::int64_t>(baselineEnd(block), bytes_.size());
}

std::uint16_t ChangeSet::countChanged(std::int32_t block) const
{
    // Without a copy the baseline is the buffer itself, so comparing them could find nothing.
    if (!compared_ && keptBlock(block) == nullptr)
        return 0;
    const std::int64_t begin = blockStart(block);
    const std::int64_t end = commonEnd(block);
    if (end <= begin)
        return 0;
    const auto n = static_cast<std::size_t>(end - begin);
    const std::uint8_t* now = bytes_.data() + begin;
    const std::uint8_t* base = baselineOf(block);
    if (std::memcmp(now, base, n) == 0)
        return 0;
    std::uint16_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count = static_cast<std::uint16_t>(count + (now[i] != base[i] ? 1 : 0));
    return count;
}

void ChangeSet::reset()
{
    compared_ = false;
    original_ = ByteVector();
    // Assigning a new vector gives up the old storage, where clear() would keep its capacity.
    kept_ = std::vector<KeptBlock>();
    baselineLength_ = bytes_.size();
    counts_ = std::vector<std::uint16_t>(static_cast<std::size_t>(blocksFor(baselineLength_)), 0);
}

void ChangeSet::compareWith(ByteVector original)
{
    kept_ = std::vector<KeptBlock>();
    original_ = std::move(original);
    compared_ = true;
    baselineLength_ = static_cast<std::int64_t>(original_.size());
    counts_ = std::vector<std::uint16_t>(static_cast<std::size_t>(blocksFor(baselineLength_)), 0);
    // Counting comes last because countChanged reads compared_, original_ and baselineLength_, and
    // blockCount() is the size of counts_.
    for (std::int32_t b = 0; b < blockCount(); ++b)
        counts_[static_cast<std::size_t>(b)] = countChanged(b);
}

// A patch does not say which of its blocks it changes: every block from its
// first change on is kept here, and those it leaves as they were are let go
// in written().
void ChangeSet::aboutToWrite(std::int32_t first, std::int32_t end)
{
    if (compared_)
        return;
    const std::int32_t firstBlock = std::max(first, 0) / BlockSize;
    // The end is rounded up to take in a block touched only in part: an end of 4097 covers blocks
    // 0 and 1. Bytes past the baseline need no copy, since they count as changed anyway.
    const std::int32_t lastBlock = std::min(blocksFor(std::min<std::int64_t>(end, baselineLength_)), blockCount());
    std::vector<KeptBlock> added;
    for (std::int32_t b = firstBlock; b < lastBlock; ++b) {
        // The first copy must stand: after an earlier write the buffer may no longer hold the
        // opened bytes.
        if (keptBlock(b) != nullptr)
            continue;
        // Unwritten blocks are whole in the buffer: a cut keeps a block before dropping any of it.
        const auto n = static_cast<std::size_t>(baselineEnd(b) - blockStart(b));
        KeptBlock kept{b, std::make_unique_for_overwrite<std::uint8_t[]>(n)};
        std::memcpy(kept.bytes.get(), bytes_.data() + blockStart(b), n);
        added.push_back(std::move(kept));
    }
    if (added.empty())
        return;
    // The old size marks where the second sorted run begins. Blocks 2 and 9 with 5 appended become
    // 2, 9, 5, and the merge makes them 2, 5, 9.
    const auto middle = static_cast<std::ptrdiff_t>(kept_.size());
    kept_.insert(kept_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    std::inplace_merge(kept_.begin(), kept_.begin() + middle, kept_.end(),
                       [](const KeptBlock& x, const KeptBlock& y) { return x.block < y.block; });
}

void ChangeSet::written(std::int32_t first, std::int32_t end)
{
    const std::int32_t firstBlock = std::max(first, 0) / BlockSize;
    const std::int32_t lastBlock = std::min(blocksFor(std::min<std::int64_t>(end, baselineLength_)), blockCount());
    for (std::int32_t b = firstBlock; b < lastBlock; ++b)
        counts_[static_cast<std::size_t>(b)] = countChanged(b);
    if (compared_)
        return;
    // A block that holds its opened bytes again, all of them, needs no copy.
    const auto restored = std::erase_if(kept_, [&](const KeptBlock& k) {
        // A count of zero is not enough, because bytes cut from the buffer are not counted. With a
        // baseline of 8192 cut to 6000, block 1 may count zero while its last 2192 opened bytes
        // exist only in the copy.
        return k.block >= firstBlock && k.block < lastBlock && counts_[static_cast<std::size_t>(k.block)] == 0 &&
               baselineEnd(k.block) <= bytes_.size();
    });
    if (restored > 0 && kept_.capacity() > 2 * kept_.size())
        kept_.shrink_to_fit();
}

bool ChangeSet::isChanged(std::int64_t offset) const
{
    if (!bytes_.contains(offset))
        return false;
    if (offset >= baselineLength_)
        return true;
    const auto block = static_cast<std::int32_t>(offset / BlockSize);
    if (counts_[static_cast<std::size_t>(block)] == 0)
        return false;
    return bytes_[static_cast<std::int32_t>(offset)] != baselineOf(block)[offset - blockStart(block)];
}

std::optional<std::int32_t> ChangeSet::nextChange(std::int64_t after) const
{
    const std::int64_t size = bytes_.size();
    // Leaving here also keeps after + 1 below from overflowing for a huge argument.
    if (after >= size - 1)
        return std::nullopt;
    const std::int64_t from = std::max<std::int64_t>(after + 1, 0);
    const std::int64_t common = std::min(size, baselineLength_);
    for (auto b = static_cast<std::int32_t>(from / BlockSize); from < common && blockStart(b) < common; ++b) {
        if (counts_[static_cast<std::size_t>(b)] == 0)
            continue;
        // The first block may be entered midway, and both pointers must move by the same distance:
        // after 5000 the search begins at 5001, which is 905 bytes into block 1. If the block's
        // changes all lie earlier, the loop goes on to the next.
        const std::int64_t begin = std::max(from, blockStart(b));
        const auto n = static_cast<std::size_t>(commonEnd(b) - begin);
        const std::size_t at =
            firstDifference(bytes_.data() + begin, baselineOf(b) + (begin - blockStart(b)), n);
        if (at < n)
            return static_cast<std::int32_t>(begin + static_cast<std::int64_t>(at));
    }
    // Nothing differs in the shared part, so the answer is the first byte past the baseline, or
    // from itself when that is already further on.
    if (size > baselineLength_)
        return static_cast<std::int32_t>(std::max(from, baselineLength_));
    return std::nullopt;
}

std::optional<std::int32_t> ChangeSet::previousChange(std::int64_t before) const
{
    if (before <= 0 || bytes_.empty())
        return std::nullopt;
    const std::int64_t last = std::min<std::int64_t>(before - 1, bytes_.size() - 1);
    if (last >= baselineLength_)
        return static_cast<std::int32_t>(last);
    for (auto b = static_cast<std::int32_t>(last / BlockSize); b >= 0; --b) {
        if (counts_[static_cast<std::size_t>(b)] == 0)
            continue;
        // Only the first block searched can be shortened by last: before 5000, block 1 is compared
        // over 904 bytes, and lower blocks over their full length.
        const auto n = static_cast<std::size_t>(std::min(last + 1, commonEnd(b)) - blockStart(b));
        const std::size_t at = lastDifference(bytes_.data() + blockStart(b), baselineOf(b), n);
        if (at < n)
            return static_cast<std::int32_t>(blockStart(b) + static_cast<std::int64_t>(at));
    }
    return std::nullopt;
}

std::bitset<PageSize> ChangeSet::changedCells(std::int64_t start) const
{
    std::bitset<PageSize> cells;
    const std::int64_t size = bytes_.size();
    if (start >= size)
        return cells;
    // A negative start leaves the cells before offset 0 clear; with a start of -16, offset 0 is
    // bit 16.
    std::int64_t o = std::max<std::int64_t>(start, 0);
    const std::int64_t end = std::min(start + PageSize, size);
    while (o < end) {
        if (o >= baselineLength_) {
            for (; o < end; ++o)
                cells.set(static_cast<std::size_t>(o - start));
            break;
        }
        const auto block = static_cast<std::int32_t>(o / BlockSize);
        // This is past o, which lies below both the baseline's end and the buffer's, so each round
        // moves forward.
        const std::int64_t stop = std::min(end, commonEnd(block));
        if (counts_[static_cast<std::size_t>(block)] != 0) {
            const std::uint8_t* base = baselineOf(block);
            for (std::int64_t k = o; k < stop; ++k)
                if (bytes_[static_cast<std::int32_t>(k)] != base[k - blockStart(block)])
                    cells.set(static_cast<std::size_t>(k - start));
        }
        o = stop;
    }
    return cells;
}

std::int64_t ChangeSet::changedCount() const
{
    // Added bytes belong to no baseline block and are counted here: 3 edits within a baseline of
    // 100 and a buffer of 110 give 13.
    std::int64_t count = std::max<std::int64_t>(bytes_.size() - baselineLength_, 0);
    for (const std::uint16_t n : counts_)
        count += n;
    return count;
}

std::size_t ChangeSet::heldBytes() const
{
    // Capacities rather than sizes, so spare room counts too. The kept bytes are separate
    // allocations and are added below, a short last block at its real length.
    std::size_t held = sizeof(*this) + original_.capacity() + counts_.capacity() * sizeof(std::uint16_t) +
                       kept_.capacity() * sizeof(KeptBlock);
    for (const KeptBlock& k : kept_)
        held += static_cast<std::size_t>(baselineEnd(k.block) - blockStart(k.block));
    return held;
}
