/*
 * Links a capture's palette entries to ROM bytes and redraws the captured screen from them. The
 * captured palettes become queries, and the first block of the ranked hits is matched back to
 * those queries to learn which entry reads which offset. Drawing is split in two: an image of
 * indexes, which depends on which entries are linked, and a colour table, which depends on the
 * bytes. After a byte changes, rebuilding the table is enough.
 */
#include "capturedscreen.h"

#include "gamecapture.h"
#include "hextext.h"

#include <algorithm>

// Frames are merged byte by byte, so a match may mix values from different frames. If byte 6 of
// palette RAM held 27 in one frame and 17 in another, queries[1].bytes[2] accepts both.
std::array<PaletteQuery, MaxPalettes> capturedPaletteQueries(std::span<const NesPalette> palettes)
{
    std::array<PaletteQuery, MaxPalettes> queries{};
    for (const NesPalette& palette : palettes)
        for (std::size_t k = 0; k < MaxPalettes; ++k)
            for (std::size_t j = 0; j < PaletteSize; ++j)
                queries[k].bytes[j].insert(palette[k * PaletteSize + j]);
    return queries;
}

// Setting entry 4 also writes 20 and the reverse, so at() needs no mirror lookup. The caller keeps
// entry within 0 to 31.
void EntryLinks::set(int entry, std::int32_t offset)
{
    links_[static_cast<std::size_t>(entry)] = offset;
    // $3F10/$3F14/$3F18/$3F1C are $3F00/$3F04/$3F08/$3F0C.
    if ((entry & 3) == 0)
        links_[static_cast<std::size_t>(entry ^ 0x10)] = offset;
}

bool EntryLinks::anyIn(std::int64_t first, std::int64_t end) const
{
    // None is excluded explicitly because -1 would count as an offset when first is negative.
    return std::any_of(links_.begin(), links_.end(), [&](std::int32_t o) { return o != None && o >= first && o < end; });
}

namespace {

// The first byte of the row's palette in bytes (a last-3 row's starts one before it).
std::int64_t paletteStart(const PaletteHit& row)
{
    // For a last-3 row at offset 0 this is -1; adding firstByte leads back to 0.
    return row.length == 3 ? std::int64_t{row.offset} - 1 : row.offset;
}

// A last-3 row starts at 1, so its color 0 is neither compared nor linked.
int firstByte(const PaletteHit& row)
{
    return row.length == 3 ? 1 : 0;
}

// Whether the row holds palette query whole, or its last three for a last-3 row.
bool rowHolds(std::span<const std::uint8_t> bytes, const PaletteHit& row, const PaletteQuery& query)
{
    const std::int64_t start = paletteStart(row);
    for (int j = firstByte(row); j < static_cast<int>(PaletteSize); ++j) {
        // A position outside bytes counts as no match.
        const std::int64_t at = start + j;
        if (at < 0 || at >= static_cast<std::int64_t>(bytes.size()) ||
            !query.bytes[static_cast<std::size_t>(j)].contains(bytes[static_cast<std::size_t>(at)]))
            return false;
    }
    return true;
}

}  // namespace

EntryLinks topBlockLinks(std::span<const std::uint8_t> bytes, std::span<const PaletteQuery> queries,
                         const PaletteHits& hits)
{
    EntryLinks links;
    if (hits.hits.empty())
        return links;
    // A block value below 1 is taken as a row standing alone.
    const auto size = static_cast<std::size_t>(std::max(1, hits.hits.front().block));
    // A block whose rows are not all in the list gives no links.
    if (size > hits.hits.size())
        return links;
    const std::span<const PaletteHit> block(hits.hits.data(), size);
    // The block's rows hold palettes first, first + 1, ...: the lowest such
    // first, as the search chains them.
    std::optional<std::size_t> first;
    // Tries each start that leaves room for the whole block: with 8 queries and a block of 2, p
    // runs from 0 to 6. The rows must also share the first row's block value.
    for (std::size_t p = 0; p + size <= queries.size() && !first; ++p) {
        bool all = true;
        for (std::size_t i = 0; i < size && all; ++i)
            all = block[i].block == hits.hits.front().block && rowHolds(bytes, block[i], queries[p + i]);
        if (all)
            first = p;
    }
    if (!first)
        return links;
    // The background half first: of a mirrored cell its link wins.
    for (const bool background : {true, false})
        for (std::size_t i = 0; i < size; ++i) {
            const int palette = static_cast<int>(*first + i);
            // A block may span background palettes 0 to 3 and sprite palettes from 4 on, so each
            // pass skips the other half.
            if ((palette < 4) != background)
                continue;
            for (int j = firstByte(block[i]); j < static_cast<int>(PaletteSize); ++j) {
                const int entry = palette * static_cast<int>(PaletteSize) + j;
                // A background link from the first pass was copied to this mirror by set() and
                // must not be overwritten. If palette 0 came from a last-3 row, entry 0 has no
                // link yet, and entry 16 may supply it.
                if (!background && paletteCell(entry) != entry && links.linked(entry))
                    continue;
                links.set(entry, static_cast<std::int32_t>(paletteStart(block[i]) + j));
            }
        }
    return links;
}

QString paletteEntryName(int entry)
{
    return QStringLiteral("%1 color %2 ($3F%3)")
        .arg(paletteName(entry / 4))
        .arg(entry % 4)
        .arg(byteCaption(static_cast<std::uint8_t>(entry)));
}

QString entryText(const EntryPoint& point)
{
    if (point.entry == NoPaletteEntry)
        return QStringLiteral("entry unknown");
    QString text = paletteEntryName(point.entry) + QStringLiteral(" = ") + byteCaption(point.value);
    // Returns before the CPU part, which is shown only along with an offset.
    if (point.offset == EntryLinks::None)
        return text + QStringLiteral(", not linked");
    text += QStringLiteral(" at ") + offsetCaption(point.offset);
    if (point.cpu)
        text += QStringLiteral(", CPU ") + *point.cpu;
    return text;
}

QString screenPointText(int x, int y, const EntryPoint& point)
{
    return QStringLiteral("x %1, y %2: ").arg(x).arg(y) + entryText(point);
}

QImage capturedScreenIndexes(const NesCapture& capture, const EntryLinks& links, bool originalColors)
{
    QImage image(NesScreenWidth, NesScreenHeight, QImage::Format_Indexed8);
    std::array<std::uint8_t, PaletteEntries> linkedIndex{};
    // 0xFF marks an entry to be drawn in its captured colour; it cannot clash with a real index,
    // as the highest is 96.
    for (int e = 0; e < PaletteEntries; ++e)
        linkedIndex[static_cast<std::size_t>(e)] = links.linked(e) && !originalColors ? static_cast<std::uint8_t>(e) : 0xFF;
    for (int y = 0; y < NesScreenHeight; ++y) {
        std::uint8_t* line = image.scanLine(y);
        const std::size_t row = static_cast<std::size_t>(y) * NesScreenWidth;
        for (int x = 0; x < NesScreenWidth; ++x) {
            const std::uint8_t entry = capture.entries.entries[row + static_cast<std::size_t>(x)];
            const std::uint8_t color = capture.frame.colors[row + static_cast<std::size_t>(x)];
            // The range test keeps an entry of 32 or more from indexing linkedIndex. Captured
            // colour 39 then becomes 32 + 39 = 71, and one of 64 or more becomes 96.
            std::uint8_t index = entry < PaletteEntries ? linkedIndex[entry] : 0xFF;
            if (index == 0xFF)
                index = static_cast<std::uint8_t>(color < NesColors ? CapturedColorIndex + color : NoColorIndex);
            line[x] = index;
        }
    }
    return image;
}

std::uint32_t entryColor(const NesCapture& capture, const EntryLinks& links, int entry,
                         std::span<const std::uint8_t> bytes, const ColorTable& colors)
{
    const std::int32_t offset = links.at(entry);
    // The sign test catches None, the size test an offset that bytes does not reach.
    const std::uint8_t value = offset >= 0 && static_cast<std::size_t>(offset) < bytes.size()
                                   ? bytes[static_cast<std::size_t>(offset)]
                                   : capture.frame.ppu.palette[static_cast<std::size_t>(entry)];
    // Dropping the top two bits keeps the index below 64: 0x67 shows colour 0x27.
    return colors[value & 0x3F];
}

QList<QRgb> capturedScreenColors(const NesCapture& capture, const EntryLinks& links,
                                 std::span<const std::uint8_t> bytes, const ColorTable& colors)
{
    const auto rgb = [](std::uint32_t c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); };
    QList<QRgb> table(ScreenIndexCount);
    // Unlinked entries get a colour too, though capturedScreenIndexes gives their pixels an index
    // of 32 or more.
    for (int e = 0; e < PaletteEntries; ++e)
        table[e] = rgb(entryColor(capture, links, e, bytes, colors));
    for (int c = 0; c < NesColors; ++c)
        table[CapturedColorIndex + c] = rgb(colors[static_cast<std::size_t>(c)]);
    table[NoColorIndex] = qRgb(0, 0, 0);
    return table;
}
