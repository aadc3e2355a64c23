// Any pattern over any bytes: the block scan finds exactly the hits a byte-by-byte
// scan finds, next, previous and all of them, with or without a cap.
#include "fuzzsupport.h"
#include "patternsearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Decodes the fuzzer's bytes into a pattern and a buffer, then compares the search functions with
// a plain nested-loop scan. Input is a cursor: each take() moves it on, so the fields must be read
// in layout order and what remains is the buffer. Once the input runs out, take() gives 0, so
// short inputs still decode. The sorted hit list of the plain scan is the reference for every
// later check, and a mismatch aborts.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t take()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

}  // namespace

// Layout: length, four bytes of wildcard bits, flags, the pattern's bytes, a
// 16-bit start, a cap, then the bytes searched. Flag bit 0 folds every byte to
// 0 or 1, so that hits and near-misses are common.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    const std::size_t length = 1 + in.take() % MaxPatternLength;
    std::uint32_t wildcards = 0;
    for (int k = 0; k < 4; ++k)
        wildcards = wildcards << 8 | in.take();
    const std::uint8_t flags = in.take();
    const auto fold = [flags](std::uint8_t b) { return (flags & 1) != 0 ? static_cast<std::uint8_t>(b & 1) : b; };
    std::vector<PatternItem> items(length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t value = fold(in.take());
        // A set bit leaves the item empty, matching any byte: wildcards 2 with length 3 gives
        // value, wildcard, value.
        if ((wildcards >> i & 1) == 0)
            items[i] = value;
    }
    // Subtracting 1 makes the range -1 to 65534, so a start before the buffer comes up too.
    const std::int64_t start = static_cast<std::int64_t>(in.take() << 8 | in.take()) - 1;
    const std::size_t cap = in.take();
    std::vector<std::uint8_t> bytes(in.data, in.data + in.size);
    std::transform(bytes.begin(), bytes.end(), bytes.begin(), fold);

    const std::optional<BytePattern> pattern = BytePattern::fromItems(items);
    const bool anyByte = std::any_of(items.begin(), items.end(), [](const PatternItem& i) { return i.has_value(); });
    // A pattern of wildcards alone must be refused.
    check(pattern.has_value() == anyByte);
    if (!pattern)
        return 0;

    std::vector<std::int32_t> plain;
    // Adding length to p, not subtracting it from the size, keeps the unsigned arithmetic from
    // wrapping when the buffer is shorter than the pattern.
    for (std::size_t p = 0; p + length <= bytes.size(); ++p) {
        bool all = true;
        for (std::size_t i = 0; i < length && all; ++i)
            all = !items[i] || bytes[p + i] == *items[i];
        if (all)
            plain.push_back(static_cast<std::int32_t>(p));
    }

    const PatternHits every = findAll(bytes, *pattern);
    check(every.offsets == plain && !every.more);
    const PatternHits capped = findAll(bytes, *pattern, cap);
    const std::size_t listed = std::min(cap, plain.size());
    // The size is compared first, so std::equal can't read past the end of capped.offsets.
    check(capped.offsets.size() == listed && std::equal(plain.begin(), plain.begin() + listed, capped.offsets.begin()));
    check(capped.more == (plain.size() > cap));

    const auto n = static_cast<std::int64_t>(bytes.size());
    for (const std::int64_t from : {start, std::int64_t{-1}, std::int64_t{0}, n - 1, n}) {
        const bool inside = from >= 0 && from < n;
        // Both directions count a hit at from itself: with hits 2 and 5, from 5 gives 5 twice, and
        // from 3 gives next 5, previous 2.
        const auto after = std::lower_bound(plain.begin(), plain.end(), from);
        const auto upTo = std::upper_bound(plain.begin(), plain.end(), from);
        const std::optional<std::int32_t> next = inside && after != plain.end() ? std::optional(*after) : std::nullopt;
        const std::optional<std::int32_t> previous =
            inside && upTo != plain.begin() ? std::optional(*(upTo - 1)) : std::nullopt;
        check(findNext(bytes, *pattern, from) == next);
        check(findPrevious(bytes, *pattern, from) == previous);
    }
    // Both ends, -1 and n, lie outside the buffer and must not match.
    for (std::int64_t p = -1; p <= n; ++p)
        check(pattern->matchesAt(bytes, p) == std::binary_search(plain.begin(), plain.end(), p));
    return 0;
}
