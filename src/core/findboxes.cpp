/*
 * Reads the four find boxes into one byte pattern; a single bad box fails the whole, while
 * refusing four wildcards is left to fromItems.
 */
#include "findboxes.h"

#include "hextext.h"

#include <cstring>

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
        item.reset();
        return true;
    }
    // Bad text leaves item empty just as a wildcard does, so the returned bool alone tells them
    // apart.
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
