#pragma once

#include "colortable.h"
#include "rombuffer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

inline constexpr int PageColumns = 16;
inline constexpr int PageRows = 10;
inline constexpr int CellSize = 32;
inline constexpr std::size_t PageCellCount = static_cast<std::size_t>(PageColumns) * PageRows;

// Caption of every cell that shows no colour.
inline const QString NoColorMarker = QStringLiteral("X");

// One cell of a page. A filled cell stands for a byte of the buffer; an unfilled
// one lies outside it and keeps the reset look (white "X" on black). Both carry
// the hex of the offset they stand for as their tag, so a click on either never
// selects an offset the cell does not show.
struct PageCell {
    bool filled = false;
    bool color = false;       // shows the colour of its byte, not "X"
    std::uint8_t value = 0;   // the byte, for a filled cell
    QString caption = NoColorMarker;
    std::uint32_t back = Black;
    std::uint32_t fore = White;
    QString tag;
};

struct OffsetLine {
    QString text;
    int y = 0;  // pixels from the top of the offset column
};

struct PageView {
    std::array<OffsetLine, PageRows> lines;
    std::array<PageCell, PageCellCount> cells;
};

// True when a colour number at offset lies in a stretch of at least four
// consecutive colour numbers (palettes are stored as groups of four). Looks at
// most three bytes each way, across page edges, stopping only at the buffer's
// ends. The first headerLength bytes (a ROM header) are never part of a run.
bool inColorRun(const RomBuffer& buffer, std::int32_t offset, std::int32_t headerLength = 0);

// Whether a page draws the byte at offset in its colour rather than as "X",
// by buildPageView's rule; false outside the buffer. (A page that starts
// below 0 draws no byte at all.)
bool showsColor(const RomBuffer& buffer, std::int64_t offset, bool hideUnlikelyValues, std::int32_t headerLength = 0);

// What the page that begins at start shows. Changes nothing. While
// hideUnlikelyValues is on, the first headerLength bytes show "X" and count
// toward no run: a ROM header is never palette data.
PageView buildPageView(const RomBuffer& buffer, const ColorTable& colors, bool hideUnlikelyValues, std::int32_t start,
                       std::int32_t headerLength = 0);

// The display options, as their menu items are checked.
struct GridOptions {
    bool hideUnlikelyValues = true;
    bool disableXEditing = true;
    bool markChangedBytes = true;
};

// A move of the selection over the grid from the keyboard.
enum class GridMove { Left, Right, Up, Down, RowStart, RowEnd, PageBack, PageOn, FileStart, FileEnd };

// Where a move takes the selected offset in a buffer of size bytes, with the
// page shown starting at viewStart (rows are counted from there). Nothing when
// the move would leave the buffer (an arrow at its edge) or go against its own
// direction; the longer moves stop at the buffer's first or last byte.
std::optional<std::int32_t> moveSelection(GridMove move, std::int64_t selected, std::int64_t viewStart,
                                          std::int32_t size);
