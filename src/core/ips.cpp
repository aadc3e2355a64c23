/*
 * Makes, parses and applies IPS patches. makeIpsPatch walks the changed stretches in rising order,
 * joins near ones and hands each to a PatchWriter, which appends literal and run records to one
 * buffer. In the other direction parseIpsPatch checks the whole patch before planIpsPatch settles
 * the new length and changeOf builds the new bytes. A record offset spelling "EOF" would read as
 * the end of the patch, so the writer steers record starts away from it. Literal records are views
 * into the patch bytes, which must outlive the parsed patch.
 */
#include "ips.h"

#include "bytedifference.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t Header[] = {'P', 'A', 'T', 'C', 'H'};
constexpr std::uint8_t Footer[] = {'E', 'O', 'F'};
constexpr std::size_t MaxRecordLength = 0xFFFF;
// A record at this offset begins with the bytes "EOF".
constexpr std::size_t EofOffset = 0x454F46;
// Bridging 5 unchanged bytes costs no more than the 5-byte header of a new record.
constexpr std::size_t BridgedGap = 5;
// A run record takes 8 bytes, fewer than 9 bytes written out.
constexpr std::size_t MinRunLength = 9;

// ---- writing ----

struct Piece {
    std::size_t begin;
    std::size_t end;
    bool run;
};

// Builds one patch in out_: writeChange for each stretch, then finish once, since it moves the
// buffer out. m_ is a view, so the modified bytes must outlive the writer.
class PatchWriter {
public:
    explicit PatchWriter(std::span<const std::uint8_t> modified) : m_(modified)
    {
        out_.insert(out_.end(), std::begin(Header), std::end(Header));
    }

    // Writes the records for the changed bytes in [begin, end).
    void writeChange(std::size_t begin, std::size_t end)
    {
        // The byte before is unchanged: taking it along writes what is already there.
        if (begin == EofOffset)
            --begin;
        splitIntoPieces(begin, end);
        moveBoundaryOffEof();
        for (const Piece& piece : pieces_)
            writePiece(piece);
    }

    std::size_t records() const { return records_; }

    std::vector<std::uint8_t> finish(std::optional<std::size_t> cutLength)
    {
        out_.insert(out_.end(), std::begin(Footer), std::end(Footer));
        if (cutLength)
            put(*cutLength, 3);
        return std::move(out_);
    }

private:
    // Runs of MinRunLength or more equal bytes, and literal stretches between them.
    void splitIntoPieces(std::size_t begin, std::size_t end)
    {
        pieces_.clear();
        // literal marks where the bytes not yet put in a piece begin; runs too short to pay stay
        // in it. 01 02, twelve 00s and 03 at offset 0 become literal [0, 2), run [2, 14) and
        // literal [14, 15).
        std::size_t literal = begin;
        std::size_t i = begin;
        while (i < end) {
            std::size_t j = i + 1;
            while (j < end && m_[j] == m_[i])
                ++j;
            if (j - i >= MinRunLength) {
                if (literal < i)
                    pieces_.push_back({literal, i, false});
                pieces_.push_back({i, j, true});
                literal = j;
            }
            i = j;
        }
        if (literal < end)
            pieces_.push_back({literal, end, false});
    }

    // A piece that would start at EofOffset gives or takes one byte across
    // its boundary with the piece before; a run keeps at least 8 bytes.
    void moveBoundaryOffEof()
    {
        // Starts at 1 because writeChange has already kept the first piece off the offset. Only
        // one piece can begin there, so the loop ends after moving it.
        for (std::size_t k = 1; k < pieces_.size(); ++k) {
            Piece& before = pieces_[k - 1];
            Piece& at = pieces_[k];
            if (at.begin != EofOffset)
                continue;
            // The piece before a literal is a run, as splitIntoPieces never puts two literals side
            // by side, so it has a byte to give.
            if (!at.run) {
                --before.end;
                --at.begin;
            } else if (!before.run) {
                // The literal takes the run's first byte; the other way round, a literal of one
                // byte would be left empty.
                ++before.end;
                ++at.begin;
            } else {
                // Two runs meet: the two bytes around the boundary become a literal.
                --before.end;
                ++at.begin;
                // insert may move the elements, so before and at must not be used after it.
                pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k), {EofOffset - 1, EofOffset + 1, false});
            }
            return;
        }
    }

    void writePiece(const Piece& piece)
    {
        std::size_t begin = piece.begin;
        while (begin < piece.end) {
            std::size_t end = std::min(piece.end, begin + MaxRecordLength);
            // The next record would start at end, so this one stops a byte short. When end is the
            // piece's own end, moveBoundaryOffEof has already dealt with the start of the piece
            // after it.
            if (end == EofOffset && end < piece.end)
                --end;
            put(begin, 3);
            if (piece.run) {
                put(0, 2);
                put(end - begin, 2);
                out_.push_back(m_[begin]);
            } else {
                put(end - begin, 2);
                out_.insert(out_.end(), m_.begin() + static_cast<std::ptrdiff_t>(begin),
                            m_.begin() + static_cast<std::ptrdiff_t>(end));
            }
            ++records_;
            begin = end;
        }
    }

    void put(std::size_t value, int width)
    {
        // High byte first: 0x1234 in width 2 gives 12 34. Bits above width bytes are dropped, so
        // the value must fit.
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            out_.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    std::span<const std::uint8_t> m_;
    std::vector<std::uint8_t> out_;
    std::vector<Piece> pieces_;
    std::size_t records_ = 0;
};

// ---- reading ----

QString offsetText(std::size_t offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

ParsedIpsPatch refused(const QString& reason)
{
    return {std::nullopt, reason};
}

std::size_t readNumber(std::span<const std::uint8_t> bytes, std::size_t at, int width)
{
    // Undoes put. The range is not tested here: the caller makes sure that width bytes remain from
    // at.
    std::size_t value = 0;
    for (int k = 0; k < width; ++k)
        value = value << 8 | bytes[at + static_cast<std::size_t>(k)];
    return value;
}

}  // namespace

MadeIpsPatch makeIpsPatch(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
{
    MadeIpsPatch made;
    if (original.size() > IpsAddressLimit || modified.size() > IpsAddressLimit) {
        made.status = MadeIpsPatch::Status::TooLarge;
        return made;
    }
    const Difference diff(original, modified);
    PatchWriter writer(modified);
    std::size_t at = diff.nextChanged(0);
    while (at < diff.end()) {
        const std::size_t begin = at;
        std::size_t end = diff.nextUnchanged(at);
        made.changedBytes += end - at;
        for (;;) {
            at = diff.nextChanged(end);
            // Changes at 10 and 16 have 16 - 11 = 5 unchanged bytes between them and are joined;
            // 10 and 17 are not. On leaving, at is already the start of the next stretch.
            if (at >= diff.end() || at - end > BridgedGap)
                break;
            end = diff.nextUnchanged(at);
            made.changedBytes += end - at;
        }
        writer.writeChange(begin, end);
    }
    // Equal lengths are required too, since a file that is only cut still needs a patch to carry
    // its new length.
    if (made.changedBytes == 0 && original.size() == modified.size())
        return made;
    made.status = MadeIpsPatch::Status::Made;
    made.records = writer.records();
    made.bytes = writer.finish(modified.size() < original.size() ? std::optional(modified.size()) : std::nullopt);
    return made;
}

ParsedIpsPatch parseIpsPatch(std::span<const std::uint8_t> patchBytes)
{
    const std::size_t size = patchBytes.size();
    if (size < std::size(Header) || !std::equal(std::begin(Header), std::end(Header), patchBytes.begin()))
        return refused(QStringLiteral("It does not start with \"PATCH\""));

    IpsPatch patch;
    std::size_t at = std::size(Header);
    for (;;) {
        // at never passes size, because each step forward is tested first, so this unsigned
        // difference cannot wrap.
        if (size - at < std::size(Footer))
            return refused(QStringLiteral("The file ends before \"EOF\""));
        // Tested before an offset is read, so 0x454F46 in an offset's place ends the records.
        if (std::equal(std::begin(Footer), std::end(Footer), patchBytes.begin() + static_cast<std::ptrdiff_t>(at))) {
            at += std::size(Footer);
            break;
        }
        const std::size_t offset = readNumber(patchBytes, at, 3);
        const QString pastEnd = QStringLiteral("The record for offset %1 runs past the end of the file");
        if (size - at < 5)
            return refused(pastEnd.arg(offsetText(offset)));
        const std::size_t length = readNumber(patchBytes, at + 3, 2);
        at += 5;
        IpsRecord record;
        record.offset = offset;
        if (length == 0) {
            if (size - at < 3)
                return refused(pastEnd.arg(offsetText(offset)));
            record.length = readNumber(patchBytes, at, 2);
            record.fill = patchBytes[at + 2];
            // With this refusal each parsed record covers at least one byte, and empty data can
            // stand for a run.
            if (record.length == 0)
                return refused(QStringLiteral("The run for offset %1 has a count of 0").arg(offsetText(offset)));
            at += 3;
        } else {
            if (size - at < length)
                return refused(pastEnd.arg(offsetText(offset)));
            record.length = length;
            record.data = patchBytes.subspan(at, length);
            at += length;
        }
        patch.records.push_back(record);
    }

    const std::size_t rest = size - at;
    if (rest == 3)
        patch.cutLength = readNumber(patchBytes, at, 3);
    else if (rest != 0)
        return refused(QStringLiteral("Bytes follow \"EOF\" that are not a 3-byte length"));
    return {std::move(patch), {}};
}

// ---- applying ----

namespace {

// The change from the stretches the records cover.
RomChange changeOf(const IpsPatch& patch, std::span<const std::uint8_t> bytes, std::size_t newLength)
{
    struct Range {
        std::size_t begin;
        std::size_t end;
        std::size_t scratch;  // where its new bytes start in the scratch
    };

    // The stretches the records cover within the new length, merged.
    std::vector<Range> ranges;
    ranges.reserve(patch.records.size());
    for (const IpsRecord& r : patch.records)
        if (r.offset < newLength)
            ranges.push_back({r.offset, std::min(r.offset + r.length, newLength), 0});
    // Sorting only the ranges leaves the records in patch order, which decides overlaps below: the
    // later record wins.
    std::sort(ranges.begin(), ranges.end(), [](const Range& x, const Range& y) { return x.begin < y.begin; });
    std::size_t kept = 0;
    for (const Range& r : ranges) {
        // In order of begin, only the last kept range can meet the next one, and touching ranges
        // join as well: [10, 20), [20, 25) and [22, 30) become [10, 30).
        if (kept > 0 && r.begin <= ranges[kept - 1].end)
            ranges[kept - 1].end = std::max(ranges[kept - 1].end, r.end);
        else
            ranges[kept++] = r;
    }
    ranges.resize(kept);

    // Their bytes after the patch: the old ones (0 past the old end), then
    // every record in order over them.
    std::size_t total = 0;
    for (Range& r : ranges) {
        // Ranges lie back to back in the scratch: [10, 30) and [100, 105) start at 0 and 20, for a
        // total of 25.
        r.scratch = total;
        total += r.end - r.begin;
    }
    std::vector<std::uint8_t> scratch(total, 0);
    for (const Range& r : ranges)
        if (r.begin < bytes.size())
            std::memcpy(scratch.data() + r.scratch, bytes.data() + r.begin, std::min(r.end, bytes.size()) - r.begin);
    for (const IpsRecord& rec : patch.records) {
        if (rec.offset >= newLength)
            continue;
        // Finds the last range that begins at or before the record. One exists and holds the
        // record whole, since the record itself went into the ranges. With ranges at 10 and 100,
        // offset 25 finds the first and writes 15 bytes into it.
        const auto in = std::upper_bound(ranges.begin(), ranges.end(), rec.offset,
                                         [](std::size_t offset, const Range& r) { return offset < r.begin; }) - 1;
        std::uint8_t* to = scratch.data() + in->scratch + (rec.offset - in->begin);
        const std::size_t n = std::min(rec.offset + rec.length, newLength) - rec.offset;
        if (rec.data.empty())
            std::memset(to, rec.fill, n);
        else
            std::memcpy(to, rec.data.data(), n);
    }

    // Each merged range one stretch, trimmed to its first and last changed byte.
    RomChange::Builder builder(bytes, newLength);
    for (const Range& r : ranges)
        builder.write(r.begin, std::span(scratch).subspan(r.scratch, r.end - r.begin));
    return builder.finish();
}

}  // namespace

IpsApplyPlan planIpsPatch(const IpsPatch& patch, std::span<const std::uint8_t> bytes, std::size_t maxLength)
{
    std::size_t grown = bytes.size();
    for (const IpsRecord& r : patch.records)
        grown = std::max(grown, r.offset + r.length);
    // The cut length can only shorten: with 100 old bytes and a record reaching 120, a cut of 110
    // gives 110 and a cut of 130 leaves 120.
    const std::size_t newLength = patch.cutLength && *patch.cutLength < grown ? *patch.cutLength : grown;
    // The limit applies after the cut and before changeOf allocates its scratch.
    if (newLength > maxLength)
        return {std::nullopt, resultTooLargeReason(newLength, maxLength)};
    return {changeOf(patch, bytes, newLength), {}};
}

IpsApplyPlan planIpsPatch(std::span<const std::uint8_t> patchBytes, std::span<const std::uint8_t> bytes,
                          std::size_t maxLength)
{
    ParsedIpsPatch parsed = parseIpsPatch(patchBytes);
    if (!parsed.patch)
        return {std::nullopt, parsed.reason};
    return planIpsPatch(*parsed.patch, bytes, maxLength);
}
