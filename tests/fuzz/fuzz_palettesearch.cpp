// Any palettes of value sets over any bytes, with any cap: the ranked search
// lists exactly what a plain one written from the rules lists (rows, names,
// blocks, their order, three of four, the cap), and any text either is a
// palette of 16 or 32 bytes or is refused.
#include "ines.h"
#include "palettedump.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;

    // Gives 0 once the input has run out, so a short input still yields complete settings. What is
    // left after the last call is the bytes to search.
    std::uint8_t take()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The rules, one offset at a time and nothing kept in step.
struct Plain {
    // Both are references, so the caller's vectors must outlive this object.
    const std::vector<std::uint8_t>& b;
    const std::vector<PaletteQuery>& p;
    std::int64_t start;

    std::int64_t size() const { return static_cast<std::int64_t>(b.size()); }
    // Does not check its offset: whole and last3 test their bounds before they call it.
    bool has(std::size_t k, std::size_t j, std::int64_t at) const
    {
        return p[k].bytes[j].contains(b[static_cast<std::size_t>(at)]);
    }
    // Bit k is set when all four sets of palette k match from s on. Offsets before start or with
    // fewer than four bytes left give 0, so callers may ask about places past the end.
    unsigned whole(std::int64_t s) const
    {
        unsigned names = 0;
        if (s < start || s + 4 > size())
            return 0;
        for (std::size_t k = 0; k < p.size(); ++k)
            if (has(k, 0, s) && has(k, 1, s + 1) && has(k, 2, s + 2) && has(k, 3, s + 3))
                names |= 1u << k;
        return names;
    }
    // Here s is the offset of a palette's second value. Bit k is set when values two to four match
    // but the byte before s does not fit the first set; at offset 0 there is no such byte to ask.
    unsigned last3(std::int64_t s) const
    {
        unsigned names = 0;
        if (s < start || s + 3 > size())
            return 0;
        for (std::size_t k = 0; k < p.size(); ++k)
            if (has(k, 1, s) && has(k, 2, s + 1) && has(k, 3, s + 2) && !(s > 0 && has(k, 0, s - 1)))
                names |= 1u << k;
        return names;
    }
    // The offset of the row naming palette k whose palette starts at place, or -1.
    std::int64_t rowOf(std::int64_t place, std::size_t k) const
    {
        // A whole match wins. Otherwise the row sits one byte further on, and only if no palette
        // matches whole there, since that offset would then be listed as a whole row.
        if ((whole(place) >> k) & 1)
            return place;
        if (whole(place + 1) == 0 && ((last3(place + 1) >> k) & 1))
            return place + 1;
        return -1;
    }
};

// Bits 0 to 3 are BG and bits 4 to 7 are SPR, so 0x21 (bits 0 and 5) gives "BG 0, SPR 1" and then
// the suffix.
QString nameOf(unsigned names, const char* suffix)
{
    QStringList parts;
    for (int k = 0; k < 8; ++k)
        if ((names >> k) & 1)
            parts << (k < 4 ? QStringLiteral("BG %1").arg(k) : QStringLiteral("SPR %1").arg(k - 4));
    return parts.join(QStringLiteral(", ")) + QLatin1String(suffix);
}

PaletteHits plainSearch(const std::vector<std::uint8_t>& bytes, const std::vector<PaletteQuery>& palettes,
                        std::size_t cap)
{
    const Plain plain{bytes, palettes, parseInesHeader(bytes).headerLength()};
    struct Block {
        std::vector<PaletteHit> rows;
        int last3 = 0;
    };
    std::vector<Block> blocks;
    // Marks offsets whose row already belongs to a block, so that the scan does not begin a second
    // block there.
    std::vector<bool> taken(bytes.size() + 1, false);
    unsigned named = 0;
    for (std::int64_t s = plain.start; s < plain.size(); ++s) {
        const unsigned w = plain.whole(s);
        const unsigned names = w != 0 ? w : plain.last3(s);
        if (names == 0)
            continue;
        // Noted before either skip below, so a palette seen only in a row that is then dropped
        // still counts as found and gets no three of four search.
        named |= names;
        if (taken[static_cast<std::size_t>(s)])
            continue;
        // Where the palette itself would start: one byte before the row when only its last three
        // values match.
        const std::int64_t place = w != 0 ? s : s - 1;
        std::size_t bestLength = 0;
        std::size_t bestK = 0;
        // Tries each palette named here as the first of a block and keeps the longest run; on a
        // tie the lowest number stays.
        for (std::size_t k = 0; k < palettes.size(); ++k) {
            if (((names >> k) & 1) == 0)
                continue;
            std::size_t length = 1;
            while (k + length < palettes.size()) {
                // The following palettes must lie four bytes apart. With palette 2 at 0x100,
                // palette 3 needs a row at 0x104, or at 0x105 if only its last three match.
                const std::int64_t next = plain.rowOf(place + 4 * static_cast<std::int64_t>(length), k + length);
                if (next < 0 || taken[static_cast<std::size_t>(next)])
                    break;
                ++length;
            }
            if (length > bestLength) {
                bestLength = length;
                bestK = k;
            }
        }
        const std::int32_t rowLength = w != 0 ? 4 : 3;
        const auto first = static_cast<std::size_t>(s);
        // A lone row of equal bytes, such as 0F 0F 0F 0F, is left out. The same row inside a
        // longer block is kept.
        if (bestLength == 1 && std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                           bytes.begin() + static_cast<std::ptrdiff_t>(first) + rowLength,
                                           [&](std::uint8_t v) { return v == bytes[first]; }))
            continue;
        Block block;
        for (std::size_t i = 0; i < bestLength; ++i) {
            const std::int64_t at = i == 0 ? s : plain.rowOf(place + 4 * static_cast<std::int64_t>(i), bestK + i);
            taken[static_cast<std::size_t>(at)] = true;
            // Asked again for each row, because a row names every palette that matches there, not
            // just the one that continued the block.
            const unsigned atWhole = plain.whole(at);
            const bool isLast3 = atWhole == 0;
            block.last3 += isLast3 ? 1 : 0;
            block.rows.push_back({static_cast<std::int32_t>(at), isLast3 ? 3 : 4,
                                  nameOf(isLast3 ? plain.last3(at) : atWhole, isLast3 ? " (last 3)" : ""),
                                  static_cast<std::int32_t>(bestLength)});
        }
        blocks.push_back(std::move(block));
    }
    // Longer blocks come first, then those with fewer last-three rows; the stable sort leaves
    // equals in file order. The three of four rows are added after it and so stay at the end.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        if (a.rows.size() != b.rows.size())
            return a.rows.size() > b.rows.size();
        return a.last3 < b.last3;
    });
    // Palettes with no row so far: with three palettes and 0 and 2 named, 0b111 & ~0b101 leaves
    // 0b010.
    const unsigned missing = ((1u << palettes.size()) - 1) & ~named;
    for (std::int64_t s = plain.start; missing != 0 && s + 4 <= plain.size(); ++s) {
        unsigned near = 0;
        for (std::size_t k = 0; k < palettes.size(); ++k) {
            if (((missing >> k) & 1) == 0)
                continue;
            std::vector<std::uint8_t> matched;
            for (std::size_t j = 0; j < 4; ++j)
                if (plain.has(k, j, s + static_cast<std::int64_t>(j)))
                    matched.push_back(bytes[static_cast<std::size_t>(s) + j]);
            // Exactly three values fit, in any positions, and they must not all be equal.
            if (matched.size() == 3 && !(matched[0] == matched[1] && matched[1] == matched[2]))
                near |= 1u << k;
        }
        if (near != 0)
            blocks.push_back({{{static_cast<std::int32_t>(s), 4, nameOf(near, " (3 of 4)"), 1}}, 0});
    }

    PaletteHits result;
    result.palettes = static_cast<std::int32_t>(palettes.size());
    for (const Block& block : blocks) {
        for (std::size_t i = 0; i < block.rows.size(); ++i) {
            // Tested before a row is added, so more is set only if a row is really left over:
            // exactly cap rows leave it false.
            if (result.hits.size() == cap) {
                result.more = true;
                return result;
            }
            // Counted with its first row, so a block that the cap cuts short still counts.
            result.blocks += i == 0 ? 1 : 0;
            result.hits.push_back(block.rows[i]);
        }
    }
    return result;
}

}  // namespace

// Layout: flags, the palette count, four value sets a palette (a count of
// values, then the values), a cap, then the bytes searched. Flag bit 0 folds
// every value to 0-3 so that hits are common; bit 1 starts the bytes with a
// valid iNES header; bit 2 repeats them past 10,000 bytes. The whole input is also read as a pasted palette.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<std::vector<std::uint8_t>> pasted =
        parsePastedPalette(QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    check(!pasted || pasted->size() == 16 || pasted->size() == 32);

    Input in{data, size};
    const std::uint8_t flags = in.take();
    // Applied to the sets and to the searched bytes alike, or the two would seldom meet.
    const auto fold = [flags](std::uint8_t b) { return (flags & 1) != 0 ? static_cast<std::uint8_t>(b & 3) : b; };
    const std::size_t count = 1 + in.take() % MaxPalettes;
    std::vector<PaletteQuery> palettes(count);
    // Each set takes one to three values, perhaps the same one twice, so none is empty.
    for (PaletteQuery& palette : palettes)
        for (ByteSet& set : palette.bytes)
            for (int values = 1 + in.take() % 3; values > 0; --values)
                set.insert(fold(in.take()));
    const std::size_t cap = in.take() % 40;
    std::vector<std::uint8_t> bytes(in.data, in.data + in.size);
    std::transform(bytes.begin(), bytes.end(), bytes.begin(), fold);
    // The search works a stretch of 4096 offsets at a time: long inputs cross its seams.
    if ((flags & 4) != 0 && !bytes.empty()) {
        // Repeated from a copy, because a vector may not insert a range of its own elements into
        // itself.
        const std::vector<std::uint8_t> once = bytes;
        while (bytes.size() < 10000)
            bytes.insert(bytes.end(), once.begin(), once.end());
    }
    // Put in after the folding, which would otherwise change the "NES" bytes.
    if ((flags & 2) != 0) {
        const std::uint8_t header[16] = {'N', 'E', 'S', 0x1A};
        bytes.insert(bytes.begin(), header, header + 16);
    }

    const PaletteHits found = findPalettes(bytes, palettes, cap);
    const PaletteHits plain = plainSearch(bytes, palettes, cap);
    check(found.hits == plain.hits);
    check(found.blocks == plain.blocks);
    check(found.more == plain.more);
    check(found.palettes == plain.palettes);
    return 0;
}
