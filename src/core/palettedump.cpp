/*
 * Turns a palette dump, either raw bytes or pasted text, into palette queries for findPalettes.
 * The two inputs have separate entry points: findPaletteDump first narrows a dump to its palette
 * memory, while parsePastedPalette only yields bytes, in the 16- or 32-byte sizes that
 * findPaletteDump accepts. No state is kept between calls, and input that does not fit gives an
 * empty result.
 */
#include "palettedump.h"

#include "hextext.h"

#include <array>

std::span<const std::uint8_t> paletteMemoryOf(std::span<const std::uint8_t> dump)
{
    // The result is a view into dump, not a copy, so the dump's bytes must outlive it.
    if (dump.size() == PaletteDumpSize || dump.size() == BackgroundDumpSize)
        return dump;
    if (dump.size() == PpuMemoryDumpSize)
        return dump.subspan(PpuPaletteOffset, PaletteDumpSize);
    return {};
}

std::optional<PaletteHits> findPaletteDump(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> dump,
                                           std::size_t cap)
{
    const std::span<const std::uint8_t> memory = paletteMemoryOf(dump);
    if (memory.empty())
        return std::nullopt;
    std::array<PaletteQuery, MaxPalettes> queries{};
    // 32 bytes give 8 queries and 16 give 4. Query k takes the bytes from k * PaletteSize on, and
    // that order decides which palette a hit is named after.
    const std::size_t count = memory.size() / PaletteSize;
    for (std::size_t k = 0; k < count; ++k)
        queries[k] = PaletteQuery::of(memory.subspan(k * PaletteSize, PaletteSize));
    // Passes only the filled queries, so a background dump does not search for the blank ones
    // behind them.
    return findPalettes(bytes, std::span<const PaletteQuery>(queries.data(), count), cap);
}

namespace {

std::optional<std::uint8_t> hexByte(QStringView token)
{
    // At most one prefix comes off: "$$0F" leaves "$0F", which is too long below.
    for (const QStringView prefix : {QStringView(u"#$"), QStringView(u"$"), QStringView(u"0x"), QStringView(u"0X")}) {
        if (token.startsWith(prefix)) {
            token = token.mid(prefix.size());
            break;
        }
    }
    if (token.size() > 2)
        return std::nullopt;
    // Two digits reach at most FF, so the cast loses nothing.
    if (const std::optional<std::uint32_t> value = parseHexDigits(token))
        return static_cast<std::uint8_t>(*value);
    return std::nullopt;
}

bool isSkippedWord(QStringView token)
{
    for (const QStringView word : {QStringView(u"db"), QStringView(u".db"), QStringView(u"byte"),
                                   QStringView(u".byte"), QStringView(u"dc.b")})
        if (token.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isLabel(QStringView token)
{
    if (token.size() < 2 || !token.endsWith(QLatin1Char(':')))
        return false;
    // A digit may not come first: "pal1:" is a label, "1pal:" is not and makes the whole paste
    // fail.
    const auto nameChar = [](QChar c, bool first) {
        return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('@') ||
               (!first && c.isDigit());
    };
    const QStringView name = token.chopped(1);
    for (qsizetype i = 0; i < name.size(); ++i)
        if (!nameChar(name[i], i == 0))
            return false;
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parsePastedPalette(QStringView text)
{
    std::vector<std::uint8_t> bytes;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char(';')) {
            // Stops before the line break, which the next round skips as a blank.
            while (i < text.size() && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
            continue;
        }
        const qsizetype begin = i;
        // A ";" also ends a token, so "0F;sky" reads as 0F and a comment.
        while (i < text.size() && !QStringView(u" \t,\r\n;").contains(text[i]))
            ++i;
        const QStringView token = text.sliced(begin, i - begin);
        // Must run before hexByte, because "db" is also two hex digits: bare it is skipped, while
        // "$db" is the byte 219.
        if (isSkippedWord(token) || isLabel(token))
            continue;
        const std::optional<std::uint8_t> byte = hexByte(token);
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        // A long paste of anything is refused without reading it all.
        if (bytes.size() > PaletteDumpSize)
            return std::nullopt;
    }
    if (bytes.size() != PaletteDumpSize && bytes.size() != BackgroundDumpSize)
        return std::nullopt;
    return bytes;
}
