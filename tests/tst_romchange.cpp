// RomChange::between against a plain comparison of the two buffers, byte by byte.
#include "romchange.h"

#include <QTest>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes toBytes(const QByteArray& text)
{
    // Copies by range, so zero bytes inside the text survive and each char becomes its unsigned
    // value.
    return Bytes(text.begin(), text.end());
}

// No two neighbours are equal.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Without i / 256 the bytes would repeat every 256, as 7 * 256 is 0 in the low byte; with it,
    // each block is one higher than the one before.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// A seeded scatter of edits, some in runs, over a copy of base; the length changed by grow.
QByteArray scattered(const QByteArray& base, int edits, int grow)
{
    // The fixed seed gives the same edits on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    QByteArray bytes = base;
    for (int k = 0; k < edits; ++k) {
        // base must not be empty, or this divides by zero.
        const int at = int(random() % std::uint32_t(bytes.size()));
        const int count = int(random() % 20) + 1;
        // Runs stop at the end of the buffer. Where two overlap, a byte flipped twice is back at
        // its old value, so the test has to count the differences itself.
        for (int i = at; i < std::min(int(bytes.size()), at + count); ++i)
            bytes[i] = char(~bytes[i]);
    }
    // The cut comes after the edits and takes those in the tail with it.
    if (grow < 0)
        bytes.chop(-grow);
    for (int i = 0; i < grow; ++i)
        bytes.append(char(random()));
    return bytes;
}

}  // namespace

class TestRomChange : public QObject {
    Q_OBJECT

private slots:
    void between_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<int>("held");  // -1: not checked exactly, only against the comparison
        const QByteArray t("abcdefghijklmnopqrstuvwxyz");
        QTest::newRow("the same") << t << t << 0;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << 0;
        QTest::newRow("one byte") << t << QByteArray("abcdeFghijklmnopqrstuvwxyz") << 2;
        QTest::newRow("the first byte") << t << QByteArray("Abcdefghijklmnopqrstuvwxyz") << 2;
        QTest::newRow("the last byte") << t << QByteArray("abcdefghijklmnopqrstuvwxyZ") << 2;
        QTest::newRow("two far apart") << t << QByteArray("aBcdefghijklmnopqrstuvwxYz") << 4;
        QTest::newRow("two close: the gap is kept with them") << t << QByteArray("aBcdEfghijklmnopqrstuvwxyz") << 8;
        // Offsets 1 and 10 change with 8 equal bytes between them: one run of 10, held as old and
        // new, makes 20.
        QTest::newRow("a gap of 8 is bridged") << t << QByteArray("aBcdefghijKlmnopqrstuvwxyz") << 20;
        // With 9 equal bytes between, two runs of one byte each are held: 2 + 2.
        QTest::newRow("a gap of 9 is not") << t << QByteArray("aBcdefghijkLmnopqrstuvwxyz") << 4;
        QTest::newRow("grown") << QByteArray("abc") << QByteArray("abcXYZ") << 3;
        QTest::newRow("grown from nothing") << QByteArray() << QByteArray("XYZ") << 3;
        // The length is given because the text would otherwise end at its first zero.
        QTest::newRow("grown with zeros") << QByteArray("abc") << QByteArray("abc\0\0", 5) << 2;
        QTest::newRow("cut") << t << t.left(20) << 6;
        QTest::newRow("cut to nothing") << QByteArray("abc") << QByteArray() << 3;
        // 16 old bytes past the new end, plus the old and new value of offset 1.
        QTest::newRow("cut and changed") << t << QByteArray("aBcdefghij") << 18;
        QTest::newRow("grown and changed") << QByteArray("abc") << QByteArray("aBcd") << 3;
        QTest::newRow("everything") << t << t.toUpper() << 52;
        QTest::newRow("a large buffer, scattered edits") << pattern(300000) << scattered(pattern(300000), 500, 0) << -1;
        QTest::newRow("a large buffer, edits and growth")
            << pattern(300000) << scattered(pattern(300000), 500, 70000) << -1;
        QTest::newRow("a large buffer, edits and a cut")
            << pattern(300000) << scattered(pattern(300000), 500, -70000) << -1;
    }
    void between()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, now);
        QFETCH(int, held);
        const Bytes a = toBytes(old);
        const Bytes b = toBytes(now);
        const RomChange change = RomChange::between(a, b);

        // The plain comparison: which bytes differ, and where the first one is.
        const std::size_t common = std::min(a.size(), b.size());
        std::size_t differing = 0;
        std::optional<std::size_t> first;
        for (std::size_t i = 0; i < common; ++i)
            if (a[i] != b[i]) {
                ++differing;
                if (!first)
                    first = i;
            }
        if (!first && b.size() > a.size())
            first = a.size();
        // A pure cut names the last byte that is left, so 26 bytes cut to 20 give 19; 0 when none
        // is left.
        if (!first && b.size() < a.size())
            first = b.empty() ? 0 : b.size() - 1;

        QCOMPARE(change.oldLength(), a.size());
        QCOMPARE(change.newLength(), b.size());
        QCOMPARE(change.empty(), a == b);
        if (first)
            QCOMPARE(change.firstChangedOffset(), *first);
        const std::size_t lengths = std::max(a.size(), b.size()) - common;
        // At the least, both values of each differing byte and one value of each byte past the
        // shorter length.
        QVERIFY(change.heldBytes() >= 2 * differing + lengths);
        // For -1 rows the upper bound allows 8 bridged bytes, held twice, per differing byte; n
        // differing bytes have at most n - 1 gaps between them, hence the strict comparison.
        if (held >= 0)
            QCOMPARE(change.heldBytes(), std::size_t(held));
        else
            QVERIFY(change.heldBytes() < 2 * differing + lengths + 2 * 8 * differing);

        // Forward from the old bytes gives the new ones, back from them the old
        // ones, over storage that holds something else past the shorter length.
        Bytes work = a;
        // The filler is not zero, so added zeros that were never written would show up.
        work.resize(change.newLength(), 0xEE);
        change.writeNew(work);
        QVERIFY(work == b);
        // Continues from the new bytes, so a cut tail can only come back out of the change.
        work.resize(change.oldLength(), 0xEE);
        change.writeOld(work);
        QVERIFY(work == a);
    }
};

QTEST_GUILESS_MAIN(TestRomChange)
#include "tst_romchange.moc"
