#include "palettesearch.h"

#include "ines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace {

enum class RowKind : std::uint8_t { Whole, Last3, Near };

// A row kept compact: millions of them may be found before the cap is known to be reached.
struct Row {
    std::int32_t offset;
    std::uint8_t names;  // bit k: palette k
    RowKind kind;
};

// Block classes by rank: size 8 with 0 last-3 rows first, size 1 with 1 last last.
constexpr int ClassCount = [] {
    int count = 0;
    for (std::size_t size = 1; size <= MaxPalettes; ++size)
        count += static_cast<int>(size) + 1;
    return count;
}();

constexpr std::array<std::array<int, MaxPalettes + 1>, MaxPalettes + 1> ClassRanks = [] {
    std::array<std::array<int, MaxPalettes + 1>, MaxPalettes + 1> ranks{};
    int rank = 0;
    for (std::size_t size = MaxPalettes; size >= 1; --size)
        for (std::size_t last3 = 0; last3 <= size; ++last3)
            ranks[size][last3] = rank++;
    return ranks;
}();

class Scanner {
public:
    Scanner(std::span<const std::uint8_t> bytes, std::span<const PaletteQuery> palettes)
        : bytes_(bytes.data()),
          size_(static_cast<std::int64_t>(bytes.size())),
          start_(parseInesHeader(bytes).headerLength())
    {
        for (std::size_t k = 0; k < palettes.size(); ++k)
            for (std::size_t j = 0; j < PaletteSize; ++j)
                for (int v = 0; v < 256; ++v)
                    if (palettes[k].bytes[j].contains(static_cast<std::uint8_t>(v)))
                        in_[j][static_cast<std::size_t>(v)] |= static_cast<std::uint8_t>(1u << k);
    }

    std::int64_t start() const { return start_; }
    std::int64_t size() const { return size_; }
    const std::uint8_t* bytes() const { return bytes_; }
    // Bit k of entry v: byte j of palette k may be v.
    const std::uint8_t* table(std::size_t j) const { return in_[j].data(); }

    // The palettes standing whole at offset.
    std::uint8_t whole(std::int64_t s) const
    {
        if (s < start_ || s + 4 > size_)
            return 0;
        const std::uint8_t* b = bytes_ + s;
        return in_[0][b[0]] & in_[1][b[1]] & in_[2][b[2]] & in_[3][b[3]];
    }

    // The palettes whose last three bytes stand at offset after a byte their first cannot be.
    std::uint8_t last3(std::int64_t s) const
    {
        if (s < start_ || s + 3 > size_)
            return 0;
        const std::uint8_t* b = bytes_ + s;
        std::uint8_t names = in_[1][b[0]] & in_[2][b[1]] & in_[3][b[2]];
        if (names != 0 && s > 0)
            names &= static_cast<std::uint8_t>(~in_[0][b[-1]]);
        return names;
    }

    // The palettes of missing standing at offset with exactly three of their
    // four bytes, the three not one repeated value.
    std::uint8_t nearAt(std::int64_t s, std::uint8_t missing) const
    {
        if (s < start_ || s + 4 > size_)
            return 0;
        const std::uint8_t* b = bytes_ + s;
        const std::uint8_t m0 = in_[0][b[0]] & missing;
        const std::uint8_t m1 = in_[1][b[1]] & missing;
        const std::uint8_t m2 = in_[2][b[2]] & missing;
        const std::uint8_t m3 = in_[3][b[3]] & missing;
        if (((m0 & m1 & (m2 | m3)) | (m2 & m3 & (m0 | m1))) == 0)
            return 0;
        // Byte d is the one that differs.
        const std::uint8_t differs[4] = {static_cast<std::uint8_t>(~m0 & m1 & m2 & m3),
                                         static_cast<std::uint8_t>(m0 & ~m1 & m2 & m3),
                                         static_cast<std::uint8_t>(m0 & m1 & ~m2 & m3),
                                         static_cast<std::uint8_t>(m0 & m1 & m2 & ~m3)};
        std::uint8_t names = 0;
        for (int d = 0; d < 4; ++d) {
            if (differs[d] == 0)
                continue;
            std::uint8_t others[3];
            for (int j = 0, o = 0; j < 4; ++j)
                if (j != d)
                    others[o++] = b[j];
            if (others[0] != others[1] || others[1] != others[2])
                names |= differs[d];
        }
        return names;
    }

    bool repeatedValue(const Row& row) const
    {
        const std::uint8_t* b = bytes_ + row.offset;
        const int length = row.kind == RowKind::Last3 ? 3 : 4;
        return std::all_of(b + 1, b + length, [&](std::uint8_t v) { return v == b[0]; });
    }

private:
    const std::uint8_t* bytes_;
    std::int64_t size_;
    std::int64_t start_;
    std::array<std::array<std::uint8_t, 256>, PaletteSize> in_{};
};

// The whole and last-3 masks of a stretch of offsets and of the offsets a
// chain can reach past it, worked out in one tight pass a stretch. On the way
// it notes where a palette not named yet stands as three of its four bytes,
// so that a palette found nowhere needs no second scan; past a cap of such
// places it notes no more.
class MaskWindow {
public:
    static constexpr std::int64_t Stretch = 4096;
    // From s the furthest offset looked at is a last-3 row seven steps on, s + 29.
    static constexpr std::int64_t Reach = 32;

    MaskWindow(const Scanner& scan, std::size_t nearCap) : scan_(scan), nearCap_(nearCap) {}

    // Works out the masks of [base, base + Stretch + Reach); named: the palettes named so far.
    void moveTo(std::int64_t base, std::uint8_t named)
    {
        base_ = base;
        const std::int64_t last = base + Stretch + Reach;
        // Where every lookup is inside the buffer and past the header.
        const std::int64_t fastFrom = std::max<std::int64_t>(scan_.start(), 1);
        const std::int64_t fastTo = std::min(last, scan_.size() - 3);
        const std::uint8_t* const b = scan_.bytes();
        const std::uint8_t* const in0 = scan_.table(0);
        const std::uint8_t* const in1 = scan_.table(1);
        const std::uint8_t* const in2 = scan_.table(2);
        const std::uint8_t* const in3 = scan_.table(3);
        std::int64_t p = base;
        for (; p < last && p < fastFrom; ++p)
            slow(p, named);
        if (p < fastTo)
            last3_[static_cast<std::size_t>(p - base)] = scan_.last3(p);
        // One offset's four lookups give its whole mask and the next one's last-3 mask.
        for (; p < fastTo; ++p) {
            const std::uint8_t m0 = in0[b[p]];
            const std::uint8_t m1 = in1[b[p + 1]];
            const std::uint8_t m2 = in2[b[p + 2]];
            const std::uint8_t m3 = in3[b[p + 3]];
            const auto rest = static_cast<std::uint8_t>(m1 & m2 & m3);
            const auto whole = static_cast<std::uint8_t>(m0 & rest);
            const auto i = static_cast<std::size_t>(p - base);
            whole_[i] = whole;
            last3_[i + 1] = static_cast<std::uint8_t>(rest & ~m0);
            const auto three = static_cast<std::uint8_t>(((m0 & m1 & (m2 | m3)) | (m2 & m3 & (m0 | m1))) & ~whole);
            if ((three & ~named) != 0)
                noteNear(p);
        }
        for (; p < last; ++p)
            slow(p, named);
        // Most offsets of a real image hold no row: the scan visits only those that do.
        std::size_t rows = 0;
        for (std::size_t i = 0; i < Stretch; i += 8) {
            std::uint64_t whole8 = 0;
            std::uint64_t last8 = 0;
            std::memcpy(&whole8, whole_.data() + i, 8);
            std::memcpy(&last8, last3_.data() + i, 8);
            if ((whole8 | last8) == 0)
                continue;
            for (std::size_t j = i; j < i + 8; ++j)
                if ((whole_[j] | last3_[j]) != 0)
                    rows_[rows++] = static_cast<std::uint16_t>(j);
        }
        rowCount_ = rows;
    }

    // The offsets of the stretch that hold a row, from its base, ascending.
    std::span<const std::uint16_t> rows() const { return std::span<const std::uint16_t>(rows_.data(), rowCount_); }

    std::uint8_t namesAt(std::int64_t s) const
    {
        const auto i = static_cast<std::size_t>(s - base_);
        return whole_[i] != 0 ? whole_[i] : last3_[i];
    }

    // The row at offset, whole wherever a palette stands whole; one of no names where there is none.
    Row rowAt(std::int64_t s) const
    {
        const auto i = static_cast<std::size_t>(s - base_);
        if (whole_[i] != 0)
            return Row{static_cast<std::int32_t>(s), whole_[i], RowKind::Whole};
        return Row{static_cast<std::int32_t>(s), last3_[i], RowKind::Last3};
    }

    // The offset of the row whose palette k starts at place: a whole row
    // there, or a last-3 row one byte on; -1 for none.
    std::int64_t offsetOfPaletteAt(std::int64_t place, int k) const
    {
        const auto bit = static_cast<std::uint8_t>(1u << k);
        const auto i = static_cast<std::size_t>(place - base_);
        if ((whole_[i] & bit) != 0)
            return place;
        return whole_[i + 1] == 0 && (last3_[i + 1] & bit) != 0 ? place + 1 : -1;
    }

    // The palettes whose row starts at place (a whole row there, a last-3 row
    // one byte on) and is not taken.
    std::uint8_t untakenAt(std::int64_t place, std::uint64_t taken) const
    {
        const auto i = static_cast<std::size_t>(place - base_);
        std::uint8_t names = 0;
        if (((taken >> (place & 63)) & 1) == 0)
            names = whole_[i];
        if (whole_[i + 1] == 0 && ((taken >> ((place + 1) & 63)) & 1) == 0)
            names |= last3_[i + 1];
        return names;
    }

    // Every place of three of four of a palette never named, unless past the cap.
    std::optional<std::span<const std::int32_t>> nearPlaces() const
    {
        return nearOverflow_ ? std::nullopt : std::optional(std::span<const std::int32_t>(nearPlaces_));
    }

private:
    void slow(std::int64_t p, std::uint8_t named)
    {
        const auto i = static_cast<std::size_t>(p - base_);
        whole_[i] = scan_.whole(p);
        last3_[i] = scan_.last3(p);
        if (scan_.nearAt(p, static_cast<std::uint8_t>(~named)) != 0)
            noteNear(p);
    }

    void noteNear(std::int64_t p)
    {
        // Stretches overlap by Reach: a place is noted once.
        if (!nearPlaces_.empty() && p <= nearPlaces_.back())
            return;
        if (nearPlaces_.size() < nearCap_)
            nearPlaces_.push_back(static_cast<std::int32_t>(p));
        else
            nearOverflow_ = true;
    }

    const Scanner& scan_;
    std::size_t nearCap_;
    std::vector<std::int32_t> nearPlaces_;
    bool nearOverflow_ = false;
    std::int64_t base_ = 0;
    std::array<std::uint8_t, Stretch + Reach + 1> whole_{};
    std::array<std::uint8_t, Stretch + Reach + 1> last3_{};  // one past: the fast loop writes ahead
    std::array<std::uint16_t, Stretch> rows_{};
    std::size_t rowCount_ = 0;
};

// The blocks found so far, by class, each class's blocks in offset order.
// Blocks that cannot rank within the cap are dropped as they come, so a
// buffer of millions of rows keeps about the cap's worth.
class BlockStore {
public:
    explicit BlockStore(std::size_t cap) : cap_(cap) { updateFullRank(); }

    bool dropped() const { return dropped_; }

    void add(std::span<const Row> rows, int last3)
    {
        const int rank = ClassRanks[rows.size()][static_cast<std::size_t>(last3)];
        if (rank >= fullRank_) {
            dropped_ = true;
            return;
        }
        classes_[static_cast<std::size_t>(rank)].insert(classes_[static_cast<std::size_t>(rank)].end(), rows.begin(),
                                                        rows.end());
        updateFullRank();
    }

    // Each class's rows, best class first, with the size of its blocks.
    template <typename F>
    void forEachClass(F f) const
    {
        for (std::size_t size = MaxPalettes; size >= 1; --size)
            for (std::size_t last3 = 0; last3 <= size; ++last3)
                f(classes_[static_cast<std::size_t>(ClassRanks[size][last3])], size);
    }

private:
    // The first rank whose rows, with those of every better rank, fill the
    // cap: a block of it or of a later rank would be listed past the cap.
    void updateFullRank()
    {
        std::size_t rows = 0;
        int full = ClassCount;
        for (int rank = 0; rank < ClassCount; ++rank) {
            rows += classes_[static_cast<std::size_t>(rank)].size();
            if (rows >= cap_) {
                full = rank;
                break;
            }
        }
        for (int rank = full + 1; rank < fullRank_ && rank < ClassCount; ++rank) {
            std::vector<Row>& rowsOf = classes_[static_cast<std::size_t>(rank)];
            dropped_ = dropped_ || !rowsOf.empty();
            std::vector<Row>().swap(rowsOf);
        }
        fullRank_ = full;
    }

    std::size_t cap_;
    std::array<std::vector<Row>, ClassCount> classes_;
    int fullRank_ = ClassCount;
    bool dropped_ = false;
};

class NameCache {
public:
    const QString& name(const Row& row)
    {
        QString& name = names_[static_cast<std::size_t>(row.kind)][row.names];
        if (name.isNull()) {
            QStringList parts;
            for (int k = 0; k < static_cast<int>(MaxPalettes); ++k)
                if ((row.names >> k) & 1)
                    parts << paletteName(k);
            name = parts.join(QStringLiteral(", "));
            if (row.kind == RowKind::Last3)
                name += QStringLiteral(" (last 3)");
            else if (row.kind == RowKind::Near)
                name += QStringLiteral(" (3 of 4)");
        }
        return name;
    }

private:
    std::array<std::array<QString, 256>, 3> names_;
};

// The block the row at s starts: the palette among its names that starts the
// longest chain, the lowest on a tie. Kept out of the scan's loop, which most
// rows pass through as taken or blank.
[[gnu::noinline]] void startBlock(const Scanner& scan, const MaskWindow& masks, std::int64_t s, std::uint64_t& taken,
                                  BlockStore& store)
{
    const Row row = masks.rowAt(s);
    const std::int64_t place = row.kind == RowKind::Whole ? s : s - 1;
    // Bit k of reach: a chain from palette k goes on at least this far. Each
    // step keeps the k whose palette k + step starts an untaken row there.
    std::uint8_t reach = row.names;
    int length = 1;
    for (; length < static_cast<int>(MaxPalettes); ++length) {
        const std::uint8_t next = static_cast<std::uint8_t>(masks.untakenAt(place + std::int64_t{4} * length, taken) >> length);
        if ((reach & next) == 0)
            break;
        reach &= next;
    }
    if (length == 1 && scan.repeatedValue(row))
        return;
    const int first = std::countr_zero(reach);
    std::array<Row, MaxPalettes> block;
    block[0] = row;
    int last3 = row.kind == RowKind::Last3 ? 1 : 0;
    for (int i = 1; i < length; ++i) {
        const std::int64_t next = masks.offsetOfPaletteAt(place + std::int64_t{4} * i, first + i);
        block[static_cast<std::size_t>(i)] = masks.rowAt(next);
        last3 += block[static_cast<std::size_t>(i)].kind == RowKind::Last3 ? 1 : 0;
        taken |= std::uint64_t{1} << (next & 63);
    }
    store.add(std::span<const Row>(block.data(), static_cast<std::size_t>(length)), last3);
}

}  // namespace

PaletteQuery PaletteQuery::of(std::span<const std::uint8_t> palette)
{
    PaletteQuery query;
    for (std::size_t j = 0; j < PaletteSize && j < palette.size(); ++j)
        query.bytes[j] = ByteSet::of(palette[j]);
    return query;
}

PaletteHits findPalettes(std::span<const std::uint8_t> bytes, std::span<const PaletteQuery> palettes, std::size_t cap)
{
    PaletteHits result;
    palettes = palettes.first(std::min(palettes.size(), MaxPalettes));
    const int count = static_cast<int>(palettes.size());
    result.palettes = count;
    const Scanner scan(bytes, palettes);
    BlockStore store(cap);

    // Rows already taken into a block, by offset modulo 64: a chain reaches
    // at most 7 steps of 4 bytes, and a byte, past the row that starts it.
    std::uint64_t taken = 0;
    std::uint8_t named = 0;
    // The window lives on the heap: it is too large for a comfortable stack frame.
    const auto window = std::make_unique<MaskWindow>(scan, cap);
    MaskWindow& masks = *window;
    for (std::int64_t base = scan.start(); base < scan.size(); base += MaskWindow::Stretch) {
        masks.moveTo(base, named);
        for (const std::uint16_t at : masks.rows()) {
            // Only rows are ever taken, and every row is visited: its bit is cleared before it comes round again.
            const std::int64_t s = base + at;
            const std::uint64_t bit = std::uint64_t{1} << (s & 63);
            const bool wasTaken = (taken & bit) != 0;
            taken &= ~bit;
            named |= masks.namesAt(s);
            if (!wasTaken)
                startBlock(scan, masks, s, taken, store);
        }
    }

    NameCache names;
    bool more = store.dropped();
    store.forEachClass([&](const std::vector<Row>& rows, std::size_t size) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (result.hits.size() == cap) {
                more = true;
                return;
            }
            if (i % size == 0)
                ++result.blocks;
            const Row& row = rows[i];
            result.hits.push_back({row.offset, row.kind == RowKind::Last3 ? 3 : 4, names.name(row),
                                   static_cast<std::int32_t>(size)});
        }
    });

    // Only for palettes found nowhere else: three of four bytes hit far more often.
    const auto missing = static_cast<std::uint8_t>(((1u << count) - 1) & ~named);
    const auto addNear = [&](std::int64_t s) {
        const std::uint8_t near = scan.nearAt(s, missing);
        if (near == 0)
            return true;
        if (result.hits.size() == cap) {
            more = true;
            return false;
        }
        ++result.blocks;
        const auto offset = static_cast<std::int32_t>(s);
        result.hits.push_back({offset, 4, names.name({offset, near, RowKind::Near}), 1});
        return true;
    };
    if (missing != 0) {
        if (const std::optional<std::span<const std::int32_t>> places = masks.nearPlaces()) {
            for (const std::int32_t s : *places)
                if (!addNear(s))
                    break;
        } else {
            for (std::int64_t s = scan.start(); s < scan.size() && addNear(s); ++s) {
            }
        }
    }
    result.more = more;
    return result;
}

QString paletteHitCountText(std::size_t listed, std::size_t blocks, bool more)
{
    const QString inBlocks =
        blocks == 1 ? QStringLiteral(" in 1 block") : QStringLiteral(" in %1 blocks").arg(blocks);
    if (more)
        return QStringLiteral("More than 100,000 hits") + inBlocks + QStringLiteral("; the first 100,000 are listed");
    if (listed == 0)
        return QStringLiteral("No hits");
    if (listed == 1)
        return QStringLiteral("1 hit") + inBlocks;
    return QStringLiteral("%1 hits").arg(listed) + inBlocks;
}

QString paletteName(int k)
{
    return k < 4 ? QStringLiteral("BG %1").arg(k) : QStringLiteral("SPR %1").arg(k - 4);
}
