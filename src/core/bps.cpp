/*
 * Builds a patch from two buffers, and checks a patch against a ROM by building the patched bytes
 * in memory. The writing side walks a Difference, hands its unchanged and changed runs to
 * ActionWriter, and appends the checksums last, since the final one covers everything before it.
 * The reading side verifies that checksum before it parses a number, decides from sizes and
 * checksums whether the patch fits, and only then replays the actions. Both sides must advance the
 * TargetCopy cursor alike, because a copy stores a distance from where the previous one stopped.
 */
#include "bps.h"

#include "bytedifference.h"

#include <QLocale>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t Magic[] = {'B', 'P', 'S', '1'};
// The three CRC32s at the end.
constexpr std::size_t FooterSize = 12;
// "BPS1", three one-byte numbers and the footer.
constexpr std::size_t MinPatchSize = 19;

// The kind fills the low two bits of an action's number, the length minus one the bits above: a
// TargetRead of 5 bytes is 4 << 2 | 1 = 17.
enum Action : std::uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// An unchanged run shorter than this costs more as a SourceRead between two
// TargetReads than written out inside one.
constexpr std::size_t MinSourceRun = 4;
// A TargetCopy and the TargetRead it splits take up to about 8 bytes.
constexpr std::size_t MinRepeat = 9;

// The caller makes sure that four bytes exist from at on.
std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

QString crcText(std::uint32_t crc)
{
    // Padded so that leading zeros show: 0x1A2B reads 00001A2B.
    return QString::number(crc, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString sizeText(std::uint64_t size)
{
    // Grouped the English way whatever the user's locale: 40976 reads 40,976.
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(size));
}

PatchPlan refused(const QString& reason)
{
    return {PatchPlan::Status::Refused, std::nullopt, QStringLiteral("the patch is damaged: ") + reason};
}

const QString PastData = QStringLiteral("an action reaches past its data.");

// Writes the actions of makeBpsPatch.
class ActionWriter {
public:
    // Keeps a view of modified and a reference to out, so both must outlive the writer. Calls must
    // come in target order, as an action carries a length but no target position.
    ActionWriter(std::span<const std::uint8_t> modified, std::vector<std::uint8_t>& out) : m_(modified), out_(out) {}

    void sourceRead(std::size_t length) { action(SourceRead, length); }

    // The changed bytes [begin, end): written out, except that a run of one
    // byte repeated is its first byte and a TargetCopy of it.
    void changed(std::size_t begin, std::size_t end)
    {
        // Bytes in [literal, i) are scanned but not yet written; a short run stays among them and
        // joins the next TargetRead.
        std::size_t literal = begin;
        std::size_t i = begin;
        while (i < end) {
            std::size_t j = i + 1;
            while (j < end && m_[j] == m_[i])
                ++j;
            if (j - i >= MinRepeat) {
                // Includes the run's first byte, which the copy reads first. For 3 other bytes and
                // then ten of FF, this writes 4 bytes and the TargetCopy supplies the other 9.
                targetRead(literal, i + 1);
                // Each byte copied is the one written just before it.
                action(TargetCopy, j - i - 1);
                copyFrom(i);
                // The reader starts at i and copies j - i - 1 bytes, so its cursor stops at j - 1;
                // the next distance counts from there.
                targetCursor_ = j - 1;
                literal = j;
            }
            i = j;
        }
        targetRead(literal, end);
    }

private:
    void targetRead(std::size_t begin, std::size_t end)
    {
        // An empty run has no encoding: its length minus one would wrap around.
        if (begin == end)
            return;
        action(TargetRead, end - begin);
        out_.insert(out_.end(), m_.begin() + static_cast<std::ptrdiff_t>(begin),
                    m_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    void action(Action kind, std::size_t length) { appendBpsNumber(out_, (std::uint64_t(length) - 1) << 2 | kind); }

    // The lowest bit holds the direction. From cursor 20, position 50 is stored as 30 << 1 = 60
    // and position 15 as 5 << 1 | 1 = 11.
    void copyFrom(std::size_t at)
    {
        const bool back = at < targetCursor_;
        const std::uint64_t distance = back ? targetCursor_ - at : at - targetCursor_;
        appendBpsNumber(out_, distance << 1 | (back ? 1 : 0));
    }

    std::span<const std::uint8_t> m_;
    std::vector<std::uint8_t>& out_;
    std::size_t targetCursor_ = 0;
};

}  // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes)
{
    // The inner call yields zlib's starting value. crc32_z takes a size_t, so the length needs no
    // narrowing.
    return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

void appendBpsNumber(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (;;) {
        const auto x = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        // The reader adds one unit of the next byte's weight for going on, so it is taken off
        // here. 128 gives 00, leaves 1, which drops to 0, and ends with 80.
        --value;
    }
}

// On failure at stays where reading stopped, so the caller has to give up rather than go on from
// there.
std::optional<std::uint64_t> readBpsNumber(std::span<const std::uint8_t> bytes, std::size_t& at)
{
    std::uint64_t data = 0;
    std::uint64_t shift = 1;
    // Ten bytes carry 64 bits; the sums below stay exact while shift is at most 2^63.
    for (int k = 0; k < 10 && at < bytes.size(); ++k) {
        const std::uint8_t x = bytes[at++];
        const std::uint64_t part = (x & 0x7Fu) * shift;
        // Dividing back shows whether the product wrapped. At the tenth byte shift is 2^63, and
        // only 0 and 1 survive the multiplication.
        if (shift > 1 && part / shift != (x & 0x7Fu))
            return std::nullopt;
        if (data > UINT64_MAX - part)
            return std::nullopt;
        data += part;
        if (x & 0x80)
            return data;
        if (shift > (UINT64_MAX >> 7))
            return std::nullopt;
        shift <<= 7;
        if (data > UINT64_MAX - shift)
            return std::nullopt;
        data += shift;
    }
    return std::nullopt;
}

MadeBpsPatch makeBpsPatch(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
{
    MadeBpsPatch made;
    const Difference diff(original, modified);
    // Both tests are needed: a modified buffer that is just a shortened original has no changed
    // byte, yet needs a patch for its new size.
    if (original.size() == modified.size() && diff.nextChanged(0) == diff.end())
        return made;

    std::vector<std::uint8_t>& out = made.bytes;
    out.assign(std::begin(Magic), std::end(Magic));
    appendBpsNumber(out, original.size());
    appendBpsNumber(out, modified.size());
    appendBpsNumber(out, 0);
    ActionWriter writer(modified, out);
    std::size_t changedFrom = 0;  // where the changed bytes not yet written begin
    std::size_t i = diff.nextUnchanged(0);
    // Counts real differences only; short unchanged runs written out along with changes are left
    // out.
    made.changedBytes = i;
    while (i < diff.end()) {
        const std::size_t j = diff.nextChanged(i);
        // A short unchanged run between changes is written out with them.
        if (j - i >= MinSourceRun || i == changedFrom) {
            // i equals changedFrom only when the file begins unchanged. No change is pending then,
            // so even a one-byte run becomes a SourceRead, and this call writes nothing.
            writer.changed(changedFrom, i);
            writer.sourceRead(j - i);
            changedFrom = j;
        }
        i = diff.nextUnchanged(j);
        made.changedBytes += i - j;
    }
    // Writes the last change together with a short unchanged run after it, if there is one.
    writer.changed(changedFrom, modified.size());

    appendLe32(out, crc32Of(original));
    appendLe32(out, crc32Of(modified));
    appendLe32(out, crc32Of(out));
    made.status = MadeBpsPatch::Status::Made;
    return made;
}

PatchPlan planBpsPatch(std::span<const std::uint8_t> patchBytes, std::span<const std::uint8_t> bytes,
                       std::size_t maxLength)
{
    const std::size_t size = patchBytes.size();
    // The size test comes first, because in a patch of fewer than 16 bytes the subtractions here
    // and for body could wrap or cut into the magic.
    if (size < FooterSize + std::size(Magic) ||
        crc32Of(patchBytes.first(size - 4)) != readLe32(patchBytes, size - 4))
        return refused(QStringLiteral("its checksum does not match."));

    // The header's numbers come before the checks that need them.
    const std::span<const std::uint8_t> body = patchBytes.first(size - FooterSize);
    std::size_t at = std::size(Magic);
    const std::optional<std::uint64_t> sourceSize = readBpsNumber(body, at);
    // Each number is read only if the one before it was, so testing metadataSize stands for all
    // three.
    const std::optional<std::uint64_t> targetSize = sourceSize ? readBpsNumber(body, at) : std::nullopt;
    const std::optional<std::uint64_t> metadataSize = targetSize ? readBpsNumber(body, at) : std::nullopt;
    if (size < MinPatchSize || !metadataSize)
        return refused(PastData);
    // Checked before target is allocated, so an enormous size in the header claims no memory.
    if (*targetSize > maxLength)
        return {PatchPlan::Status::Refused, std::nullopt, resultTooLargeReason(*targetSize, maxLength)};

    const std::uint32_t sourceCrc = readLe32(patchBytes, size - 12);
    const std::uint32_t targetCrc = readLe32(patchBytes, size - 8);
    const std::uint32_t romCrc = crc32Of(bytes);
    const bool isSource = bytes.size() == *sourceSize && romCrc == sourceCrc;
    // Must precede the next test: when source and target are identical, a matching ROM would
    // otherwise count as AlreadyApplied.
    if (isSource && *sourceSize == *targetSize && sourceCrc == targetCrc)
        return {PatchPlan::Status::Unchanged, std::nullopt, {}};
    if (bytes.size() == *targetSize && romCrc == targetCrc)
        return {PatchPlan::Status::AlreadyApplied, std::nullopt, {}};
    if (!isSource)
        return {PatchPlan::Status::Refused, std::nullopt,
                QStringLiteral("the patch is for another ROM (it expects CRC32 %1 and %2 bytes; this ROM has %3 and %4 bytes).")
                    .arg(crcText(sourceCrc), sizeText(*sourceSize), crcText(romCrc), sizeText(bytes.size()))};

    // Compared with what is left instead of added to at, since the sum could overflow.
    if (*metadataSize > body.size() - at)
        return refused(PastData);
    at += static_cast<std::size_t>(*metadataSize);

    // The source is the ROM now: its size is sourceSize.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(*targetSize));
    const std::size_t sourceLength = bytes.size();
    std::size_t output = 0;
    std::size_t sourceCursor = 0;
    std::size_t targetCursor = 0;
    // Moves a copy cursor by a signed number; false when it would leave [0, limit].
    const auto move = [&body, &at](std::size_t& cursor, std::size_t limit) {
        const std::optional<std::uint64_t> delta = readBpsNumber(body, at);
        if (!delta)
            return false;
        // 60 moves on by 30, 11 moves back by 5. The cursor never exceeds limit, so limit - cursor
        // below cannot wrap.
        const std::uint64_t distance = *delta >> 1;
        if (*delta & 1) {
            if (distance > cursor)
                return false;
            cursor -= static_cast<std::size_t>(distance);
        } else {
            if (distance > limit - cursor)
                return false;
            cursor += static_cast<std::size_t>(distance);
        }
        return true;
    };
    while (at < body.size()) {
        const std::optional<std::uint64_t> word = readBpsNumber(body, at);
        if (!word)
            return refused(PastData);
        const std::uint64_t kind = *word & 3;
        const std::uint64_t length = (*word >> 2) + 1;
        // output never passes target.size(), so the subtraction cannot wrap. Past this test length
        // fits a size_t and each write below stays inside target.
        if (length > target.size() - output)
            return refused(QStringLiteral("its actions do not fill the result exactly."));
        const auto n = static_cast<std::size_t>(length);
        switch (kind) {
        case SourceRead:
            // SourceRead uses the same offset in source and target. When the target is longer,
            // output may already lie past the source, and the second subtraction would wrap.
            if (output > sourceLength || n > sourceLength - output)
                return refused(PastData);
            std::memcpy(target.data() + output, bytes.data() + output, n);
            break;
        case TargetRead:
            if (n > body.size() - at)
                return refused(PastData);
            std::memcpy(target.data() + output, body.data() + at, n);
            at += n;
            break;
        case SourceCopy:
            if (!move(sourceCursor, sourceLength) || n > sourceLength - sourceCursor)
                return refused(PastData);
            std::memcpy(target.data() + output, bytes.data() + sourceCursor, n);
            sourceCursor += n;
            break;
        case TargetCopy:
            // It may overlap what it writes, but reads only bytes written already.
            if (!move(targetCursor, output) || targetCursor >= output)
                return refused(PastData);
            // Must go upwards one byte at a time. With the cursor at 10, output at 11 and n = 9,
            // each step reads what the previous one wrote, repeating byte 10 nine times; memcpy
            // does not allow such an overlap.
            for (std::size_t k = 0; k < n; ++k)
                target[output + k] = target[targetCursor + k];
            targetCursor += n;
            break;
        }
        output += n;
    }
    // The loop refuses actions that overshoot the result; this catches those that stop short of
    // it.
    if (output != target.size())
        return refused(QStringLiteral("its actions do not fill the result exactly."));
    if (crc32Of(target) != targetCrc)
        return refused(QStringLiteral("the result's checksum does not match."));

    RomChange change = RomChange::between(bytes, target);
    if (change.empty())
        return {PatchPlan::Status::Unchanged, std::nullopt, {}};
    return {PatchPlan::Status::Ready, std::move(change), {}};
}
