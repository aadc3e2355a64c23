/*
 * Checks the change set of a ROM document, its record of which bytes differ from a baseline, by
 * asking it questions after edits, patches, undo, redo, comparisons and reopening. A scripted test
 * drives the document one step at a time and keeps its own copy of the baseline beside it. After a
 * step, a slow byte-by-byte comparison recomputes the answers and reports the first mismatch as
 * text. Table-driven searches, a memory bound on a large ROM and the ownership of a compared
 * original are tested separately, because the comparison cannot show them.
 */
#include "ipsbytes.h"
#include "patchfile.h"
#include "romdocument.h"
#include "steps.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using testsupport::writeFile;
using namespace ipsbytes;

namespace {

// Three whole blocks and part of a fourth.
constexpr int RomSize = 3 * ChangeSet::BlockSize + 1000;

QByteArray bytesOf(const RomDocument& document)
{
    return testsupport::bufferBytes(document);
}

// Never 0x3F, the value the tests edit bytes to; a run written over it
// matches a byte here and there.
QByteArray pattern(int size)
{
    // The buffer starts uninitialized, so the loop must write all of it. The remainder runs from 0
    // to 62, one short of 0x3F (63). Offset 4100 gives 4100 - 65 * 63 = 5, which is why a script
    // can write 0x05 there to put the byte back.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 63);
    return bytes;
}

PatchResult apply(RomDocument& document, const QByteArray& patch)
{
    // The span only views the bytes of the patch, so the array has to stay alive and unmodified
    // until applyPatch returns.
    return applyPatch(document,
                      std::span(reinterpret_cast<const std::uint8_t*>(patch.constData()), static_cast<std::size_t>(patch.size())));
}

ByteVector byteVector(const QByteArray& bytes)
{
    return ByteVector(bytes.begin(), bytes.end());
}

// Every query of the change set against a plain comparison of the bytes with
// the baseline; the first disagreement, or nothing.
QString disagreement(const RomDocument& document, const QByteArray& baseline)
{
    // This is a reference into the document, so the answers describe its present state. The bytes
    // are fetched separately and form the independent side of the comparison.
    const ChangeSet& changes = document.changes();
    const QByteArray bytes = bytesOf(document);
    const int size = bytes.size();
    QList<int> expected;
    // Offsets are appended in ascending order, which the binary searches below depend on. A byte
    // past the baseline's end counts as changed whatever its value, and testing that first keeps
    // baseline[o] in range. Bytes removed by a cut are not listed; only hasCut tells of them.
    for (int o = 0; o < size; ++o)
        if (o >= baseline.size() || bytes[o] != baseline[o])
            expected << o;
    const auto isExpected = [&](qint64 o) { return std::binary_search(expected.begin(), expected.end(), o); };

    if (changes.baselineLength() != baseline.size())
        return QStringLiteral("baseline length %1").arg(changes.baselineLength());
    if (changes.hasCut() != (size < baseline.size()))
        return QStringLiteral("cut %1").arg(changes.hasCut());
    if (changes.changedCount() != expected.size())
        return QStringLiteral("%1 changed, not %2").arg(changes.changedCount()).arg(expected.size());
    // Starting at -1 and ending at size also asks about one offset beyond each end, where the
    // answer must be no. After a cut, offset size may still lie inside the baseline, yet it is not
    // a changed byte.
    for (qint64 o = -1; o <= size; ++o)
        if (changes.isChanged(o) != isExpected(o))
            return QStringLiteral("isChanged(%1) is %2").arg(o).arg(changes.isChanged(o));
    for (qint64 o = -1; o <= baseline.size(); ++o) {
        // 0x100 for none.
        const int expectedByte = o >= 0 && o < baseline.size() ? std::uint8_t(baseline[o]) : 0x100;
        const std::optional<std::uint8_t> held = changes.baselineByte(o);
        const int byte = held ? int{*held} : 0x100;
        if (byte != expectedByte)
            return QStringLiteral("baselineByte(%1) is %2").arg(o).arg(byte);
    }
    // Next and previous from both ends, both sides of each block edge, of the
    // baseline's end and of each changed byte.
    QList<qint64> from = {-1, 0, size - 1, size, baseline.size() - 1, baseline.size()};
    for (qint64 o = 0; o <= size; o += ChangeSet::BlockSize)
        from << o - 1 << o;
    for (const int o : expected)
        from << o - 1 << o << o + 1;
    for (const qint64 o : from) {
        // -1 for none.
        const auto after = std::upper_bound(expected.begin(), expected.end(), o);
        const int next = after == expected.end() ? -1 : *after;
        if (changes.nextChange(o).value_or(-1) != next)
            return QStringLiteral("nextChange(%1) is %2").arg(o).arg(changes.nextChange(o).value_or(-1));
        // lower_bound finds the first changed offset not below o, so the entry before it is the
        // nearest one strictly smaller. With changes at 5 and 9000, asking from 9000 gives 5, and
        // asking from 5 lands on begin and gives -1.
        const auto before = std::lower_bound(expected.begin(), expected.end(), o);
        const int previous = before == expected.begin() ? -1 : *(before - 1);
        if (changes.previousChange(o).value_or(-1) != previous)
            return QStringLiteral("previousChange(%1) is %2").arg(o).arg(changes.previousChange(o).value_or(-1));
    }
    // Every page, and pages that start between page starts as a go-to leaves them.
    for (qint64 start = -PageSize; start <= size + PageSize; start += PageSize / 2 + 3) {
        std::bitset<PageSize> cells;
        for (int k = 0; k < PageSize; ++k)
            cells[static_cast<std::size_t>(k)] = isExpected(start + k);
        if (changes.changedCells(start) != cells)
            return QStringLiteral("changedCells(%1)").arg(start);
    }
    // An empty string means full agreement; callers test for that, so a failure must never return
    // an empty text.
    return {};
}

}  // namespace

// Qt Test runs the private slots. A slot whose name ends in _data is not a test itself but fills
// the table for the slot named before the suffix, which then runs once for each row. The tests
// here open their own document, so no edits carry over between rows.
class TestChangeSet : public QObject {
    Q_OBJECT

private slots:
    // Steps: "set O V" (one byte), "undo", "redo", "patch O N V ..." (runs of N
    // bytes V at O, growing the ROM past its end), "cut N" (a patch that cuts to
    // N), "compare N O=V ..." (an original of N pattern bytes, with those
    // bytes changed), "open" (the file again), "save". After each step every
    // query must agree with comparing the bytes with the baseline.
    void followsTheBytes_data()
    {
        // The fixed offsets suit a block size of 4096, which makes RomSize 13288 and puts block
        // edges at 4096, 8192 and 12288. If BlockSize changes, rows such as the growing patch at
        // 13288 no longer test what their names say, although the comparison itself still holds.
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("steps");
        const int b = ChangeSet::BlockSize;
        const QString last = QString::number(RomSize - 1);
        QTest::newRow("an edit") << RomSize << "set 5 0x3F";
        QTest::newRow("an edit set back") << RomSize << "set 5 0x3F; set 5 0x05";
        QTest::newRow("the same byte twice, undone once") << RomSize << "set 5 0x3F; set 5 0x20; undo; undo; redo";
        QTest::newRow("edits in two blocks, undone and redone")
            << RomSize << "set 5 0x3F; set 9000 0x3F; undo; undo; redo; redo";
        QTest::newRow("edits at the blocks' edges")
            << RomSize << QStringLiteral("set 0 0x3F; set %1 0x3F; set %2 0x3F; set %3 0x3F; undo; undo")
                              .arg(b - 1)
                              .arg(b)
                              .arg(last);
        // The run covers offsets 4000 to 4299, but 0x2A is 42 and the pattern already has that
        // value at 4011, 4074, 4137, 4200 and 4263. So 295 bytes count as changed, not 300.
        QTest::newRow("a patch across a block edge") << RomSize << "patch 4000 300 0x2A; undo; redo";
        QTest::newRow("a patch that leaves a block between as it was")
            << RomSize << "patch 100 4 0x2A 9000 4 0x2A; undo; redo; set 9001 0x3F; undo; undo";
        QTest::newRow("a patch that writes a byte back")
            << RomSize << "set 4100 0x3F; patch 4100 1 0x05; undo; undo; redo";
        QTest::newRow("a growing patch") << RomSize << "patch 13288 100 0x2A; undo; redo";
        QTest::newRow("a growing patch over the last bytes, with a gap")
            << RomSize << "set 13000 0x3F; patch 13280 20 0x05 14000 10 0x01; undo; redo";
        QTest::newRow("a cutting patch") << RomSize << "cut 6000; undo; redo";
        // The cut drops the edit at 10000 and keeps the one at 5000 in the block it passes
        // through. The three undos take back the edit at 5001, the cut and the edit at 10000, so
        // the removed edit has to be changed again in between.
        QTest::newRow("a cut through an edited block, undone")
            << RomSize << "set 5000 0x3F; set 10000 0x3F; cut 6000; set 5001 0x3F; undo; undo; undo";
        // The patch ends at 5990 + 5000 = 10990, still short of the baseline's 13288, so the ROM
        // has regrown but must still report a cut.
        QTest::newRow("a cut grown back with other bytes") << RomSize << "cut 6000; patch 5990 5000 0x05; undo; undo";
        QTest::newRow("a cut to nothing, grown") << RomSize << "cut 0; patch 0 10 0x03; undo; undo";
        // Setting byte 5 to 0x3F makes it equal to the compared original, so an edit here lowers
        // the count from 3 to 2. The second undo reaches the edit made before the comparison,
        // which must therefore leave the undo history in place.
        QTest::newRow("compare with a longer original")
            << RomSize << "set 20 0x3F; compare 14000 5=0x3F 9000=0x00; set 5 0x3F; undo; undo; redo";
        QTest::newRow("compare with a shorter original")
            << RomSize << "compare 8000 5=0x3F 7000=0x00; patch 7990 20 0x2A; cut 7000; undo; undo; set 7500 0x3F";
        QTest::newRow("compare with an empty original") << RomSize << "compare 0; set 5 0x3F; cut 10; undo";
        QTest::newRow("compare, then the file opened again") << RomSize << "set 5 0x3F; compare 100; open; set 9 0x3F";
        QTest::newRow("a save keeps the baseline") << RomSize << "set 5 0x3F; save; set 9 0x3F; undo";
        QTest::newRow("an empty ROM grown") << 0 << "patch 0 10 0x2A; undo; redo";
        QTest::newRow("a ROM of one byte") << 1 << "set 0 0x3F; patch 3 1 0x00; undo; undo";
    }
    void followsTheBytes()
    {
        QFETCH(int, size);
        QFETCH(QString, steps);
        testsupport::OpenedDocument opened(pattern(size));
        RomDocument& document = opened.document;
        // The test's own model of the baseline. Only the compare and open steps replace it; edits,
        // patches, undo, redo and save leave it alone.
        QByteArray baseline = pattern(size);
        QCOMPARE(disagreement(document, baseline), QString());

        using testsupport::Step;
        // A failed QVERIFY2 returns from this lambda only, not from the test function, but the
        // failure is still recorded. The step's text goes into the message to show which point of
        // the script broke.
        const auto check = [&](const Step& step) {
            const QString problem = disagreement(document, baseline);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after \"%1\": %2").arg(step.text, problem)));
        };
        // The shared document steps are joined with the ones below, which capture the document and
        // the baseline by reference. Nothing below defines save, so it has to come from the shared
        // set.
        testsupport::runScript(steps, testsupport::documentSteps(document) + testsupport::StepActions{
            {QStringLiteral("set"), [&](const Step& step) {
                 QVERIFY(document.setByte(step.number(0), static_cast<std::uint8_t>(step.number(1))));
             }},
            {QStringLiteral("undo"), [&](const Step&) {
                 QVERIFY(document.history().canUndo());
                 document.history().undo();
             }},
            {QStringLiteral("redo"), [&](const Step&) {
                 QVERIFY(document.history().canRedo());
                 document.history().redo();
             }},
            {QStringLiteral("patch"), [&](const Step& step) {
                 QByteArray records;
                 // Arguments are taken in threes as offset, length and value. All the runs go into
                 // one patch, so a row with two runs applies both at once.
                 for (int k = 0; k + 2 < step.args.size(); k += 3)
                     records += run(step.number(k), step.number(k + 1), char(step.number(k + 2)));
                 QCOMPARE(apply(document, ipsPatch(records)).status, PatchResult::Status::Applied);
             }},
            {QStringLiteral("compare"), [&](const Step& step) {
                 baseline = pattern(step.number(0));
                 for (int k = 1; k < step.args.size(); ++k) {
                     const QStringList at = step.args[k].split(QLatin1Char('='));
                     // Base 0 lets the value be written as 0x3F or in decimal, while the offset is
                     // read as decimal. The offset must lie inside the N pattern bytes.
                     baseline[at[0].toInt()] = char(at[1].toInt(nullptr, 0));
                 }
                 document.compareWith(byteVector(baseline));
                 QVERIFY(document.hasComparedOriginal());
             }},
            {QStringLiteral("open"), [&](const Step&) {
                 QVERIFY(document.open(opened.path).ok());
                 QVERIFY(!document.hasComparedOriginal());
                 // The one script that opens again has not saved its edit at 5, so the file still
                 // carries the starting pattern.
                 baseline = pattern(size);
             }},
        }, check);
    }

    // Queries from offsets at and beyond both ends, and across blocks with
    // nothing changed; the offset asked from never counts itself.
    void nextAndPrevious_data()
    {
        QTest::addColumn<QList<int>>("edits");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<int>("found");  // -1: none
        // The extreme values catch narrowing to 32 bits as well as overflow. The largest 64-bit
        // value cut to 32 bits becomes -1, from which next would find byte 0 instead of nothing;
        // the smallest becomes 0, from which next would skip byte 0.
        const qint64 most = std::numeric_limits<qint64>::max();
        const qint64 least = std::numeric_limits<qint64>::min();
        const QList<int> ends = {0, RomSize - 1};
        QTest::newRow("next from before the first byte") << ends << true << qint64(-1) << 0;
        QTest::newRow("next from far before it") << ends << true << least << 0;
        QTest::newRow("next from the first byte") << ends << true << qint64(0) << RomSize - 1;
        QTest::newRow("next from the last byte") << ends << true << qint64(RomSize - 1) << -1;
        QTest::newRow("next from past the end") << ends << true << most << -1;
        QTest::newRow("previous from past the end") << ends << false << qint64(RomSize) << RomSize - 1;
        QTest::newRow("previous from far past it") << ends << false << most << RomSize - 1;
        QTest::newRow("previous from the last byte") << ends << false << qint64(RomSize - 1) << 0;
        QTest::newRow("previous from the first byte") << ends << false << qint64(0) << -1;
        QTest::newRow("previous from far before it") << ends << false << least << -1;
        const int b = ChangeSet::BlockSize;
        // With 4096-byte blocks the edits sit at 3 and 12290, in blocks 0 and 3, so the search
        // must step over blocks 1 and 2 without stopping.
        QTest::newRow("next over two unchanged blocks") << QList<int>{3, 3 * b + 2} << true << qint64(3) << 3 * b + 2;
        QTest::newRow("previous over two unchanged blocks")
            << QList<int>{3, 3 * b + 2} << false << qint64(3 * b + 2) << 3;
        QTest::newRow("next into the next block") << QList<int>{b - 1, b} << true << qint64(b - 1) << b;
        QTest::newRow("previous into the block before") << QList<int>{b - 1, b} << false << qint64(b) << b - 1;
        QTest::newRow("next, nothing changed") << QList<int>{} << true << qint64(-1) << -1;
        QTest::newRow("previous, nothing changed") << QList<int>{} << false << most << -1;
    }
    void nextAndPrevious()
    {
        QFETCH(QList<int>, edits);
        QFETCH(bool, forward);
        QFETCH(qint64, from);
        QFETCH(int, found);
        testsupport::OpenedDocument opened(pattern(RomSize));
        RomDocument& document = opened.document;
        // The pattern has no 0x3F, so each of these edits makes a real difference.
        for (const int at : edits)
            QVERIFY(document.setByte(at, 0x3F));
        const ChangeSet& changes = document.changes();
        const std::optional<std::int32_t> got = forward ? changes.nextChange(from) : changes.previousChange(from);
        QCOMPARE(got.value_or(-1), found);
    }

    // Two edits in the largest ROM keep two blocks and an index of two bytes a
    // block; both undone, only the index. Next Change visits exactly the two.
    void fewEditsCostFewBlocks()
    {
        testsupport::OpenedDocument opened(pattern(static_cast<int>(MaxRomFileSize)), QStringLiteral("large.nes"));
        RomDocument& document = opened.document;
        const ChangeSet& changes = document.changes();
        // Measured before any edit, this is the cost of the index alone and the reference for the
        // later checks. At two bytes a block, 3 * 1024 bytes cover 1536 blocks, or 6 MiB with
        // blocks of 4096.
        const std::size_t index = changes.heldBytes();
        QVERIFY2(index <= 3 * 1024, qPrintable(QString::number(index)));

        QVERIFY(document.setByte(1000, 0x3F));
        QVERIFY(document.setByte(5000000, 0x3F));
        const std::size_t held = changes.heldBytes();
        QVERIFY2(held <= 24 * 1024, qPrintable(QStringLiteral("%1 bytes held").arg(held)));
        // The lower bound makes sure heldBytes really counts the two kept blocks; without it a
        // count that ignored them would pass the upper limit too.
        QVERIFY(held >= index + 2 * ChangeSet::BlockSize);
        QCOMPARE(changes.nextChange(-1).value_or(-1), 1000);
        QCOMPARE(changes.nextChange(1000).value_or(-1), 5000000);
        QCOMPARE(changes.nextChange(5000000).value_or(-1), -1);
        QCOMPARE(changes.previousChange(MaxRomFileSize).value_or(-1), 5000000);
        QCOMPARE(changes.previousChange(5000000).value_or(-1), 1000);
        QCOMPARE(changes.previousChange(1000).value_or(-1), -1);

        document.history().undo();
        document.history().undo();
        // The equality is exact, so a block kept after its last change was undone would fail here.
        QCOMPARE(changes.heldBytes(), index);
        QCOMPARE(changes.nextChange(-1).value_or(-1), -1);
    }

    // The compared original is held as it was handed over, not copied, and is
    // what the export is given; opening a file lets it go. Only Compare says
    // that the baseline changed: after an open the caller redraws anyway.
    void comparedOriginal()
    {
        testsupport::OpenedDocument opened(pattern(RomSize));
        RomDocument& document = opened.document;
        QSignalSpy baseline(&document, &RomDocument::baselineChanged);
        QVERIFY(!document.hasComparedOriginal());
        QVERIFY(document.comparedOriginal().empty());

        QByteArray differing = pattern(RomSize);
        differing[10] = '\x3F';
        differing[5000] = '\x3F';
        differing[13000] = '\x3F';
        ByteVector original = byteVector(differing);
        // The address is taken before the move because the vector is not to be read afterwards.
        // Moving a vector hands over its storage, so finding the same address later shows that no
        // copy was made.
        const std::uint8_t* const held = original.data();
        document.compareWith(std::move(original));
        QCOMPARE(baseline.count(), 1);
        QVERIFY(document.hasComparedOriginal());
        QCOMPARE(document.comparedOriginal().data(), held);
        QCOMPARE(document.comparedOriginal().size(), std::size_t(RomSize));
        QCOMPARE(document.changes().changedCount(), 3);
        // This allows 1024 bytes beyond one whole original, too little for even one full block of
        // 4096 kept beside it.
        QVERIFY(document.changes().heldBytes() < std::size_t(RomSize) + 1024);

        // An empty original is still an original: hasComparedOriginal stays true though there are
        // no bytes to return, so callers cannot use emptiness to tell whether a comparison is
        // active. With no baseline bytes, the whole ROM counts as changed.
        document.compareWith(ByteVector());
        QCOMPARE(baseline.count(), 2);
        QVERIFY(document.hasComparedOriginal());
        QCOMPARE(document.changes().changedCount(), RomSize);

        QVERIFY(document.open(opened.path).ok());
        QCOMPARE(baseline.count(), 2);
        QVERIFY(!document.hasComparedOriginal());
        QVERIFY(document.comparedOriginal().empty());
        QCOMPARE(document.changes().changedCount(), 0);
    }
};

// Runs the tests with a core application and no GUI. The generated moc file is included after the
// class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestChangeSet)
#include "tst_changeset.moc"
