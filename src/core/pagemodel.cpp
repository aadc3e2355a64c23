#include "pagemodel.h"

#include "hextext.h"

namespace {

constexpr std::uint8_t LastColorNumber = 0x3F;
constexpr int RunLook = 3;
constexpr int ShortestRun = 4;

bool IsColorNumber(std::uint8_t v) { return v <= LastColorNumber; }

}  // namespace

bool InColorRun(const RomBuffer& buffer, std::int32_t offset)
{
    const std::int64_t o = offset;
    int before = 0;
    for (int j = 1; j <= RunLook && o - j >= 0 && IsColorNumber(buffer[static_cast<std::int32_t>(o - j)]); ++j)
        ++before;
    int after = 0;
    for (int j = 1; j <= RunLook && o + j < buffer.size() && IsColorNumber(buffer[static_cast<std::int32_t>(o + j)]); ++j)
        ++after;
    return before + 1 + after >= ShortestRun;
}

PageView BuildPageView(const RomBuffer& buffer, const ColorTable& colors, bool hideUnlikelyValues, std::int32_t start)
{
    PageView view;
    for (int r = 0; r < PageRows; ++r) {
        // Offsets wrap like the 32-bit numbers they are; only the text shows them.
        const auto o = static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(PageColumns * r);
        view.lines[r] = {PadHex(Hex(o), 8), PageColumns * r * 2};
    }

    bool pastEnd = false;
    for (int k = 0; k < PageColumns * PageRows; ++k) {
        const std::int64_t o = static_cast<std::int64_t>(start) + k;
        PageCell& cell = view.cells[k];
        cell.tag = Hex(static_cast<std::uint32_t>(o));
        // The first cell outside the buffer ends the filled cells.
        pastEnd = pastEnd || !buffer.contains(o);
        if (pastEnd)
            continue;
        cell.filled = true;
        const std::uint8_t v = buffer[static_cast<std::int32_t>(o)];
        if (!IsColorNumber(v) || (hideUnlikelyValues && !InColorRun(buffer, static_cast<std::int32_t>(o))))
            continue;  // an "X" cell: the reset look, with its tag
        cell.caption = PadHex(Hex(std::uint32_t{v}), 2);
        cell.back = colors[v];
        cell.fore = TextColorFor(v);
    }
    return view;
}

void ApplyPageView(PageTarget& target, const PageView& view)
{
    const int count = static_cast<int>(view.cells.size());
    for (int k = 0; k < count; ++k) {
        target.SetCellForeColor(k, White);
        target.SetCellBackColor(k, Black);
        target.SetCellCaption(k, NoColorMarker);
    }
    target.ClearOffsets();
    for (const OffsetLine& line : view.lines)
        target.PrintOffset(line.y, line.text);
    for (int k = 0; k < count; ++k) {
        const PageCell& cell = view.cells[k];
        if (cell.filled) {
            target.SetCellForeColor(k, cell.fore);
            target.SetCellBackColor(k, cell.back);
            target.SetCellCaption(k, cell.caption);
        }
        target.SetCellTag(k, cell.tag);
    }
}
