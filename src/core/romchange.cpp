/*
 * Splits the difference between two byte buffers into stretches and writes either side of it back.
 * between() scans for stretches and feeds them to a Builder, which trims each one and appends its
 * bytes to two flat vectors; finish() adds the tail past the shorter length. write() walks those
 * vectors with a running index, so bytes must be appended in the order they are read.
 */
#include "romchange.h"

#include "bytedifference.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// Unchanged bytes between two changes that are kept with them rather than
// ending a stretch: a stretch's own bookkeeping costs as much as 8 of them held twice.
constexpr std::size_t BridgedGap = 8;

}  // namespace

RomChange RomChange::between(std::span<const std::uint8_t> old, std::span<const std::uint8_t> now)
{
    Builder builder(old, now.size());
    const Difference diff(old, now);
    std::size_t at = diff.nextChanged(0);
    while (at < diff.end()) {
        const std::size_t begin = at;
        std::size_t end = diff.nextUnchanged(at);
        for (;;) {
            at = diff.nextChanged(end);
            // If byte 10 changed, end is 11: a next change at 19 leaves a gap of 8 and joins, one
            // at 20 leaves 9 and starts its own stretch.
            if (at >= diff.end() || at - end > BridgedGap)
                break;
            end = diff.nextUnchanged(at);
        }
        // A stretch that reaches past the old end carries the grown bytes too.
        builder.write(begin, now.subspan(begin, end - begin));
    }
    return builder.finish();
}

std::size_t RomChange::firstChangedOffset() const
{
    if (!stretches_.empty())
        return stretches_.front().offset;
    if (newLength_ > oldLength_)
        return oldLength_;
    // Cutting 100 bytes to 60 gives 59; the zero case keeps the unsigned subtraction from
    // wrapping.
    return newLength_ == 0 ? 0 : newLength_ - 1;
}

std::size_t RomChange::changedEnd() const
{
    if (newLength_ != oldLength_ || stretches_.empty())
        return std::max(oldLength_, newLength_);
    return stretches_.back().offset + stretches_.back().length;
}

void RomChange::writeNew(std::span<std::uint8_t> bytes) const
{
    write(bytes, new_, oldLength_);
}

void RomChange::writeOld(std::span<std::uint8_t> bytes) const
{
    write(bytes, old_, newLength_);
}

void RomChange::write(std::span<std::uint8_t> bytes, const std::vector<std::uint8_t>& held, std::size_t from) const
{
    std::size_t at = 0;
    for (const Stretch& s : stretches_) {
        std::memcpy(bytes.data() + s.offset, held.data() + at, s.length);
        at += s.length;
    }
    // The tail's length comes from the span, so the span must be exactly as long as the side
    // written. Growing 100 to 104 copies 4 bytes forward; backward, 100 is not past 104 and
    // nothing is copied.
    if (bytes.size() > from)
        std::memcpy(bytes.data() + from, held.data() + at, bytes.size() - from);
}

RomChange::Builder::Builder(std::span<const std::uint8_t> old, std::size_t newLength) : old_(old)
{
    change_.oldLength_ = old.size();
    change_.newLength_ = newLength;
    if (newLength > old.size())
        grown_.resize(newLength - old.size(), 0);
}

void RomChange::Builder::write(std::size_t offset, std::span<const std::uint8_t> bytes)
{
    const std::size_t newLength = change_.newLength_;
    if (offset >= newLength)
        return;
    bytes = bytes.first(std::min(bytes.size(), newLength - offset));
    const std::size_t end = offset + bytes.size();
    const std::size_t common = std::min(old_.size(), newLength);

    // Within both lengths: trimmed to the first and last byte that differs.
    std::size_t b = offset;
    // A write starting at or past common leaves e no higher than b, so nothing is stored here. Old
    // bytes 5 6 7 8 at offset 10 overwritten by 5 9 7 1 give b = 11 and e = 14, with the equal 7
    // kept inside.
    std::size_t e = std::min(end, common);
    while (b < e && bytes[b - offset] == old_[b])
        ++b;
    while (e > b && bytes[e - 1 - offset] == old_[e - 1])
        --e;
    if (b < e) {
        change_.stretches_.push_back({b, e - b});
        change_.old_.insert(change_.old_.end(), old_.begin() + static_cast<std::ptrdiff_t>(b),
                            old_.begin() + static_cast<std::ptrdiff_t>(e));
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(b - offset);
        change_.new_.insert(change_.new_.end(), from, from + static_cast<std::ptrdiff_t>(e - b));
    }

    // Past the old end: the grown bytes.
    if (end > old_.size()) {
        // With 100 old bytes, 5 bytes written at 98 put their last 3 at the start of grown_.
        const std::size_t g = std::max(offset, old_.size());
        std::memcpy(grown_.data() + (g - old_.size()), bytes.data() + (g - offset), end - g);
    }
}

RomChange RomChange::Builder::finish()
{
    // The tails go in after every stretch, because write() reads them from where the last stretch
    // ended.
    if (old_.size() > change_.newLength_)
        change_.old_.insert(change_.old_.end(), old_.begin() + static_cast<std::ptrdiff_t>(change_.newLength_),
                            old_.end());
    change_.new_.insert(change_.new_.end(), grown_.begin(), grown_.end());
    grown_.clear();
    return std::move(change_);
}

QString resultTooLargeReason(std::size_t newLength, std::size_t maxLength)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("The patched ROM would be %1 bytes, more than the %2 the program can open")
        .arg(english.toString(static_cast<qulonglong>(newLength)), english.toString(static_cast<qulonglong>(maxLength)));
}
