/*
 * Finds the first place at or after a start offset where four given bytes stand in a row, and
 * turns the text of the find boxes into the bytes or the pattern to look for.
 */
#include "runsearch.h"

#include "hextext.h"

#include <cstring>

std::optional<std::int32_t> locateRun(const RomBuffer& buffer, std::int64_t start, const ColorRun& run)
{
    const std::int64_t n = buffer.size();
    // A buffer shorter than four bytes leaves here too, so lastStart below never points before
    // base.
    if (start < 0 || start + 4 > n)
        return std::nullopt;
    const std::uint8_t* const base = buffer.data();
    const std::uint8_t* p = base + start;
    const std::uint8_t* const lastStart = base + n - 4;
    // memchr finds candidates for the first byte at memory speed; only those are compared.
    while (p <= lastStart) {
        const void* hit = std::memchr(p, run[0], static_cast<std::size_t>(lastStart - p + 1));
        if (hit == nullptr)
            return std::nullopt;
        p = static_cast<const std::uint8_t*>(hit);
        if (std::memcmp(p + 1, run.data() + 1, 3) == 0)
            return static_cast<std::int32_t>(p - base);
        // Moves on by one byte only, since matches can overlap a failed candidate: 1 1 1 2 in 1 1
        // 1 1 2 fails at 0 and is found at 1.
        ++p;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> parseFindByte(const QString& text)
{
    const auto value = parseHexDigits(text);
    if (!value || *value > 0xFF)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

namespace {

bool parseFindBox(const QString& text, PatternItem& item)
{
    if (text == u"?" || text == u"??") {
        // An empty item with true means a wildcard; an empty item with false means unreadable
        // text.
        item.reset();
        return true;
    }
    item = parseFindByte(text);
    return item.has_value();
}

}  // namespace

std::optional<BytePattern> parseFindBoxes(std::span<const QString, 4> boxes)
{
    std::array<PatternItem, 4> items{};
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!parseFindBox(boxes[k], items[k]))
            return std::nullopt;
    }
    return BytePattern::fromItems(items);
}
