// BPS patches: numbers, hand-made patches of every action, every refusal in
// its order, and patches the program makes read back by it and by an applier
// written from the format's description.
#include "bps.h"
#include "bpsbytes.h"
#include "rombuffer.h"

#include <QTest>

#include <cstdint>
#include <random>
#include <vector>

using namespace bpsbytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The size limit handed to planBpsPatch. The rows below stand on both sides of it: Max is let
// through and Max + 1 is refused.
constexpr std::size_t Max = static_cast<std::size_t>(MaxRomFileSize);

// Converting char to uint8_t wraps modulo 256, so bytes from 80 to FF keep their bit pattern even
// where char is signed.
Bytes toBytes(const QByteArray& text)
{
    return Bytes(text.begin(), text.end());
}

// Copies with an explicit length, so zero bytes inside a patch or ROM do not end the array early.
QByteArray toArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QString damaged(const QString& why)
{
    return QStringLiteral("the patch is damaged: ") + why;
}

const QString PastData = damaged(QStringLiteral("an action reaches past its data."));
const QString NotFilled = damaged(QStringLiteral("its actions do not fill the result exactly."));

// Ten different letters, so a copy from a wrong offset gives a wrong letter and cannot pass by
// chance. The hand-made patches are written against these ten bytes.
const QByteArray Source("abcdefghij");

// The bytes and the patch's own CRC of them.
QByteArray sealed(const QByteArray& bytes)
{
    // The CRC covers everything passed in, including the source and target CRCs when the caller
    // put them at the end. The result therefore gets past the patch checksum and reaches the later
    // checks.
    return bytes + le32(crcOf(bytes));
}

// No two neighbours are equal.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Each step adds 7, or 8 where i / 256 goes up, modulo 256: byte 255 is F9 and byte 256 is 01.
    // The base thus holds no runs of its own, and the runs in an edited copy come from the edits.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Seeded edits, some in runs of one value, then the length changed by grow.
QByteArray edited(const QByteArray& base, int edits, int grow, unsigned seed)
{
    // The standard fixes the output of mt19937, so one seed draws the same numbers on every
    // platform. Each draw depends on the ones before it: adding, removing or reordering a call
    // changes the data of the rows built here.
    std::mt19937 random(seed);
    QByteArray bytes = base;
    for (int k = 0; k < edits && !bytes.isEmpty(); ++k) {
        // The modulo needs a length above zero, which the loop condition ensures for an empty
        // base.
        const int at = int(random() % std::uint32_t(bytes.size()));
        // An edit is 1 to 40 bytes long. It may overlap an earlier one or write the value already
        // there, so edits says nothing exact about how many bytes end up different.
        const int count = int(random() % 40) + 1;
        const bool same = random() % 2 == 0;
        const char value = char(random());
        for (int i = at; i < std::min(int(bytes.size()), at + count); ++i)
            bytes[i] = same ? value : char(random());
    }
    // The cut is held to the length there is, so a large negative grow leaves an empty array. The
    // growth loop below then runs zero times.
    if (grow < 0)
        bytes.chop(std::min(int(bytes.size()), -grow));
    // Growth comes in blocks of 50: 30 bytes of 2A, then 20 random ones. This gives the patch
    // writer both runs and literal data past the old end.
    for (int i = 0; i < grow; ++i)
        bytes.append(i % 50 < 30 ? char(0x2A) : char(random()));
    return bytes;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot with a partner ending in _data is run once for
// each row the partner adds, and QFETCH reads that row's columns by name and type, so both must
// match on the two sides.
class TestBps : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on the edges of the encoding, where a longer form starts counting after the
    // last value of the shorter one. Two bytes hold 128 * 128 values beginning at 128, so they end
    // at 128 + 16384 - 1 = 16511.
    void numbers_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("length");
        QTest::newRow("0") << quint64(0) << 1;
        QTest::newRow("127, the largest in one byte") << quint64(127) << 1;
        QTest::newRow("128") << quint64(128) << 2;
        QTest::newRow("16,511, the largest in two bytes") << quint64(16511) << 2;
        QTest::newRow("16,512") << quint64(16512) << 3;
        // Does not fit in 32 bits, so a reader or writer that narrows the value on the way fails
        // here.
        QTest::newRow("2^32") << (quint64(1) << 32) << 5;
    }
    void numbers()
    {
        QFETCH(quint64, value);
        QFETCH(int, length);
        Bytes out;
        appendBpsNumber(out, value);
        // Checked against the length, then against the test's own encoder, then by reading back.
        // The read must also leave at just behind the number, as the next field starts there.
        QCOMPARE(out.size(), std::size_t(length));
        QCOMPARE(toArray(out), number(value));
        std::size_t at = 0;
        QCOMPARE(readBpsNumber(out, at), std::optional<std::uint64_t>(value));
        QCOMPARE(at, out.size());
        // Cut short, it runs past its data.
        at = 0;
        // The dropped byte is the one that marks the end of the number. For the one-byte rows
        // nothing is left at all, and reading from an empty span must give no value too.
        QCOMPARE(readBpsNumber(std::span(out).first(out.size() - 1), at), std::nullopt);
    }

    // What a valid patch does to the ROM, and its change taken back.
    void applied_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("result");
        // Builds a patch from Source to target. The target gives the header its size and CRC, so
        // the actions have to produce exactly those bytes for the plan to be Ready.
        const auto to = [](const QByteArray& target, const QByteArray& actions, const QByteArray& metadata = {}) {
            return bpsPatch(Source, target, actions, metadata);
        };
        // SourceRead takes the source bytes at the current output position. After "ab" and "XY"
        // the output stands at 4, so the last action reads "efghij".
        QTest::newRow("SourceRead and TargetRead")
            << to("abXYefghij", sourceRead(2) + targetRead("XY") + sourceRead(6)) << QByteArray("abXYefghij");
        QTest::newRow("TargetRead of everything") << to("0123456789", targetRead("0123456789"))
                                                  << QByteArray("0123456789");
        // The second number moves a cursor that stays behind the last byte copied. From 0 it moves
        // to 7 and copies "hij", ending at 10; then -10 brings it back to 0 for "ab".
        QTest::newRow("SourceCopy forward, then backwards")
            << to("abcdehijab", sourceRead(5) + sourceCopy(3, 7) + sourceCopy(2, -10)) << QByteArray("abcdehijab");
        QTest::newRow("SourceCopy from where the last one ended")
            << to("cdefghijab", sourceCopy(8, 2) + sourceCopy(2, -10)) << QByteArray("cdefghijab");
        // The copy reads bytes it has itself just written, so it must go byte by byte from the
        // front. A block copy of nine bytes would read eight that do not exist yet.
        QTest::newRow("TargetCopy overlapping: one byte repeated")
            << to("xxxxxxxxxx", targetRead("x") + targetCopy(9, 0)) << QByteArray("xxxxxxxxxx");
        QTest::newRow("TargetCopy overlapping: two bytes repeated")
            << to("xyxyxyxyxy", targetRead("xy") + targetCopy(8, 0)) << QByteArray("xyxyxyxyxy");
        // The TargetCopy cursor runs over the output: it moves to 2, copies "cde" and ends at 5,
        // and -5 returns it to 0.
        QTest::newRow("TargetCopy forward, then backwards")
            << to("abcdecdeab", sourceRead(5) + targetCopy(3, 2) + targetCopy(2, -5)) << QByteArray("abcdecdeab");
        QTest::newRow("metadata is skipped") << to("abXdefghij", sourceRead(2) + targetRead("X") + sourceRead(7),
                                                   "<notes>")
                                             << QByteArray("abXdefghij");
        QTest::newRow("growth") << to("abcdefghijKLM", sourceRead(10) + targetRead("KLM")) << QByteArray("abcdefghijKLM");
        // SourceRead does not move the SourceCopy cursor. It is still at 0 after ten bytes read,
        // so a move of 0 copies "abc".
        QTest::newRow("growth by a copy") << to("abcdefghijabc", sourceRead(10) + sourceCopy(3, 0))
                                          << QByteArray("abcdefghijabc");
        QTest::newRow("a cut") << to("abcd", sourceRead(4)) << QByteArray("abcd");
        // No actions are valid when the declared size is 0, unlike the refused row "no actions",
        // which declares 10.
        QTest::newRow("a cut to nothing") << to("", {}) << QByteArray();
    }
    void applied()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, result);
        const Bytes before = toBytes(Source);
        const PatchPlan plan = planBpsPatch(toBytes(patch), before, Max);
        QVERIFY2(plan.status == PatchPlan::Status::Ready, qPrintable(plan.reason));
        QVERIFY(plan.change);
        Bytes after = before;
        // The caller resizes the buffer before each write. In the row "a cut" it shrinks to 4
        // bytes and later grows back to 10 with zeros, so writeOld has to bring back "efghij" from
        // what the change kept.
        after.resize(plan.change->newLength());
        plan.change->writeNew(after);
        QCOMPARE(toArray(after), result);
        after.resize(plan.change->oldLength());
        plan.change->writeOld(after);
        QCOMPARE(toArray(after), Source);
        // The applier of the test agrees.
        const Applied independent = applyBps(patch, Source);
        QVERIFY2(independent.error.isEmpty(), qPrintable(independent.error));
        QCOMPARE(independent.result, result);
    }

    // Every refusal, and where two apply, the one checked first.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<int>("status");  // PatchPlan::Status
        QTest::addColumn<QString>("reason");
        const int refused = int(PatchPlan::Status::Refused);
        const QByteArray target("abXYefghij");
        const QByteArray good = bpsPatch(Source, target, sourceRead(2) + targetRead("XY") + sourceRead(6));
        const quint32 s = crcOf(Source);
        const quint32 t = crcOf(target);
        // Declares a source of 10 bytes and the CRCs s and t whatever the actions do. Run on
        // Source, such a patch passes the checks on the ROM, and the refusal comes from the size
        // or the actions under test.
        const auto with = [&](const QByteArray& actions, std::uint64_t targetSize = 10, const QByteArray& metadata = {}) {
            return bpsPatchWith(10, targetSize, s, t, actions, metadata);
        };
        QByteArray badCrc = good;
        badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
        QByteArray badByte = good;
        // Byte 6 is the metadata length: it follows the four bytes of "BPS1" and two sizes of one
        // byte each. The checksum must be what refuses it, before that length is used.
        badByte[6] = char(badByte.at(6) ^ 0x20);
        const QString checksum = damaged(QStringLiteral("its checksum does not match."));
        const QString tooLarge =
            QStringLiteral("The patched ROM would be 5,242,721 bytes, more than the 5,242,720 the program can open");

        QTest::newRow("the patch's CRC") << Source << badCrc << refused << checksum;
        QTest::newRow("a byte of the patch changed") << Source << badByte << refused << checksum;
        // Seven bytes cannot hold the three CRCs, which take twelve, so the length has to be
        // checked before anything is read from the end.
        QTest::newRow("shorter than its checksums") << Source << QByteArray("BPS1\x80\x80\x80", 7) << refused << checksum;
        QTest::newRow("no room for the header") << Source << sealed("BPS1" + le32(s) + le32(t)) << refused << PastData;
        // A zero byte does not end a number. The second size would run on into the CRCs if the
        // reader did not stop where they begin.
        QTest::newRow("a header number running past the data")
            << Source << sealed("BPS1" + number(10) + QByteArray(2, '\0') + le32(s) + le32(t)) << refused << PastData;
        QTest::newRow("a result past the largest ROM")
            << Source << with(sourceRead(10), Max + 1) << refused << tooLarge;
        // The size itself passes, so the patch gets as far as its actions, which write 10 bytes of
        // the many declared.
        QTest::newRow("the largest ROM is not refused for its size")
            << Source << with(sourceRead(10), Max) << refused
            << damaged(QStringLiteral("its actions do not fill the result exactly."));
        // The extra byte shifts the last four, so they no longer match the rest. The size is too
        // large as well, and the checksum is told first.
        QTest::newRow("the CRC before the size")
            << Source << QByteArray(with(sourceRead(10), Max + 1)).append('x') << refused << checksum;
        QTest::newRow("changes nothing")
            << Source << bpsPatch(Source, Source, sourceRead(10)) << int(PatchPlan::Status::Unchanged) << QString();
        // Equal sizes and CRCs in the header settle this. The action alone would be refused, since
        // it copies from an output that is still empty.
        QTest::newRow("changes nothing, before its actions")
            << Source << bpsPatchWith(10, 10, s, s, targetCopy(3, 0)) << int(PatchPlan::Status::Unchanged) << QString();
        QTest::newRow("already applied") << target << good << int(PatchPlan::Status::AlreadyApplied) << QString();
        // The source CRC fits neither ROM and there are no actions, so the answer can come only
        // from the target's size and CRC.
        QTest::newRow("already applied, before the source's CRC")
            << target << bpsPatchWith(10, 10, 0x1A2B3C4D, t, {}) << int(PatchPlan::Status::AlreadyApplied) << QString();
        // The ROM has the expected size, so the CRC alone gives it away. Both CRCs are padded to
        // eight digits, as QString::number drops leading zeros.
        QTest::newRow("for another ROM: its CRC")
            << QByteArray("abcdefghiJ") << good << refused
            << QStringLiteral("the patch is for another ROM (it expects CRC32 %1 and 10 bytes; this ROM has %2 and 10 bytes).")
                   .arg(QString::number(s, 16).toUpper().rightJustified(8, QLatin1Char('0')),
                        QString::number(crcOf("abcdefghiJ"), 16).toUpper().rightJustified(8, QLatin1Char('0')));
        QTest::newRow("for another ROM: its size, with thousands")
            << Source << bpsPatchWith(40976, 10, 0x1A2B3C4D, t, {}) << refused
            << QStringLiteral("the patch is for another ROM (it expects CRC32 1A2B3C4D and 40,976 bytes; this ROM has %1 and 10 bytes).")
                   .arg(QString::number(s, 16).toUpper().rightJustified(8, QLatin1Char('0')));
        QTest::newRow("for another ROM, before its actions")
            << QByteArray("abcdefghiJ") << with(targetCopy(3, 0)) << refused
            << QStringLiteral("the patch is for another ROM (it expects CRC32 %1 and 10 bytes; this ROM has %2 and 10 bytes).")
                   .arg(QString::number(s, 16).toUpper().rightJustified(8, QLatin1Char('0')),
                        QString::number(crcOf("abcdefghiJ"), 16).toUpper().rightJustified(8, QLatin1Char('0')));
        // The length claims 50 bytes where three stand before the checksums.
        QTest::newRow("metadata past the data")
            << Source << sealed("BPS1" + number(10) + number(10) + number(50) + "abc" + le32(s) + le32(t)) << refused
            << PastData;
        // The target is declared as 11 bytes, so the output has room for one more and the end of
        // the source is what refuses the action.
        QTest::newRow("SourceRead past the source") << Source << with(sourceRead(10) + sourceRead(1), 11) << refused
                                                    << PastData;
        // The action announces eight bytes and two follow. The checksums behind them would be
        // enough to make up the rest, so the limit has to be the end of the action data.
        QTest::newRow("TargetRead past its data") << Source << with(sourceRead(2) + action(8, 1) + "XY") << refused
                                                  << PastData;
        QTest::newRow("SourceCopy before the source") << Source << with(sourceCopy(10, -1)) << refused << PastData;
        QTest::newRow("SourceCopy past the source") << Source << with(sourceCopy(5, 6)) << refused << PastData;
        QTest::newRow("TargetCopy of nothing written yet") << Source << with(targetCopy(10, 0)) << refused << PastData;
        // With two bytes written, offset 2 is the byte about to be written. A TargetCopy must
        // start strictly before the output position.
        QTest::newRow("TargetCopy ahead of the output")
            << Source << with(sourceRead(2) + targetCopy(8, 2)) << refused << PastData;
        QTest::newRow("TargetCopy before the start")
            << Source << with(sourceRead(2) + targetCopy(8, -1)) << refused << PastData;
        // The output is already full, yet the leftover byte is still read as an action. Its number
        // never ends, so the message is about the data and not about the filling.
        QTest::newRow("an action cut short") << Source << with(sourceRead(10) + QByteArray(1, '\x00')) << refused
                                             << PastData;
        QTest::newRow("a cursor move cut short") << Source << with(sourceRead(5) + action(5, 2)) << refused << PastData;
        QTest::newRow("too few bytes") << Source << with(sourceRead(8)) << refused << NotFilled;
        QTest::newRow("no actions") << Source << with({}) << refused << NotFilled;
        QTest::newRow("too many bytes") << Source << with(sourceRead(10) + targetRead("Z")) << refused << NotFilled;
        // The actions fill all ten bytes but give "abXZefghij", while t is the CRC of
        // "abXYefghij".
        QTest::newRow("the result's CRC") << Source << with(sourceRead(2) + targetRead("XZ") + sourceRead(6)) << refused
                                          << damaged(QStringLiteral("the result's checksum does not match."));
        QTest::newRow("bad actions before the result's CRC")
            << Source << with(sourceRead(2) + targetCopy(8, -1)) << refused << PastData;
    }
    void refused()
    {
        QFETCH(QByteArray, rom);
        QFETCH(QByteArray, patch);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const PatchPlan plan = planBpsPatch(toBytes(patch), toBytes(rom), Max);
        QCOMPARE(int(plan.status), status);
        QCOMPARE(plan.reason, reason);
        // A change comes with Ready alone: Unchanged and AlreadyApplied, which also appear in
        // these rows, carry none.
        QVERIFY(!plan.change);
    }

    // What the program makes, read back by the program and by the applier of
    // the test, equal to the buffer; the three CRCs zlib's.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("modified");
        const QByteArray rom = pattern(40976);
        // Byte 100 of the pattern is 700 modulo 256, or BC, so this is a real change.
        QTest::newRow("one byte") << rom << QByteArray(rom).replace(100, 1, "\x30");
        QTest::newRow("the first and the last byte") << rom << QByteArray(rom).replace(0, 1, "X").replace(40975, 1, "Y");
        QTest::newRow("two changes close together") << rom << QByteArray(rom).replace(100, 1, "X").replace(102, 1, "Y");
        QTest::newRow("a run of one value") << rom << QByteArray(rom).replace(500, 300, QByteArray(300, '\x0F'));
        QTest::newRow("scattered edits") << rom << edited(rom, 200, 0, 1);
        QTest::newRow("scattered edits and growth") << rom << edited(rom, 200, 9000, 2);
        QTest::newRow("scattered edits and a cut") << rom << edited(rom, 200, -9000, 3);
        QTest::newRow("growth only") << rom << rom + QByteArray(1000, '\x2A');
        QTest::newRow("a cut only") << rom << rom.left(30000);
        QTest::newRow("a cut to nothing") << rom << QByteArray();
        QTest::newRow("from nothing") << QByteArray() << rom;
        QTest::newRow("everything rewritten") << rom << edited(rom, 5000, 0, 4);
        // The old file ends at 100, so the zeros have no counterpart in it to read from.
        QTest::newRow("a long run past the old end") << rom.left(100) << rom.left(100) + QByteArray(70000, '\0');
    }
    void roundTrip()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, modified);
        const MadeBpsPatch made = makeBpsPatch(toBytes(original), toBytes(modified));
        QCOMPARE(made.status, MadeBpsPatch::Status::Made);
        // Counts over the modified file: bytes past the original's end are changed, and bytes cut
        // off are not counted. "a cut only" thus has 0 changed bytes and is still Made. The length
        // test comes first and keeps original[i] in range.
        std::size_t changed = 0;
        for (qsizetype i = 0; i < modified.size(); ++i)
            changed += i >= original.size() || original[i] != modified[i] ? 1 : 0;
        QCOMPARE(made.changedBytes, changed);

        const QByteArray patch = toArray(made.bytes);
        const Applied independent = applyBps(patch, original);
        QVERIFY2(independent.error.isEmpty(), qPrintable(independent.error));
        QVERIFY(independent.result == modified);
        QCOMPARE(independent.sourceCrc, crcOf(original));
        QCOMPARE(independent.targetCrc, crcOf(modified));
        // The last four bytes are the patch's own CRC and are left out of what it covers.
        QCOMPARE(independent.patchCrc, crcOf(patch.left(patch.size() - 4)));

        const Bytes before = toBytes(original);
        const PatchPlan plan = planBpsPatch(made.bytes, before, Max);
        QVERIFY2(plan.status == PatchPlan::Status::Ready, qPrintable(plan.reason));
        Bytes after = before;
        after.resize(plan.change->newLength());
        plan.change->writeNew(after);
        QVERIFY(toArray(after) == modified);
        // Applied twice, the second time it says so.
        QCOMPARE(planBpsPatch(made.bytes, after, Max).status, PatchPlan::Status::AlreadyApplied);
    }

    // The writer uses what it should: repeated bytes cost a few bytes, not their count.
    void repeatedBytesAreCopied()
    {
        const QByteArray rom = pattern(100000);
        const QByteArray modified = QByteArray(rom).replace(1000, 60000, QByteArray(60000, '\x0F'));
        const MadeBpsPatch made = makeBpsPatch(toBytes(rom), toBytes(modified));
        // Without metadata the fixed parts take 23 bytes: 4 for "BPS1", 3 for each size, 1 for the
        // metadata length and 12 for the CRCs. That leaves 24 for the actions, far too few to hold
        // the 60,000 bytes as literal data.
        QVERIFY(made.bytes.size() < 48);
    }

    // Equal files give the status Same and no patch bytes, so a caller has to look at the status
    // before writing bytes out.
    void sameBytes()
    {
        const Bytes rom = toBytes(pattern(1000));
        const MadeBpsPatch made = makeBpsPatch(rom, rom);
        QCOMPARE(made.status, MadeBpsPatch::Status::Same);
        QVERIFY(made.bytes.empty());
        QCOMPARE(made.changedBytes, std::size_t(0));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBps)
#include "tst_bps.moc"
