#include "pagemodel.h"

#include "hextext.h"

#include <algorithm>

namespace {

constexpr std::uint8_t LastColorNumber = 0x3F;
constexpr int RunLook = 3;
constexpr int ShortestRun = 4;

bool isColorNumber(std::uint8_t v) { return v <= LastColorNumber; }

}  // namespace

bool inColorRun(const RomBuffer& buffer, std::int32_t offset, std::int32_t headerLength)
{
    const std::int64_t o = offset;
    // The look back stops at the header as it stops at the buffer's start.
    const std::int64_t first = std::max(headerLength, 0);
    if (o < first)
        return false;
    int before = 0;
    for (int j = 1; j <= RunLook && o - j >= first && isColorNumber(buffer[static_cast<std::int32_t>(o - j)]); ++j)
        ++before;
    int after = 0;
    for (int j = 1; j <= RunLook && o + j < buffer.size() && isColorNumber(buffer[static_cast<std::int32_t>(o + j)]); ++j)
        ++after;
    return before + 1 + after >= ShortestRun;
}

bool showsColor(const RomBuffer& buffer, std::int64_t offset, bool hideUnlikelyValues, std::int32_t headerLength)
{
    if (!buffer.contains(offset))
        return false;
    const auto o = static_cast<std::int32_t>(offset);
    return isColorNumber(buffer[o]) && (!hideUnlikelyValues || inColorRun(buffer, o, headerLength));
}

PageView buildPageView(const RomBuffer& buffer, const ColorTable& colors, bool hideUnlikelyValues, std::int32_t start,
                       std::int32_t headerLength)
{
    PageView view;
    for (int r = 0; r < PageRows; ++r) {
        // Offsets wrap like the 32-bit numbers they are; only the text shows them.
        const auto o = static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(PageColumns * r);
        view.lines[r] = {padHex(hexText(o), 8), PageColumns * r * 2};
    }

    bool pastEnd = false;
    for (int k = 0; k < PageColumns * PageRows; ++k) {
        const std::int64_t o = static_cast<std::int64_t>(start) + k;
        PageCell& cell = view.cells[k];
        cell.tag = hexText(static_cast<std::uint32_t>(o));
        // The first cell outside the buffer ends the filled cells.
        pastEnd = pastEnd || !buffer.contains(o);
        if (pastEnd)
            continue;
        cell.filled = true;
        const std::uint8_t v = buffer[static_cast<std::int32_t>(o)];
        cell.value = v;
        if (!showsColor(buffer, o, hideUnlikelyValues, headerLength))
            continue;  // an "X" cell: the reset look, with its tag
        cell.color = true;
        cell.caption = byteCaption(v);
        cell.back = colors[v];
        cell.fore = textColorFor(v);
    }
    return view;
}

std::optional<std::int32_t> moveSelection(GridMove move, std::int64_t selected, std::int64_t viewStart,
                                          std::int32_t size)
{
    if (size <= 0)
        return std::nullopt;
    const std::int64_t last = size - 1;
    const auto inside = [last](std::int64_t t) -> std::optional<std::int32_t> {
        if (t < 0 || t > last)
            return std::nullopt;
        return static_cast<std::int32_t>(t);
    };
    const auto nearest = [last](std::int64_t t) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, 0, last)); };
    // A selection past the end (a click on a cell there) has no way on.
    const bool pastEnd = selected > last;
    // Rows run 16 bytes each from viewStart on, and on before it for a selection above the page.
    const std::int64_t fromView = selected - viewStart;
    const std::int64_t row = fromView >= 0 ? fromView / PageColumns : -((PageColumns - 1 - fromView) / PageColumns);
    const std::int64_t rowStart = viewStart + row * PageColumns;
    switch (move) {
    case GridMove::Left:
        return inside(selected - 1);
    case GridMove::Right:
        return inside(selected + 1);
    case GridMove::Up:
        return inside(selected - PageColumns);
    case GridMove::Down:
        return inside(selected + PageColumns);
    case GridMove::RowStart:
        return nearest(rowStart);
    case GridMove::RowEnd:
        return pastEnd ? std::nullopt : std::optional(nearest(rowStart + PageColumns - 1));
    case GridMove::PageBack:
        return nearest(selected - PageSize);
    case GridMove::PageOn:
        return pastEnd ? std::nullopt : std::optional(nearest(selected + PageSize));
    case GridMove::FileStart:
        return 0;
    case GridMove::FileEnd:
        return static_cast<std::int32_t>(last);
    }
    return std::nullopt;
}
