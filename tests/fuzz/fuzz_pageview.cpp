// Any buffer, start offset, option and header length: the page never reads
// outside the buffer (the sanitizer watches), cells after the first unfilled
// one are unfilled, and an "X" cell is exactly a non-colour byte, or while the
// option is on a header byte or a colour byte outside a run of four that the
// header's bytes take no part in.
#include "fuzzsupport.h"
#include "hextext.h"
#include "pagemodel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool isColor(std::uint8_t v) { return v <= 0x3F; }

// The run rule the slow way: the longest stretch of colour numbers through o
// after the header, capped at 7.
bool inRunOfFour(const std::vector<std::uint8_t>& bytes, std::int64_t o, std::int64_t headerLength)
{
    std::int64_t first = o;
    std::int64_t last = o;
    while (first > o - 3 && first > headerLength && isColor(bytes[static_cast<std::size_t>(first - 1)]))
        --first;
    while (last < o + 3 && last + 1 < static_cast<std::int64_t>(bytes.size()) &&
           isColor(bytes[static_cast<std::size_t>(last + 1)]))
        ++last;
    return last - first + 1 >= 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    std::int32_t start = 0;
    std::memcpy(&start, data, sizeof start);
    const bool hide = (data[4] & 1) != 0;
    // A valid header is 16 bytes; the odd lengths try the rule's edges.
    const std::int32_t headerLengths[] = {0, 16, 1, -5};
    const std::int32_t headerLength = headerLengths[(data[4] >> 2) & 3];
    // Starts near the buffer are the interesting ones: fold most of them into range.
    if ((data[4] & 2) != 0)
        start = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) % 1024u) - 200;
    std::vector<std::uint8_t> bytes(data + 5, data + size);
    RomBuffer buffer;
    buffer.replace(ByteVector(bytes.begin(), bytes.end()));
    ColorTable colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = static_cast<std::uint32_t>(i * 0x030507u);

    const PageView view = buildPageView(buffer, colors, hide, start, headerLength);

    for (int r = 0; r < PageRows; ++r) {
        const auto o = static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(16 * r);
        check(view.lines[static_cast<std::size_t>(r)].text == padHex(hexText(o), 8));
        check(view.lines[static_cast<std::size_t>(r)].y == 32 * r);
    }
    bool seenUnfilled = false;
    for (int k = 0; k < PageColumns * PageRows; ++k) {
        const PageCell& cell = view.cells[static_cast<std::size_t>(k)];
        const std::int64_t o = std::int64_t{start} + k;
        check(cell.tag == hexText(static_cast<std::uint32_t>(o)));
        check(!(seenUnfilled && cell.filled));
        check(cell.filled == (start >= 0 && o < static_cast<std::int64_t>(bytes.size())));
        seenUnfilled = seenUnfilled || !cell.filled;
        if (!cell.filled) {
            check(cell.caption == QLatin1String("X") && cell.back == Black && cell.fore == White);
            continue;
        }
        const std::uint8_t v = bytes[static_cast<std::size_t>(o)];
        const std::int64_t header = std::max(headerLength, 0);
        const bool marked = !isColor(v) || (hide && (o < header || !inRunOfFour(bytes, o, header)));
        check((cell.caption == QLatin1String("X")) == marked);
        // What the grid, the picker and the status row read instead of the caption.
        check(cell.color == !marked && cell.value == v);
        if (marked) {
            check(cell.back == Black && cell.fore == White);
        } else {
            check(cell.caption == padHex(hexText(std::uint32_t{v}), 2));
            check(cell.back == colors[v]);
            check(cell.fore == ((v == 0x20 || v == 0x30) ? Black : White));
        }
    }
    return 0;
}
