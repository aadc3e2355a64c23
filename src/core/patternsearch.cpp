#include "patternsearch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::optional<BytePattern> BytePattern::fromItems(std::span<const PatternItem> items)
{
    if (items.empty() || items.size() > static_cast<std::size_t>(MaxPatternLength))
        return std::nullopt;
    BytePattern pattern;
    pattern.size_ = static_cast<std::int32_t>(items.size());
    pattern.firstByte_ = -1;
    for (std::int32_t i = 0; i < pattern.size_; ++i) {
        const PatternItem& item = items[static_cast<std::size_t>(i)];
        if (!item)
            continue;
        pattern.values_[static_cast<std::size_t>(i)] = *item;
        pattern.masks_[static_cast<std::size_t>(i)] = 0xFF;
        if (pattern.firstByte_ < 0)
            pattern.firstByte_ = i;
        pattern.lastByte_ = i;
    }
    if (pattern.firstByte_ < 0)
        return std::nullopt;
    return pattern;
}

PatternItem BytePattern::item(std::int32_t index) const
{
    const auto i = static_cast<std::size_t>(index);
    if (masks_[i] == 0)
        return std::nullopt;
    return values_[i];
}

bool BytePattern::matchesAt(std::span<const std::uint8_t> bytes, std::int64_t offset) const
{
    if (offset < 0 || offset + size_ > static_cast<std::int64_t>(bytes.size()))
        return false;
    const std::uint8_t* p = bytes.data() + offset;
    for (std::int32_t i = 0; i < size_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (((p[i] ^ values_[k]) & masks_[k]) != 0)
            return false;
    }
    return true;
}

// Candidates are the places where the pattern's first and last byte items both
// stand, tested 16 places at a time; only those are compared whole. Two bytes
// far apart in the pattern rarely both match by chance, even in data where
// each of them is common, as the 0F of palettes is in a ROM.
class PatternScanner {
public:
    PatternScanner(std::span<const std::uint8_t> bytes, const BytePattern& pattern)
        : base_(bytes.data()),
          pattern_(pattern),
          lastStart_(static_cast<std::int64_t>(bytes.size()) - pattern.size_),
          // An empty buffer may have no storage at all: no pointer is made past it.
          a_(lastStart_ >= 0 ? base_ + pattern.firstByte_ : base_),
          b_(lastStart_ >= 0 ? base_ + pattern.lastByte_ : base_),
          va_(pattern.values_[static_cast<std::size_t>(pattern.firstByte_)]),
          vb_(pattern.values_[static_cast<std::size_t>(pattern.lastByte_)])
    {
    }

    // The hits at or after from, in order, to visit(offset) until it returns false.
    template <class Visit>
    void forward(std::int64_t from, Visit&& visit) const
    {
        std::int64_t p = from;
        if (p < 0 || p > lastStart_)
            return;
#if defined(__SSE2__)
        // Every place of a block is a possible start, so every load stays inside the buffer.
        for (; p + 63 <= lastStart_; p += 64) {
            const std::uint64_t m = std::uint64_t{blockMask(p)} | std::uint64_t{blockMask(p + 16)} << 16 |
                                    std::uint64_t{blockMask(p + 32)} << 32 | std::uint64_t{blockMask(p + 48)} << 48;
            if (m != 0 && !visitCandidates(p, m, visit))
                return;
        }
        for (; p + 15 <= lastStart_; p += 16) {
            const std::uint32_t m = blockMask(p);
            if (m != 0 && !visitCandidates(p, m, visit))
                return;
        }
#else
        // Without SSE2 the C library's memchr is still vectorised for the first byte.
        while (p <= lastStart_) {
            const void* hit = std::memchr(a_ + p, va_, static_cast<std::size_t>(lastStart_ - p + 1));
            if (hit == nullptr)
                return;
            p = static_cast<const std::uint8_t*>(hit) - a_;
            if (b_[p] == vb_ && verify(p) && !visit(static_cast<std::int32_t>(p)))
                return;
            ++p;
        }
#endif
        for (; p <= lastStart_; ++p)
            if (isCandidate(p) && verify(p) && !visit(static_cast<std::int32_t>(p)))
                return;
    }

    // The last hit at or before from.
    std::optional<std::int32_t> backward(std::int64_t from) const
    {
        if (from < 0 || lastStart_ < 0 || from >= lastStart_ + pattern_.size_)
            return std::nullopt;
        std::int64_t p = std::min(from, lastStart_);  // the highest place still to test
#if defined(__SSE2__)
        for (; p >= 15; p -= 16) {
            const std::int64_t low = p - 15;
            std::uint32_t m = blockMask(low);
            while (m != 0) {
                const int top = 31 - std::countl_zero(m);
                if (verify(low + top))
                    return static_cast<std::int32_t>(low + top);
                m &= ~(1u << top);
            }
        }
#endif
        for (; p >= 0; --p)
            if (isCandidate(p) && verify(p))
                return static_cast<std::int32_t>(p);
        return std::nullopt;
    }

private:
    bool isCandidate(std::int64_t p) const { return a_[p] == va_ && b_[p] == vb_; }

#if defined(__SSE2__)
    // Bit k set when place at + k is a candidate.
    std::uint32_t blockMask(std::int64_t at) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_ + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b_ + at));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(x, wa_), _mm_cmpeq_epi8(y, wb_));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(both));
    }
#endif

    template <class Visit>
    bool visitCandidates(std::int64_t block, std::uint64_t m, Visit& visit) const
    {
        while (m != 0) {
            const std::int64_t p = block + std::countr_zero(m);
            if (verify(p) && !visit(static_cast<std::int32_t>(p)))
                return false;
            m &= m - 1;
        }
        return true;
    }

    // The whole pattern at p, which the caller keeps at or below lastStart_.
    bool verify(std::int64_t p) const
    {
        const std::uint8_t* const s = base_ + p;
        for (std::int32_t i = 0; i < pattern_.size_; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (((s[i] ^ pattern_.values_[k]) & pattern_.masks_[k]) != 0)
                return false;
        }
        return true;
    }

    const std::uint8_t* base_;
    const BytePattern& pattern_;
    std::int64_t lastStart_;  // the last place a whole pattern fits; below 0 when none does
    // The first and last byte items, seen from each place: a_[p] is the byte
    // the first one is compared with when the pattern starts at p.
    const std::uint8_t* a_;
    const std::uint8_t* b_;
    std::uint8_t va_;
    std::uint8_t vb_;
#if defined(__SSE2__)
    __m128i wa_ = _mm_set1_epi8(static_cast<char>(va_));
    __m128i wb_ = _mm_set1_epi8(static_cast<char>(vb_));
#endif
};

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool parseItem(QStringView word, PatternItem& item)
{
    if (word == u"?" || word == u"??") {
        item.reset();
        return true;
    }
    if (word.size() > 2)
        return false;
    int value = 0;
    for (QChar c : word) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    item = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

std::optional<BytePattern> parsePattern(QStringView text)
{
    std::array<PatternItem, MaxPatternLength> items{};
    std::size_t count = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        if (count == items.size() || !parseItem(text.mid(i, end - i), items[count]))
            return std::nullopt;
        ++count;
        i = end;
    }
    return BytePattern::fromItems(std::span<const PatternItem>(items.data(), count));
}

std::optional<std::int32_t> findNext(std::span<const std::uint8_t> bytes, const BytePattern& pattern,
                                     std::int64_t start)
{
    std::optional<std::int32_t> hit;
    PatternScanner(bytes, pattern).forward(start, [&hit](std::int32_t offset) {
        hit = offset;
        return false;
    });
    return hit;
}

std::optional<std::int32_t> findPrevious(std::span<const std::uint8_t> bytes, const BytePattern& pattern,
                                         std::int64_t start)
{
    return PatternScanner(bytes, pattern).backward(start);
}

PatternHits findAll(std::span<const std::uint8_t> bytes, const BytePattern& pattern, std::size_t cap)
{
    PatternHits hits;
    PatternScanner(bytes, pattern).forward(0, [&hits, cap](std::int32_t offset) {
        if (hits.offsets.size() == cap) {
            hits.more = true;
            return false;
        }
        hits.offsets.push_back(offset);
        return true;
    });
    return hits;
}

QString hitCountText(std::size_t listed, bool more)
{
    if (more)
        return QStringLiteral("More than 100,000 hits; the first 100,000 are listed");
    if (listed == 0)
        return QStringLiteral("No hits");
    if (listed == 1)
        return QStringLiteral("1 hit");
    return QStringLiteral("%1 hits").arg(listed);
}
