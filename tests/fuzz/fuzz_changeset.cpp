// Any sequence of edits, undos, redos, patches that grow or cut, Compares and
// opens: after each step the change set agrees with comparing the bytes with
// the baseline, offset by offset.
#include "fuzzsupport.h"
#include "patchfile.h"
#include "romdocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A little over three blocks, so that edits, cuts and growth cross block edges.
constexpr std::size_t RomSize = 3 * ChangeSet::BlockSize + 700;
// Patch records start, and compared baselines end, below this bound. It lies beyond RomSize, so a
// record can begin past the end of the ROM and make it grow.
constexpr std::size_t Reach = 4 * ChangeSet::BlockSize;

Bytes pattern(std::size_t size)
{
    return fillerBytes(size);
}

// Written once per process and then only read, since no step saves. Each open therefore finds
// exactly pattern(RomSize), which the baseline is reset to.
const QString& romPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("rom.nes"));
        QFile file(p);
        const Bytes bytes = pattern(RomSize);
        check(file.open(QIODevice::WriteOnly) &&
              file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                  static_cast<qint64>(bytes.size()));
        return p;
    }();
    return path;
}

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    // Input that runs out reads as zeros, so a step begun on the last bytes still completes.
    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    std::size_t number() { return static_cast<std::size_t>(byte()) << 8 | byte(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Big-endian, as IPS stores numbers: value 0x1234 in width 3 gives 00 12 34. Bits above the width
// are dropped.
void put(Bytes& out, std::size_t value, int width)
{
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// An IPS patch around ready-made records. A cut, when given, follows the EOF mark as a three-byte
// final length.
Bytes patchOf(const Bytes& records, std::optional<std::size_t> cut)
{
    Bytes patch = {'P', 'A', 'T', 'C', 'H'};
    patch.insert(patch.end(), records.begin(), records.end());
    patch.insert(patch.end(), {'E', 'O', 'F'});
    if (cut)
        put(patch, *cut, 3);
    return patch;
}

// Works out the changed offsets by brute force and holds every query to that list. An offset past
// the baseline's end counts as changed: baseline A B C against A X C D gives 1 and 3. A baseline
// longer than the document adds no offset and shows only in hasCut.
void agrees(const RomDocument& document, const Bytes& baseline, Input& in)
{
    const ChangeSet& changes = document.changes();
    const std::span<const std::uint8_t> bytes = document.bytes().span();
    std::vector<std::int32_t> expected;
    for (std::size_t o = 0; o < bytes.size(); ++o)
        if (o >= baseline.size() || bytes[o] != baseline[o])
            expected.push_back(static_cast<std::int32_t>(o));

    check(changes.baselineLength() == static_cast<std::int64_t>(baseline.size()));
    check(changes.hasCut() == (bytes.size() < baseline.size()));
    check(changes.changedCount() == static_cast<std::int64_t>(expected.size()));
    check(!changes.isChanged(-1) && !changes.isChanged(static_cast<std::int64_t>(bytes.size())));
    // The list is ascending, so k needs to move on only when its offset is met.
    std::size_t k = 0;
    for (std::size_t o = 0; o < bytes.size(); ++o) {
        const bool changed = k < expected.size() && expected[k] == static_cast<std::int32_t>(o);
        check(changes.isChanged(static_cast<std::int64_t>(o)) == changed);
        k += changed ? 1 : 0;
    }
    // Both walks start one place outside the document and must step strictly past the offset
    // given, or they would repeat it and not end.
    std::vector<std::int32_t> forward;
    for (auto o = changes.nextChange(-1); o; o = changes.nextChange(*o))
        forward.push_back(*o);
    check(forward == expected);
    std::vector<std::int32_t> backward;
    for (auto o = changes.previousChange(static_cast<std::int64_t>(bytes.size())); o; o = changes.previousChange(*o))
        backward.push_back(*o);
    std::reverse(backward.begin(), backward.end());
    check(backward == expected);

    // The window starts anywhere from -PageSize to Reach - 1, so it may hang over either end of
    // the document. Cells outside the document must be clear.
    const auto start = static_cast<std::int64_t>(in.number() % (Reach + PageSize)) - PageSize;
    const std::bitset<PageSize> cells = changes.changedCells(start);
    for (std::size_t c = 0; c < PageSize; ++c) {
        const std::int64_t o = start + static_cast<std::int64_t>(c);
        check(cells[c] == std::binary_search(expected.begin(), expected.end(), o));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in({data, size});
    RomDocument document;
    check(document.open(romPath()).ok());
    Bytes baseline = pattern(RomSize);
    // The step limit bounds the cost, as each step is followed by a comparison of the whole
    // document.
    for (int step = 0; step < 24 && !in.empty(); ++step) {
        switch (in.byte() % 7) {
        case 0: {
            // A cut can leave the document empty; the 1 then avoids a remainder by zero, and the
            // edit is tried at offset 0.
            const std::size_t at = in.number() % std::max<std::size_t>(document.bytes().span().size(), 1);
            document.setByte(static_cast<std::int64_t>(at), in.byte());
            break;
        }
        case 1:
            document.history().undo();
            break;
        case 2:
            document.history().redo();
            break;
        case 3: {
            Bytes records;
            // One to three run-length records: offset, a zero size that marks a run, a run length
            // of 1 to 5000, and the fill byte.
            for (int n = in.byte() % 3 + 1; n > 0; --n) {
                put(records, in.number() % Reach, 3);
                put(records, 0, 2);
                put(records, in.number() % 5000 + 1, 2);
                records.push_back(in.byte());
            }
            (void)applyPatch(document, patchOf(records, std::nullopt));
            break;
        }
        // The + 1 lets the cut equal the current length as well as any shorter one, down to 0.
        // Whether the patch is accepted is not checked; the change set must agree either way.
        case 4:
            (void)applyPatch(document, patchOf({}, in.number() % (document.bytes().span().size() + 1)));
            break;
        // Only this step and reopening move the baseline; edits, undo, redo and patches leave it
        // alone. It may come out shorter or longer than the document, or empty, in which case no
        // byte is altered.
        case 5: {
            baseline = pattern(in.number() % Reach);
            for (int n = in.byte() % 4; n > 0 && !baseline.empty(); --n)
                baseline[in.number() % baseline.size()] = in.byte();
            document.compareWith(ByteVector(baseline.begin(), baseline.end()));
            check(document.hasComparedOriginal() &&
                  std::equal(baseline.begin(), baseline.end(), document.comparedOriginal().begin(),
                             document.comparedOriginal().end()));
            break;
        }
        default:
            // Opening again must also drop the compared original, so the file's own bytes are the
            // baseline once more.
            check(document.open(romPath()).ok() && !document.hasComparedOriginal());
            baseline = pattern(RomSize);
            break;
        }
        agrees(document, baseline, in);
    }
    return 0;
}
