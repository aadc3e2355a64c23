#include "palettedump.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::size_t PaletteSize = 4;

struct PaletteRow {
    std::int32_t offset;
    std::size_t palette;  // index in the dump, which orders hits at one offset
    bool whole;
};

BytePattern palettePattern(std::span<const std::uint8_t> palette)
{
    std::array<PatternItem, PaletteSize> items{};
    for (std::size_t k = 0; k < palette.size(); ++k)
        items[k] = palette[k];
    return *BytePattern::fromItems(std::span<const PatternItem>(items.data(), palette.size()));
}

// The rows one palette gives, in offset order, the first cap + 1 at most: no
// more can be among the first cap + 1 of all palettes together.
std::vector<PaletteRow> paletteRows(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> palette,
                                    std::size_t index, std::size_t cap)
{
    const BytePattern whole = palettePattern(palette);
    const BytePattern last3 = palettePattern(palette.subspan(1));
    const std::vector<std::int32_t> wholeHits = findAll(bytes, whole, cap + 1).offsets;
    std::vector<std::int32_t> last3Hits;
    for (auto hit = findNext(bytes, last3, 0); hit && last3Hits.size() <= cap; hit = findNext(bytes, last3, *hit + 1))
        if (!whole.matchesAt(bytes, *hit - 1) && !whole.matchesAt(bytes, *hit))
            last3Hits.push_back(*hit);

    std::vector<PaletteRow> rows;
    rows.reserve(wholeHits.size() + last3Hits.size());
    auto w = wholeHits.begin();
    auto l = last3Hits.begin();
    while (rows.size() <= cap && (w != wholeHits.end() || l != last3Hits.end())) {
        if (l == last3Hits.end() || (w != wholeHits.end() && *w < *l))
            rows.push_back({*w++, index, true});
        else
            rows.push_back({*l++, index, false});
    }
    return rows;
}

}  // namespace

PaletteDumpHits findPaletteDump(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> dump,
                                std::size_t cap)
{
    PaletteDumpHits result;
    if (dump.size() != PaletteDumpSize && dump.size() != BackgroundDumpSize) {
        result.refused = true;
        return result;
    }
    const std::size_t palettes = dump.size() / PaletteSize;
    // Built once: every row of a palette shares its name.
    std::array<QString, PaletteDumpSize / PaletteSize> names;
    std::array<QString, PaletteDumpSize / PaletteSize> last3Names;
    std::vector<std::vector<PaletteRow>> perPalette;
    for (std::size_t k = 0; k < palettes; ++k) {
        names[k] = k < 4 ? QStringLiteral("BG %1").arg(k) : QStringLiteral("SPR %1").arg(k - 4);
        last3Names[k] = names[k] + QStringLiteral(" (last 3)");
        const auto palette = dump.subspan(k * PaletteSize, PaletteSize);
        bool repeated = false;
        for (std::size_t j = 0; j < k && !repeated; ++j)
            repeated = std::ranges::equal(palette, dump.subspan(j * PaletteSize, PaletteSize));
        if (!repeated)
            perPalette.push_back(paletteRows(bytes, palette, k, cap));
    }

    // Merges the palettes' rows by offset, then palette order.
    std::vector<std::size_t> next(perPalette.size(), 0);
    while (true) {
        const PaletteRow* first = nullptr;
        std::size_t from = 0;
        for (std::size_t p = 0; p < perPalette.size(); ++p) {
            if (next[p] == perPalette[p].size())
                continue;
            const PaletteRow& row = perPalette[p][next[p]];
            if (first == nullptr || row.offset < first->offset) {
                first = &row;
                from = p;
            }
        }
        if (first == nullptr)
            break;
        if (result.hits.size() == cap) {
            result.more = true;
            break;
        }
        ++next[from];
        result.hits.push_back({first->offset, first->whole ? 4 : 3,
                               first->whole ? names[first->palette] : last3Names[first->palette]});
    }
    return result;
}
