#include "markedbytes.h"
#include "palettedump.h"

#include <QTest>

#include <vector>

using markedbytes::parse;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A dump of size bytes: the palettes given, then FE FE FE FE, which no buffer
// here holds, for the rest.
Bytes dumpOf(const QString& palettes, std::size_t size)
{
    Bytes dump = parse(palettes).bytes;
    dump.resize(size, 0xFE);
    return dump;
}

// "offset name" per hit, in order; the length must be the one the name says.
QStringList rowsText(const PaletteDumpHits& found)
{
    QStringList rows;
    for (const PaletteHit& hit : found.hits) {
        const int length = hit.name.endsWith(QStringLiteral(" (last 3)")) ? 3 : 4;
        const QString wrong = hit.length == length ? QString() : QStringLiteral(" (wrong length)");
        rows << QStringLiteral("%1 %2%3").arg(hit.offset).arg(hit.name, wrong);
    }
    return rows;
}

}  // namespace

class TestPaletteDump : public QObject {
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("palettes");  // the dump's first palettes
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("whole, twice")
            << "00 0F 14 3B 3D 00 0F 14 3B 3D" << "0F 14 3B 3D" << 32 << QStringList{"1 BG 0", "6 BG 0"};
        QTest::newRow("background half")
            << "01 02 03 04 0F 14 3B 3D" << "0F 14 3B 3D 00 00 00 00 00 00 00 00 01 02 03 04" << 16
            << QStringList{"0 BG 3", "4 BG 0"};
        QTest::newRow("every name")
            << "10 11 12 13 20 21 22 23 30 31 32 33 00 01 02 03 14 15 16 17 24 25 26 27 34 35 36 37 04 05 06 07"
            << "10 11 12 13 20 21 22 23 30 31 32 33 00 01 02 03 14 15 16 17 24 25 26 27 34 35 36 37 04 05 06 07" << 32
            << QStringList{"0 BG 0", "4 BG 1", "8 BG 2", "12 BG 3", "16 SPR 0", "20 SPR 1", "24 SPR 2", "28 SPR 3"};
        QTest::newRow("last three, first byte differs") << "00 22 14 3B 3D" << "0F 14 3B 3D" << 32
                                                         << QStringList{"2 BG 0 (last 3)"};
        QTest::newRow("last three at offset 0") << "14 3B 3D 00" << "0F 14 3B 3D" << 32
                                                << QStringList{"0 BG 0 (last 3)"};
        QTest::newRow("last three at the last byte") << "00 14 3B 3D" << "0F 14 3B 3D" << 32
                                                     << QStringList{"1 BG 0 (last 3)"};
        QTest::newRow("whole at the last byte: no last three") << "00 0F 14 3B 3D" << "0F 14 3B 3D" << 32
                                                               << QStringList{"1 BG 0"};
        QTest::newRow("first three only") << "0F 14 3B 00" << "0F 14 3B 3D" << 32 << QStringList{};
        QTest::newRow("a palette twice: first name")
            << "0F 14 3B 3D" << "01 02 03 04 0F 14 3B 3D 0F 14 3B 3D 00 00 00 00 0F 14 3B 3D" << 32
            << QStringList{"0 BG 1"};
        QTest::newRow("same last three: both, in palette order")
            << "00 14 3B 3D" << "0F 14 3B 3D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 21 14 3B 3D" << 32
            << QStringList{"1 BG 0 (last 3)", "1 SPR 1 (last 3)"};
        QTest::newRow("same last three: one whole")
            << "21 14 3B 3D" << "0F 14 3B 3D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 21 14 3B 3D" << 32
            << QStringList{"0 SPR 1", "1 BG 0 (last 3)"};
        QTest::newRow("one offset: palette order, not whole first")
            << "14 3B 3D 20" << "0F 14 3B 3D 00 00 00 00 00 00 00 00 00 00 00 00 14 3B 3D 20" << 32
            << QStringList{"0 BG 0 (last 3)", "0 SPR 0"};
        QTest::newRow("by offset across palettes")
            << "20 21 22 23 00 10 11 12 13 00 11 12 13" << "10 11 12 13 20 21 22 23" << 32
            << QStringList{"0 BG 1", "5 BG 0", "10 BG 0 (last 3)"};
        QTest::newRow("one byte four times")
            << "0F 0F 0F 0F 0F 00 0F 0F 0F" << "0F 0F 0F 0F" << 32
            << QStringList{"0 BG 0", "1 BG 0", "6 BG 0 (last 3)"};
        QTest::newRow("not in the buffer") << "00 01 02 03" << "0F 14 3B 3D" << 32 << QStringList{};
        QTest::newRow("empty buffer") << "" << "0F 14 3B 3D" << 32 << QStringList{};
    }
    void find()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, palettes);
        QFETCH(int, size);
        QFETCH(QStringList, rows);
        const PaletteDumpHits found =
            findPaletteDump(parse(bytes).bytes, dumpOf(palettes, static_cast<std::size_t>(size)));
        QVERIFY(!found.refused);
        QCOMPARE(rowsText(found), rows);
        QVERIFY(!found.more);
    }

    void refusedSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("4") << 4 << true;
        QTest::newRow("15") << 15 << true;
        QTest::newRow("16") << 16 << false;
        QTest::newRow("31") << 31 << true;
        QTest::newRow("32") << 32 << false;
        QTest::newRow("33") << 33 << true;
        QTest::newRow("64") << 64 << true;
    }
    void refusedSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, refused);
        const Bytes buffer = parse("0F 14 3B 3D").bytes;
        const PaletteDumpHits found = findPaletteDump(buffer, dumpOf("0F 14 3B 3D", static_cast<std::size_t>(size)));
        QCOMPARE(found.refused, refused);
        QCOMPARE(found.hits.size(), std::size_t{refused ? 0u : 1u});
        QCOMPARE(PaletteDumpSizeMessage, QStringLiteral("A palette dump is 16 or 32 bytes."));
    }

    void cap_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("more");
        const QStringList all{"0 BG 0 (last 3)", "0 BG 1", "5 BG 0 (last 3)", "5 BG 1"};
        QTest::newRow("between two rows at one offset") << 1 << all.mid(0, 1) << true;
        QTest::newRow("under") << 3 << all.mid(0, 3) << true;
        QTest::newRow("exactly") << 4 << all << false;
        QTest::newRow("over") << 5 << all << false;
    }
    void cap()
    {
        QFETCH(int, cap);
        QFETCH(QStringList, rows);
        QFETCH(bool, more);
        const Bytes buffer = parse("14 3B 3D 20 00 14 3B 3D 20").bytes;
        const PaletteDumpHits found =
            findPaletteDump(buffer, dumpOf("0F 14 3B 3D 14 3B 3D 20", 32), static_cast<std::size_t>(cap));
        QCOMPARE(rowsText(found), rows);
        QCOMPARE(found.more, more);
    }

    void listingCap()
    {
        const Bytes zeros(100004, 0);
        const PaletteDumpHits found = findPaletteDump(zeros, Bytes(16, 0));
        QCOMPARE(found.hits.size(), MaxListedHits);
        QVERIFY(found.more);
        QCOMPARE(found.hits.back().offset, 99999);
        QCOMPARE(found.hits.back().name, QStringLiteral("BG 0"));
    }
};

QTEST_GUILESS_MAIN(TestPaletteDump)
#include "tst_palettedump.moc"
