// Any buffer, start offset and option: the page never reads outside the
// buffer (the sanitizer watches), cells after the first unfilled one are
// unfilled, and an "X" cell is exactly a non-colour byte, or a colour byte
// outside a run of four while the option is on.
#include "hextext.h"
#include "pagemodel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool isColor(std::uint8_t v) { return v <= 0x3F; }

// The run rule the slow way: the longest stretch of colour numbers through o, capped at 7.
bool inRunOfFour(const std::vector<std::uint8_t>& bytes, std::int64_t o)
{
    std::int64_t first = o;
    std::int64_t last = o;
    while (first > o - 3 && first > 0 && isColor(bytes[static_cast<std::size_t>(first - 1)]))
        --first;
    while (last < o + 3 && last + 1 < static_cast<std::int64_t>(bytes.size()) &&
           isColor(bytes[static_cast<std::size_t>(last + 1)]))
        ++last;
    return last - first + 1 >= 4;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    std::int32_t start = 0;
    std::memcpy(&start, data, sizeof start);
    const bool hide = (data[4] & 1) != 0;
    // Starts near the buffer are the interesting ones: fold most of them into range.
    if ((data[4] & 2) != 0)
        start = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) % 1024u) - 200;
    std::vector<std::uint8_t> bytes(data + 5, data + size);
    RomBuffer buffer;
    buffer.replace(ByteVector(bytes.begin(), bytes.end()));
    ColorTable colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = static_cast<std::uint32_t>(i * 0x030507u);

    const PageView view = buildPageView(buffer, colors, hide, start);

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
        const bool marked = !isColor(v) || (hide && !inRunOfFour(bytes, o));
        check((cell.caption == QLatin1String("X")) == marked);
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
