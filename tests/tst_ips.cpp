/*
 * Checks making and applying IPS patches from both ends. Round-trip rows edit a synthetic ROM,
 * make a patch from the pair, decode it with the second reader in ipsbytes, hold its records to
 * the size rules, then plan the patch and run the change forward and back. Hand-built patches
 * cover refusals and exact effects on small buffers. Data-driven slots take their rows from the
 * slot of the same name ending in _data, whose columns must match the QFETCH names and types.
 */
#include "ips.h"
#include "ipsbytes.h"
#include "rombuffer.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

using namespace ipsbytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Kept as a size_t so it compares directly with record offsets. The patch rules below allow a
// boundary to shift by one byte on either side of it.
constexpr std::size_t EofOffset = 0x454F46;
// The limit passed to planIpsPatch. The refusal messages further down spell it out as 5,242,720,
// so those texts have to change along with the constant.
constexpr std::size_t Max = static_cast<std::size_t>(MaxRomFileSize);

// No two neighbours are equal, so only an edit makes a run.
Bytes pattern(std::size_t size)
{
    // A byte depends on its index alone, so a shorter pattern is a prefix of a longer one. Two
    // sizes therefore differ in length and nowhere else until an edit is applied.
    Bytes bytes(size);
    // The step between neighbours is 7, or 8 where i / 256 goes up, and neither is 0 modulo 256.
    // Inverting a stretch keeps its neighbours unequal too, so value -1 edits stay literal.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

Bytes toBytes(const QByteArray& text)
{
    // Copies by iterator, so zero bytes inside the patch text survive.
    return Bytes(text.begin(), text.end());
}

QByteArray toArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// An edit of the round-trip table: count bytes from at, each inverted
// (value -1) or set to value.
struct Edit {
    // An offset into the modified buffer. It is signed, as is count, so rows can be written with
    // plain integer arithmetic.
    qint64 at;
    qint64 count;
    int value;
};

// The rules that keep a patch small, checked on the records a patcher sees.
// Returns what is wrong, or an empty text.
QString recordRuleBroken(const Bytes& original, const Bytes& modified, const Decoded& d)
{
    // Bytes beyond the old end count as changed whatever their value. The size test comes first
    // and keeps original[i] in range.
    auto changed = [&](std::size_t i) { return i >= original.size() || original[i] != modified[i]; };
    std::vector<int> cover(modified.size(), 0);  // 0 none, 1 literal, 2 run
    for (std::size_t k = 0; k < d.records.size(); ++k) {
        const Decoded::Record& r = d.records[k];
        // Such an offset is written as the three bytes of the end marker, so a reader would stop
        // there instead of reading a record.
        if (r.offset == EofOffset)
            return QStringLiteral("record %1 starts at 0x454F46").arg(k);
        // One comparison covers both faults, since a record that begins before the previous end is
        // either misplaced or overlapping. Touching records pass and are examined below.
        if (k > 0 && r.offset < d.records[k - 1].end())
            return QStringLiteral("record %1 is out of order or overlaps the one before").arg(k);
        // Has to come before the loop that fills cover, which is sized to the modified buffer.
        if (r.end() > modified.size())
            return QStringLiteral("record %1 writes past the new end").arg(k);
        for (std::size_t i = r.offset; i < r.end(); ++i)
            cover[i] = r.run ? 2 : 1;
        if (k > 0 && d.records[k - 1].end() == r.offset) {
            // Touching records of one kind: only a full record or the step around 0x454F46 splits them.
            const Decoded::Record& p = d.records[k - 1];
            // Two literals are of one kind; two runs are only if they repeat the same byte. That
            // byte is read from modified, which is valid because the caller has already confirmed
            // that the decoded result equals modified.
            const bool sameKind = p.run == r.run && (!r.run || modified[p.offset] == modified[r.offset]);
            // A length field has two bytes, so 0xFFFF is the longest record and a split after it
            // is forced. The other accepted split ends at 0x454F45, which makes the next record
            // start one byte before the forbidden offset.
            if (sameKind && p.length != 0xFFFF && p.end() != EofOffset - 1)
                return QStringLiteral("records %1 and %2 could have been one").arg(k - 1).arg(k);
        }
        // A run record takes 8 bytes: offset 3, zero length 2, count 2, value 1. Nine equal bytes
        // is the first length at which that is less than the data itself.
        if (r.run && r.length < 9) {
            // The tail of an overlong run may be short: 65,540 equal bytes become a run of 65,535
            // and one of 5.
            const bool splitRemainder = k > 0 && d.records[k - 1].run && d.records[k - 1].end() == r.offset &&
                                        modified[d.records[k - 1].offset] == modified[r.offset];
            // Runs beside 0x454F46 may lose a byte to the neighbouring literal. Nine equal bytes
            // from 0x454F46 leave a run of 8 at 0x454F47, and nine ending just before it leave a
            // run of 8 that ends at 0x454F45.
            if (!splitRemainder && r.offset != EofOffset + 1 && r.end() != EofOffset - 1)
                return QStringLiteral("run record %1 holds only %2 bytes").arg(k).arg(r.length);
        }
    }
    // Unchanged bytes are covered exactly when fewer than 6 of them lie between
    // changes (and the byte taken along before 0x454F46).
    std::size_t i = 0;
    // Walks the buffer one unchanged stretch at a time, [i, j), stepping over changed bytes
    // singly.
    while (i < modified.size()) {
        if (changed(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < modified.size() && !changed(j))
            ++j;
        // A further record costs 5 bytes of offset and length, so carrying up to 5 unchanged bytes
        // is no larger than starting anew. Changes at 100 and 106 leave 5 between them and are
        // joined; 100 and 107 leave 6 and are not. A stretch at either end of the buffer has a
        // change on one side at most and is not bridged.
        const bool bridged = i > 0 && j < modified.size() && j - i < 6;
        // The exception goes one way: the byte at 0x454F45 may be covered without need, but a
        // bridged byte left uncovered is still reported.
        for (std::size_t k = i; k < j; ++k)
            if ((cover[k] != 0) != bridged && !(k == EofOffset - 1 && cover[k] != 0))
                return QStringLiteral("unchanged byte 0x%1 is %2covered").arg(k, 0, 16).arg(bridged ? QLatin1String("not ") : QLatin1String(""));
        i = j;
    }
    // 9 or more equal bytes inside a change are written as a run, but for the
    // bytes beside 0x454F46 that a boundary moved into a literal.
    i = 0;
    // Measures stretches of equal covered bytes from the buffer, not from the records, so a run
    // wrongly cut into literals is noticed.
    while (i < modified.size()) {
        std::size_t j = i + 1;
        while (j < modified.size() && cover[i] != 0 && cover[j] != 0 && modified[j] == modified[i])
            ++j;
        if (cover[i] != 0 && j - i >= 9)
            for (std::size_t k = i; k < j; ++k)
                if (cover[k] != 2 && k != EofOffset - 1 && k != EofOffset)
                    return QStringLiteral("byte 0x%1 of a run of %2 is in a literal record").arg(k, 0, 16).arg(j - i);
        i = j;
    }
    // A cut is expected exactly when the buffer got shorter. Growth is carried by records, so a
    // cut length there counts as an error too.
    const std::optional<std::size_t> cut =
        modified.size() < original.size() ? std::optional(modified.size()) : std::nullopt;
    // Compares presence as well as value; the message shows an absent cut as -1.
    if (d.cut != cut)
        return QStringLiteral("the cut length is %1, not %2")
            .arg(d.cut ? qint64(*d.cut) : -1)
            .arg(cut ? qint64(*cut) : -1);
    return {};
}

// Puts a planned change in place, as the document does, and takes it back.
Bytes forward(Bytes bytes, const RomChange& change)
{
    // Resizing comes first: it makes room for grown bytes, or drops the tail when the ROM gets
    // shorter, before the new bytes are written. The buffer is taken by value, so the caller keeps
    // its own copy for comparison.
    bytes.resize(change.newLength());
    change.writeNew(bytes);
    return bytes;
}
Bytes back(Bytes bytes, const RomChange& change)
{
    // After a cut this brings the lost tail back as zeros, and writeOld then has to fill in the
    // real bytes. After growth it drops what was added.
    bytes.resize(change.oldLength());
    change.writeOld(bytes);
    return bytes;
}

}  // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template at global
// scope. It lets the edits travel through the test table.
Q_DECLARE_METATYPE(Edit)

class TestIps : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        // The two sizes may differ, which makes a row test growth or a cut. The last column is the
        // exact number of records expected, so a patch that applies correctly but is split
        // differently still fails.
        QTest::addColumn<qint64>("originalSize");
        QTest::addColumn<qint64>("modifiedSize");
        QTest::addColumn<QList<Edit>>("edits");
        QTest::addColumn<int>("records");

        const qint64 small = 4096;
        const qint64 big = 200000;
        const qint64 nearEof = 0x460000;  // holds 0x454F46 with room after it
        using E = QList<Edit>;
        QTest::newRow("no change") << small << small << E{} << 0;
        QTest::newRow("one byte") << small << small << E{{100, 1, -1}} << 1;
        QTest::newRow("adjacent bytes") << small << small << E{{100, 1, -1}, {101, 1, -1}} << 1;
        QTest::newRow("5 unchanged bytes apart share a record") << small << small << E{{100, 1, -1}, {106, 1, -1}} << 1;
        QTest::newRow("6 unchanged bytes apart do not") << small << small << E{{100, 1, -1}, {107, 1, -1}} << 2;
        QTest::newRow("a run of 9") << small << small << E{{100, 9, 0x0F}} << 1;
        QTest::newRow("8 equal bytes stay literal") << small << small << E{{100, 8, 0x0F}} << 1;
        // A literal of 3, a run of 20 and a literal of 3: the run is long enough to be taken out
        // of the middle.
        QTest::newRow("a run inside a change") << small << small
                                              << E{{100, 3, -1}, {103, 20, 0x0F}, {123, 3, -1}} << 3;
        // Touching runs of different bytes cannot share a record, as a run holds one value.
        QTest::newRow("two runs side by side") << small << small << E{{100, 12, 0x0F}, {112, 12, 0x30}} << 2;
        // 185 already holds 0x0F: the run spans an unchanged byte.
        QTest::newRow("a run across an unchanged byte") << small << small << E{{180, 10, 0x0F}} << 1;
        QTest::newRow("first and last byte") << small << small << E{{0, 1, -1}, {small - 1, 1, -1}} << 2;
        QTest::newRow("every byte") << small << small << E{{0, small, -1}} << 1;
        QTest::newRow("a change of 65,535 bytes") << big << big << E{{1000, 65535, -1}} << 1;
        // One byte over the longest record gives 65,535 + 1. The next row needs 65,535 + 65,535 +
        // 8,930.
        QTest::newRow("a change of 65,536 bytes") << big << big << E{{1000, 65536, -1}} << 2;
        QTest::newRow("a change longer than 65,535 bytes") << big << big << E{{1000, 140000, -1}} << 3;
        QTest::newRow("a run longer than 65,535 bytes") << big << big << E{{1000, 70000, 0x0F}} << 2;
        QTest::newRow("longer than the original") << small << small + 904 << E{} << 1;
        // The change at 4093 and the growth from 4096 have two unchanged bytes between them, so
        // one record spans the old end.
        QTest::newRow("longer, with a change just before the old end")
            << small << small + 904 << E{{small - 3, 1, -1}} << 1;
        // Added zeros still need a record, or the patched ROM would keep its old length.
        QTest::newRow("longer by a run of zeros") << small << small + 904 << E{{small, 904, 0}} << 1;
        QTest::newRow("longer by more than 65,535 bytes") << small << small + 70000 << E{} << 2;
        QTest::newRow("from an empty original") << qint64(0) << qint64(100) << E{} << 1;
        QTest::newRow("shorter than the original") << small << qint64(3000) << E{} << 0;
        QTest::newRow("shorter, with a change") << small << qint64(3000) << E{{10, 1, -1}} << 1;
        // A patch can consist of a cut alone, here to length 0, without a record.
        QTest::newRow("emptied") << small << qint64(0) << E{} << 0;
        QTest::newRow("an edited ROM of 4,600,000 bytes")
            << qint64(4600000) << qint64(4600000)
            << E{{0x10, 4, 0x0F}, {0x8010, 4, -1}, {0x20000, 64, 0x30}, {0x454F40, 16, -1}, {4599996, 4, 0x16}} << 5;

        // Around 0x454F46, which reads as "EOF" when a record starts there.
        QTest::newRow("a byte at 0x454F45") << nearEof << nearEof << E{{0x454F45, 1, -1}} << 1;
        // The record has to start at 0x454F45 and rewrites that unchanged byte, so it holds two
        // bytes for one change.
        QTest::newRow("a byte at 0x454F46") << nearEof << nearEof << E{{0x454F46, 1, -1}} << 1;
        QTest::newRow("a byte at 0x454F47") << nearEof << nearEof << E{{0x454F47, 1, -1}} << 1;
        // The literal takes 0x454F45 and 0x454F46, then a run of 19 starts at 0x454F47.
        QTest::newRow("a run from 0x454F46") << nearEof << nearEof << E{{0x454F46, 20, 0x0F}} << 2;
        QTest::newRow("a run from 0x454F45") << nearEof << nearEof << E{{0x454F45, 20, 0x0F}} << 1;
        // The run gives up its last byte and ends at 0x454F45 with 8 bytes; the literal starts
        // there and holds 4.
        QTest::newRow("a literal after a run, meeting at 0x454F46")
            << nearEof << nearEof << E{{0x454F3D, 9, 0x0F}, {0x454F46, 3, -1}} << 2;
        QTest::newRow("a run after a literal, meeting at 0x454F46")
            << nearEof << nearEof << E{{0x454F40, 6, -1}, {0x454F46, 9, 0x0F}} << 2;
        // The first run stops at 0x454F45, a literal carries the two bytes there and at 0x454F46,
        // and the second run goes on with the remaining 9.
        QTest::newRow("two runs meeting at 0x454F46")
            << nearEof << nearEof << E{{0x454F30, 0x16, 0x0F}, {0x454F46, 10, 0x30}} << 3;
        // A full first record would end right before 0x454F46 and make the second one start on it.
        // The first is therefore 65,534 bytes long and the second 4,466.
        QTest::newRow("a long change whose split falls on 0x454F46")
            << nearEof << nearEof << E{{EofOffset - 65535, 70000, -1}} << 2;
        QTest::newRow("a long run whose split falls on 0x454F46")
            << nearEof << nearEof << E{{EofOffset - 65535, 70000, 0x0F}} << 2;
        QTest::newRow("growth from 0x454F46") << qint64(EofOffset) << qint64(EofOffset) + 10 << E{} << 1;
        // Here the three bytes of the cut length spell the end marker as well, right after the
        // real one.
        QTest::newRow("cut to 0x454F46") << nearEof << qint64(EofOffset) << E{} << 0;
    }
    void roundTrip()
    {
        QFETCH(qint64, originalSize);
        QFETCH(qint64, modifiedSize);
        QFETCH(QList<Edit>, edits);
        QFETCH(int, records);

        const Bytes original = pattern(static_cast<std::size_t>(originalSize));
        Bytes modified = pattern(static_cast<std::size_t>(modifiedSize));
        for (const Edit& e : edits) {
            // Guards the writes below against a row whose edit reaches past the modified size.
            QVERIFY(e.at + e.count <= modifiedSize);
            for (qint64 i = e.at; i < e.at + e.count; ++i)
                modified[i] = static_cast<std::uint8_t>(e.value < 0 ? ~modified[i] : e.value);
        }
        // Counted without help from the patch maker. Added bytes count, bytes lost to a cut do
        // not, and neither do unchanged bytes that a record carries along.
        std::size_t changed = modified.size() > original.size() ? modified.size() - original.size() : 0;
        for (std::size_t i = 0; i < std::min(original.size(), modified.size()); ++i)
            changed += original[i] != modified[i] ? 1 : 0;

        const MadeIpsPatch made = makeIpsPatch(original, modified);
        // Vector equality includes the length, so a row that only cuts the ROM goes on to the Made
        // branch even though its changed count is 0.
        if (original == modified) {
            QCOMPARE(made.status, MadeIpsPatch::Status::Same);
            QVERIFY(made.bytes.empty());
            return;
        }
        QCOMPARE(made.status, MadeIpsPatch::Status::Made);
        QCOMPARE(made.changedBytes, changed);
        QCOMPARE(made.records, std::size_t(records));

        const Decoded decoded = applyLikeAPatcher(made.bytes, original);
        QVERIFY2(decoded.ok, "the patch does not parse");
        // Must hold before recordRuleBroken runs, because that function takes the value of a run
        // from modified.
        QVERIFY(decoded.result == modified);
        QCOMPARE(decoded.records.size(), std::size_t(records));
        const QString broken = recordRuleBroken(original, modified, decoded);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));

        // The same patch goes through the program's own reader, and its change must lead to
        // modified and back again.
        const IpsApplyPlan plan = planIpsPatch(made.bytes, original, Max);
        QVERIFY2(plan.change, qPrintable(plan.reason));
        QVERIFY(forward(original, *plan.change) == modified);
        QVERIFY(back(modified, *plan.change) == original);
    }

    // Offsets are three bytes: an original of 16 MiB can still be cut, one byte more cannot be addressed.
    void addressLimit_data()
    {
        QTest::addColumn<qint64>("originalSize");
        QTest::addColumn<qint64>("modifiedSize");
        QTest::addColumn<bool>("made");
        // The highest three-byte offset, 0xFFFFFF, is the last byte of a 16 MiB file. The limit
        // applies to the original and to the buffer, hence a row for each.
        QTest::newRow("original of 16 MiB") << qint64(IpsAddressLimit) << qint64(4096) << true;
        QTest::newRow("original one byte larger") << qint64(IpsAddressLimit) + 1 << qint64(4096) << false;
        QTest::newRow("buffer one byte larger") << qint64(4096) << qint64(IpsAddressLimit) + 1 << false;
    }
    void addressLimit()
    {
        QFETCH(qint64, originalSize);
        QFETCH(qint64, modifiedSize);
        QFETCH(bool, made);
        const Bytes original(static_cast<std::size_t>(originalSize), 0x11);
        Bytes modified(static_cast<std::size_t>(modifiedSize), 0x11);
        // One differing byte gives the patch a record besides the cut.
        modified[7] = 0x22;
        const MadeIpsPatch patch = makeIpsPatch(original, modified);
        QCOMPARE(patch.status, made ? MadeIpsPatch::Status::Made : MadeIpsPatch::Status::TooLarge);
        if (made) {
            const Decoded decoded = applyLikeAPatcher(patch.bytes, original);
            QVERIFY(decoded.ok);
            QVERIFY(decoded.result == modified);
        }
    }

    // Every damage is refused with its reason before anything is planned.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("reason");
        const QString noHeader = QStringLiteral("It does not start with \"PATCH\"");
        const QString noEof = QStringLiteral("The file ends before \"EOF\"");
        const QString trailing = QStringLiteral("Bytes follow \"EOF\" that are not a 3-byte length");
        const QString pastEnd = QStringLiteral("The record for offset 0x000010 runs past the end of the file");
        QTest::newRow("empty file") << QByteArray() << noHeader;
        // The literals are split so that header and end marker stay readable; the compiler joins
        // them.
        QTest::newRow("another header") << QByteArray("PATCX" "EOF") << noHeader;
        QTest::newRow("lower-case header") << QByteArray("patch" "EOF") << noHeader;
        QTest::newRow("header cut short") << QByteArray("PATC") << noHeader;
        QTest::newRow("header only") << QByteArray("PATCH") << noEof;
        QTest::newRow("EOF cut short") << QByteArray("PATCHEO") << noEof;
        QTest::newRow("no EOF after a record") << "PATCH" + rec(0x10, "A") << noEof;
        QTest::newRow("record header cut short") << "PATCH" + number(0x10, 3) + number(1, 1) << pastEnd;
        QTest::newRow("record data cut short") << "PATCH" + number(0x10, 3) + number(4, 2) + "ABC" << pastEnd;
        // The record claims 6 bytes and 5 remain, counting the end marker. The marker must not be
        // taken for data or for a proper end.
        QTest::newRow("record data one byte short, then EOF")
            << "PATCH" + number(0x10, 3) + number(6, 2) + "AB" + "EOF" << pastEnd;
        // A length of 0 announces a run, which then needs a two-byte count and one value byte; the
        // value is absent.
        QTest::newRow("run without its byte") << "PATCH" + number(0x10, 3) + number(0, 2) + number(5, 2) << pastEnd;
        QTest::newRow("run count 0") << ipsPatch(run(0x10, 0, 'A'))
                                     << QStringLiteral("The run for offset 0x000010 has a count of 0");
        // After the marker, either nothing or exactly 3 bytes is accepted, so 1, 2 and 4 are
        // tried.
        QTest::newRow("1 byte after EOF") << ipsPatch({}, QByteArray(1, '\0')) << trailing;
        QTest::newRow("2 bytes after EOF") << ipsPatch({}, QByteArray(2, '\0')) << trailing;
        QTest::newRow("4 bytes after EOF") << ipsPatch({}, QByteArray(4, '\0')) << trailing;
        // The offset is taken for the marker, which leaves length, data and the real marker, 2 + 2
        // + 3 = 7 bytes, behind it.
        QTest::newRow("a record at 0x454F46 reads as EOF") << ipsPatch(rec(0x454F46, "AB")) << trailing;
        QTest::newRow("a record past the largest ROM")
            << ipsPatch(rec(Max, "A"))
            << QStringLiteral("The patched ROM would be 5,242,721 bytes, more than the 5,242,720 the program can open");
        // 0x4FFFFF is 5,242,879, and adding 65,535 gives the 5,308,414 in the message.
        QTest::newRow("a run past the largest ROM")
            << ipsPatch(run(0x4FFFFF, 0xFFFF, 'A'))
            << QStringLiteral("The patched ROM would be 5,308,414 bytes, more than the 5,242,720 the program can open");
        // The cut length lies above the 5,242,721 bytes the record reaches, so it is ignored and
        // the size limit still applies.
        QTest::newRow("a cut that does not shorten cannot save it")
            << ipsPatch(rec(Max, "A"), number(Max + 5, 3))
            << QStringLiteral("The patched ROM would be 5,242,721 bytes, more than the 5,242,720 the program can open");
        QTest::newRow("damage after good records") << ipsPatch(rec(0x10, "AB") + run(0x20, 0, 'A'))
                                                  << QStringLiteral("The run for offset 0x000020 has a count of 0");
    }
    void refused()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, reason);
        const Bytes target = pattern(100);
        const IpsApplyPlan plan = planIpsPatch(toBytes(patch), target, Max);
        // A refusal leaves the optional change empty, even when good records came before the
        // damage.
        QVERIFY(!plan.change);
        QCOMPARE(plan.reason, reason);
    }

    // What a read patch does to a buffer, and what its change keeps to take it back.
    void applied_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<int>("first");  // first changed offset; -1: the change is empty
        QTest::addColumn<int>("held");   // old and new bytes the change keeps

        const QByteArray t("abcdefgh");
        QTest::newRow("no records") << t << ipsPatch({}) << t << -1 << 0;
        QTest::newRow("a record inside") << t << ipsPatch(rec(2, "XY")) << QByteArray("abXYefgh") << 2 << 4;
        QTest::newRow("a record of the bytes there") << t << ipsPatch(rec(2, "cd")) << t << -1 << 0;
        // The record writes three bytes, but b and d are already there. Only offset 2 is kept: one
        // old byte and one new.
        QTest::newRow("only the bytes that differ are kept")
            << t << ipsPatch(rec(1, "bXd")) << QByteArray("abXdefgh") << 2 << 2;
        QTest::newRow("two stretches") << t << ipsPatch(rec(1, "B") + rec(6, "G")) << QByteArray("aBcdefGh") << 1 << 4;
        QTest::newRow("the later of two overlapping records wins")
            << t << ipsPatch(rec(2, "XY") + rec(3, "Z")) << QByteArray("abXZefgh") << 2 << 4;
        QTest::newRow("records out of order") << t << ipsPatch(rec(6, "G") + rec(0, "A")) << QByteArray("AbcdefGh") << 0
                                              << 4;
        QTest::newRow("a run") << t << ipsPatch(run(1, 3, 'Q')) << QByteArray("aQQQefgh") << 1 << 6;
        // Offsets 3 and 4 are filled with zeros and count as new bytes along with Z. Nothing was
        // there before, so 3 bytes are held instead of 6.
        QTest::newRow("a record past the end grows with zeros")
            << QByteArray("abc") << ipsPatch(rec(5, "Z")) << QByteArray("abc\0\0Z", 6) << 3 << 3;
        QTest::newRow("a record across the end") << QByteArray("abc") << ipsPatch(rec(2, "XYZ")) << QByteArray("abXYZ")
                                                 << 2 << 4;
        QTest::newRow("a record of zeros past the end still grows")
            << QByteArray("abc") << ipsPatch(rec(3, QByteArray(2, '\0'))) << QByteArray("abc\0\0", 5) << 3 << 2;
        QTest::newRow("a run past the end") << QByteArray("abc") << ipsPatch(run(4, 2, 'R'))
                                            << QByteArray("abc\0RR", 6) << 3 << 3;
        // The three lost bytes are held for undo. The first changed offset is 4, the last byte
        // that remains, since offset 5 no longer exists; a cut to nothing reports 0.
        QTest::newRow("a cut") << t << ipsPatch({}, number(5, 3)) << QByteArray("abcde") << 4 << 3;
        QTest::newRow("a cut to nothing") << QByteArray("abc") << ipsPatch({}, number(0, 3)) << QByteArray() << 0 << 3;
        QTest::newRow("a cut at the length is ignored") << QByteArray("abc") << ipsPatch({}, number(3, 3))
                                                        << QByteArray("abc") << -1 << 0;
        QTest::newRow("a cut one past the length is ignored") << QByteArray("abc") << ipsPatch({}, number(4, 3))
                                                             << QByteArray("abc") << -1 << 0;
        QTest::newRow("a cut past the length is ignored") << QByteArray("abc") << ipsPatch(rec(0, "A"), number(9, 3))
                                                          << QByteArray("Abc") << 0 << 2;
        // The cut is applied after the records: the buffer grows to 6 and is cut to 4. Compared
        // with the start, one added zero is left, so 1 byte is held.
        QTest::newRow("a cut of what a record grew") << QByteArray("abc") << ipsPatch(rec(5, "Z"), number(4, 3))
                                                     << QByteArray("abc\0", 4) << 3 << 1;
        // The g replaced by X holds 2 bytes and the lost h holds 1; Y and Z fall beyond the cut
        // and leave no trace.
        QTest::newRow("a cut inside a record") << t << ipsPatch(rec(6, "XYZ"), number(7, 3)) << QByteArray("abcdefX")
                                               << 6 << 3;
        // The size limit is judged on the final length, 2 here, not on the furthest byte a record
        // touches.
        QTest::newRow("a cut saves a record past the largest ROM")
            << QByteArray("abc") << ipsPatch(rec(Max, "Z"), number(2, 3)) << QByteArray("ab") << 1 << 1;
    }
    void applied()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, result);
        QFETCH(int, first);
        QFETCH(int, held);
        const Bytes before = toBytes(target);
        const IpsApplyPlan plan = planIpsPatch(toBytes(patch), before, Max);
        QVERIFY2(plan.change, qPrintable(plan.reason));
        const RomChange& change = *plan.change;
        QCOMPARE(change.empty(), first < 0);
        // The offset is asked for only when there is a change, as an empty one has none to report.
        if (first >= 0)
            QCOMPARE(change.firstChangedOffset(), std::size_t(first));
        QCOMPARE(change.heldBytes(), std::size_t(held));
        const Bytes after = forward(before, change);
        QCOMPARE(toArray(after), result);
        QCOMPARE(toArray(back(after, change)), target);
        // The independent reading agrees.
        const Decoded decoded = applyLikeAPatcher(toBytes(patch), before);
        // Checks the expected bytes in the table against the second reader, so a mistake shared by
        // the row and the planner would show.
        QVERIFY(decoded.ok);
        QCOMPARE(toArray(decoded.result), result);
    }

    // The largest ROM is accepted; bytes grown into it are 0 up to the record.
    void growsToTheLargestRom()
    {
        const Bytes target = pattern(1000);
        // The record writes the last byte the limit permits; one offset further is the refused row
        // above.
        const IpsApplyPlan plan = planIpsPatch(toBytes(ipsPatch(rec(Max - 1, "Z"))), target, Max);
        QVERIFY2(plan.change, qPrintable(plan.reason));
        const Bytes after = forward(target, *plan.change);
        QCOMPARE(after.size(), Max);
        QVERIFY(std::equal(target.begin(), target.end(), after.begin()));
        QVERIFY(std::all_of(after.begin() + 1000, after.end() - 1, [](std::uint8_t b) { return b == 0; }));
        QCOMPARE(after.back(), std::uint8_t('Z'));
        // The zero-filled gap belongs to the change, so it begins at the old end and not at the
        // record.
        QCOMPARE(plan.change->firstChangedOffset(), std::size_t(1000));
    }

    // Undo keeps what a patch replaced, not the ROM: a few scattered bytes in a
    // large buffer hold a few bytes.
    void fewChangesHoldFewBytes()
    {
        const Bytes original = pattern(Max);
        Bytes modified = original;
        // One byte near the start, one in the middle and the very last, far enough apart that
        // their records cannot merge.
        for (std::size_t at : {std::size_t(10), std::size_t(200000), Max - 1})
            modified[at] = static_cast<std::uint8_t>(~modified[at]);
        const MadeIpsPatch made = makeIpsPatch(original, modified);
        QCOMPARE(made.status, MadeIpsPatch::Status::Made);
        const IpsApplyPlan plan = planIpsPatch(made.bytes, original, Max);
        QVERIFY(plan.change);
        // Three changed bytes, each kept as one old and one new value. Holding the span between
        // them would run to millions.
        QCOMPARE(plan.change->heldBytes(), std::size_t(6));
    }
};

// Runs the slots under a QCoreApplication, with no display needed. Because the Q_OBJECT class is
// declared in a .cpp file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestIps)
#include "tst_ips.moc"
