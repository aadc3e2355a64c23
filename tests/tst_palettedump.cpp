// The ranked palette search (rows, names, blocks, the repeated-value rule,
// three of four, the cap after ranking), the dump sizes it takes and the
// palette texts a paste reads.
#include "palettedump.h"

#include <QTest>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// "0F 14 FF*3": hex bytes, "XX*N" for N of them.
Bytes bytesOf(const QString& text)
{
    // Items are separated by blanks and the count after the star is decimal: "0F 14 FF*3" gives
    // the five bytes 0F 14 FF FF FF. An empty text gives an empty buffer, because empty parts are
    // skipped.
    Bytes bytes;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString value = item.section(QLatin1Char('*'), 0, 0);
        // toInt() gives 0 for text that is not a number, so an item such as "FF*" adds no byte.
        const int count = item.contains(QLatin1Char('*')) ? item.section(QLatin1Char('*'), 1).toInt() : 1;
        bytes.insert(bytes.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(value.toUInt(nullptr, 16)));
    }
    return bytes;
}

// A dump of size bytes: the palettes given, then FE FE FE FE, which no buffer
// here holds, for the rest.
Bytes dumpOf(const QString& palettes, std::size_t size)
{
    // The palettes have to fit in size, since resize also shortens. With 4 bytes given and a size
    // of 32, 28 bytes of FE follow, which makes seven filler palettes behind BG 0.
    Bytes dump = bytesOf(palettes);
    dump.resize(size, 0xFE);
    return dump;
}

// An iNES image of one 16 KiB PRG unit and CHR RAM, all FF, header first.
Bytes inesImage()
{
    Bytes image = bytesOf(QStringLiteral("4E 45 53 1A 01 00 00*10"));
    // Header and PRG make 16,400 bytes, just what the header announces; headerHits() shortens the
    // image to break that match.
    image.resize(16 + 16384, 0xFF);
    return image;
}

// "offset name [block/palettes]" per row, in order; the length must be the one the name says.
QStringList rowsText(const PaletteHits& found)
{
    QStringList rows;
    for (const PaletteHit& hit : found.hits) {
        // A last-3 row covers three bytes. A "(3 of 4)" row still covers four, the differing one
        // included, so it takes the default.
        const int length = hit.name.endsWith(QStringLiteral(" (last 3)")) ? 3 : 4;
        const QString wrong = hit.length == length ? QString() : QStringLiteral(" (wrong length)");
        rows << QStringLiteral("%1 %2 [%3/%4]%5").arg(hit.offset).arg(hit.name).arg(hit.block).arg(found.palettes).arg(wrong);
    }
    return rows;
}

// Eight palettes of four bytes in dump order, BG 0 to BG 3 on the first line and SPR 0 to SPR 3 on
// the second. They share the first byte 0F and differ in the last three.
const QString Table = QStringLiteral("0F 14 3B 3D 0F 16 27 38 0F 11 21 31 0F 1A 2A 3A "
                                     "0F 07 17 27 0F 30 27 16 0F 15 25 35 0F 2D 10 30");

}  // namespace

class TestPaletteDump : public QObject {
    Q_OBJECT

private slots:
    // Rows are written as rowsText() builds them: "6 BG 0 [1/8]" is a hit at offset 6 for the
    // first palette, in a block of one, from a dump of eight palettes. The blocks column counts
    // runs of palettes lying one after another, not rows.
    void find_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("palettes");  // the dump's first palettes
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("blocks");

        QTest::newRow("whole, twice: two blocks of 1 by offset")
            << "00 0F 14 3B 3D 00 0F 14 3B 3D" << "0F 14 3B 3D" << 32 << QStringList{"1 BG 0 [1/8]", "6 BG 0 [1/8]"} << 2;
        // The buffer has BG 3 at 0, the table at 6 to 37, BG 0 again at 39 and the last three of
        // BG 2 at 44. The block of eight comes first though a single hit lies before it; the
        // single last-3 row closes the list.
        QTest::newRow("a 32-byte table beside scattered single hits")
            << "0F 1A 2A 3A FF FF " + Table + " FF 0F 14 3B 3D FF 11 21 31" << Table << 32
            << QStringList{"6 BG 0 [8/8]",  "10 BG 1 [8/8]",  "14 BG 2 [8/8]",      "18 BG 3 [8/8]",
                           "22 SPR 0 [8/8]", "26 SPR 1 [8/8]", "30 SPR 2 [8/8]",     "34 SPR 3 [8/8]",
                           "0 BG 3 [1/8]",  "39 BG 0 [1/8]",  "44 BG 2 (last 3) [1/8]"}
            << 4;
        QTest::newRow("a table split in two places: the larger part first")
            << "0F 14 3B 3D 0F 16 27 38 0F 11 21 31 FF*8 0F 1A 2A 3A 0F 07 17 27 0F 30 27 16 0F 15 25 35 0F 2D 10 30"
            << Table << 32
            << QStringList{"20 BG 3 [5/8]", "24 SPR 0 [5/8]", "28 SPR 1 [5/8]", "32 SPR 2 [5/8]", "36 SPR 3 [5/8]",
                           "0 BG 0 [3/8]", "4 BG 1 [3/8]", "8 BG 2 [3/8]"}
            << 2;
        // A 16-byte dump has four palettes, hence "/4". BG 3 with BG 0 right behind it is two
        // blocks: a chain runs up through the palettes and does not wrap from the last to the
        // first.
        QTest::newRow("the background half: of 4")
            << "01 02 03 04 0F 14 3B 3D" << "0F 14 3B 3D 00 00 00 00 00 00 00 00 01 02 03 04" << 16
            << QStringList{"0 BG 3 [1/4]", "4 BG 0 [1/4]"} << 2;
        // Byte 0 is 22 instead of 0F, so BG 0 matches from offset 1. Counted from its missing
        // first byte it starts at 0, and 0 + 4 is where BG 1 lies, so the two chain. Counting from
        // the row's own offset would look at 5 and miss it.
        QTest::newRow("a last-3 row inside a block: its palette starts one byte before")
            << "22 14 3B 3D 0F 16 27 38" << Table << 32 << QStringList{"1 BG 0 (last 3) [2/8]", "4 BG 1 [2/8]"} << 1;
        // Three blocks of two start at 1, 10 and 20. The one at 1 has a last-3 row and goes behind
        // the others, which are whole and sorted by offset.
        QTest::newRow("same size: fewest last-3 rows first, then offset")
            << "22 14 3B 3D 0F 16 27 38 FF FF 0F 11 21 31 0F 1A 2A 3A FF FF 0F 14 3B 3D 0F 16 27 38" << Table << 32
            << QStringList{"10 BG 2 [2/8]", "14 BG 3 [2/8]", "20 BG 0 [2/8]", "24 BG 1 [2/8]",
                           "1 BG 0 (last 3) [2/8]", "4 BG 1 [2/8]"}
            << 3;
        QTest::newRow("a chain goes on from one offset only")
            << "0F 14 3B 3D FF 0F 16 27 38" << Table << 32 << QStringList{"0 BG 0 [1/8]", "5 BG 1 [1/8]"} << 2;

        // The five zeros hold the last three of BG 0, and BG 1 stands whole at 9. Both matches are
        // one value repeated and neither has a neighbour to chain with, so the list stays empty.
        QTest::newRow("blank palettes alone are not listed")
            << "00*5 FF*4 0F 0F 0F 0F FF" << "0F 00 00 00 0F 0F 0F 0F" << 32 << QStringList{} << 0;
        // BG 1 is four times 0F and is listed at 5 because it joins BG 0 and BG 2. The five 0F
        // from 5 to 9 also match at 6, and 14 holds one more copy, but those stand alone and are
        // left out.
        QTest::newRow("a blank palette inside a block is")
            << "FF 0F 16 27 38 0F 0F 0F 0F 0F 30 10 00 FF 0F 0F 0F 0F FF" << "0F 16 27 38 0F 0F 0F 0F 0F 30 10 00" << 32
            << QStringList{"1 BG 0 [3/8]", "5 BG 1 [3/8]", "9 BG 2 [3/8]"} << 1;
        QTest::newRow("a backdrop and three blanks is no repeated value")
            << "FF 0F 00 00 00 FF" << "0F 00 00 00" << 32 << QStringList{"1 BG 0 [1/8]"} << 1;
        // Twenty zeros match at offsets 0 to 16. Blocks of four palettes, as long as the dump,
        // start at 0, 1, 2 and 3 and are listed although they are blank: 16 rows in 4 blocks.
        // Offset 16 would be a fifth palette after 0, 4, 8 and 12 and gets no row.
        QTest::newRow("zeros in blocks of the dump's length")
            << "00*20" << "00*16" << 16
            << QStringList{"0 BG 0, BG 1, BG 2, BG 3 [4/4]", "4 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "8 BG 0, BG 1, BG 2, BG 3 [4/4]", "12 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "1 BG 0, BG 1, BG 2, BG 3 [4/4]", "5 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "9 BG 0, BG 1, BG 2, BG 3 [4/4]", "13 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "2 BG 0, BG 1, BG 2, BG 3 [4/4]", "6 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "10 BG 0, BG 1, BG 2, BG 3 [4/4]", "14 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "3 BG 0, BG 1, BG 2, BG 3 [4/4]", "7 BG 0, BG 1, BG 2, BG 3 [4/4]",
                           "11 BG 0, BG 1, BG 2, BG 3 [4/4]", "15 BG 0, BG 1, BG 2, BG 3 [4/4]"}
            << 4;

        QTest::newRow("a palette three times: every name, in dump order")
            << "FF 0F 16 27 38 FF" << "0F 14 3B 3D 0F 16 27 38 0F 16 27 38 0F 16 27 38" << 16
            << QStringList{"1 BG 1, BG 2, BG 3 [1/4]"} << 1;
        QTest::newRow("three last threes alike: one row, one suffix")
            << "22 16 27 38" << "0F 14 3B 3D 0F 16 27 38 0F 16 27 38 0F 16 27 38" << 16
            << QStringList{"1 BG 1, BG 2, BG 3 (last 3) [1/4]"} << 1;
        // As BG 1 the row would need BG 2 at offset 4; as BG 2 it needs BG 3, which is there. The
        // longer chain decides the block size, and both names stay on the row.
        QTest::newRow("a row of two names chains as the one with the longer chain")
            << "0F 16 27 38 0F 30 31 32" << "0F 00 10 20 0F 16 27 38 0F 16 27 38 0F 30 31 32" << 16
            << QStringList{"0 BG 1, BG 2 [2/4]", "4 BG 3 [2/4]"} << 1;
        // At offset 0 lie the last three of BG 0 and the whole of BG 1. The whole match wins and
        // the other name is dropped from the row.
        QTest::newRow("whole and last three at one offset: one whole row")
            << "14 3B 3D 20" << "0F 14 3B 3D 14 3B 3D 20" << 32 << QStringList{"0 BG 1 [1/8]"} << 1;
        // SPR 1 is the sixth palette, at byte 20 of the dump, behind BG 0 and 16 zeros. It matches
        // whole at 0, and its last three, which BG 0 has too, give BG 0 a row of its own at 1.
        QTest::newRow("same last three: a whole row, then last 3 one byte on")
            << "21 14 3B 3D" << "0F 14 3B 3D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 21 14 3B 3D" << 32
            << QStringList{"0 SPR 1 [1/8]", "1 BG 0 (last 3) [1/8]"} << 2;

        QTest::newRow("last three at offset 0") << "14 3B 3D 00" << "0F 14 3B 3D" << 32
                                                << QStringList{"0 BG 0 (last 3) [1/8]"} << 1;
        QTest::newRow("last three at the last byte") << "00 14 3B 3D" << "0F 14 3B 3D" << 32
                                                     << QStringList{"1 BG 0 (last 3) [1/8]"} << 1;
        QTest::newRow("whole at the last byte: no last three") << "00 0F 14 3B 3D" << "0F 14 3B 3D" << 32
                                                               << QStringList{"1 BG 0 [1/8]"} << 1;

        // BG 0 has no whole and no last-3 hit, so its near matches count: at 5 the third byte
        // differs, at 10 the second. They go behind the whole row of BG 1.
        QTest::newRow("three of four when a palette has no other hit")
            << "0F 16 27 38 FF 0F 14 00 3D FF 0F 15 3B 3D" << "0F 14 3B 3D 0F 16 27 38" << 32
            << QStringList{"0 BG 1 [1/8]", "5 BG 0 (3 of 4) [1/8]", "10 BG 0 (3 of 4) [1/8]"} << 3;
        QTest::newRow("first three only: three of four")
            << "0F 14 3B 00" << "0F 14 3B 3D" << 32 << QStringList{"0 BG 0 (3 of 4) [1/8]"} << 1;
        // BG 0 is found by its last three at 10, so the near match at 5 is not listed.
        QTest::newRow("no three of four for a palette found")
            << "0F 16 27 38 FF 0F 14 00 3D FF 14 3B 3D" << "0F 14 3B 3D 0F 16 27 38" << 32
            << QStringList{"0 BG 1 [1/8]", "10 BG 0 (last 3) [1/8]"} << 2;
        // At 0 and at 4 the first three bytes match and the fourth differs, but the matching bytes
        // are 00 three times, so these near matches are dropped.
        QTest::newRow("no three of four of one repeated value")
            << "00 00 00 02 00 00 00 00" << "00 00 00 01" << 32 << QStringList{} << 0;
        QTest::newRow("three of four of two palettes: one row")
            << "0F 14 3B 00" << "0F 14 3B 3D 0F 14 3B 30" << 32 << QStringList{"0 BG 0, BG 1 (3 of 4) [1/8]"} << 1;

        QTest::newRow("not in the buffer") << "00 01 02 03" << "0F 14 3B 3D" << 32 << QStringList{} << 0;
        // An empty buffer is taken and gives an empty list; a missing result stands for a dump of
        // the wrong size, see dumpSizes().
        QTest::newRow("empty buffer") << "" << "0F 14 3B 3D" << 32 << QStringList{} << 0;
    }
    void find()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, palettes);
        QFETCH(int, size);
        QFETCH(QStringList, rows);
        QFETCH(int, blocks);
        const std::optional<PaletteHits> found = findPaletteDump(bytesOf(bytes), dumpOf(palettes, static_cast<std::size_t>(size)));
        QVERIFY(found);
        QCOMPARE(rowsText(*found), rows);
        QCOMPARE(found->blocks, std::size_t(blocks));
        QVERIFY(!found->more);
    }

    // Inside a valid header nothing is listed; a last-3 row just past it is,
    // though its palette would start in the header.
    void headerHits_data()
    {
        // The palette stands whole at 8, 12 and 24 and with its last three at 16. In the valid
        // image 8 and 12 are header bytes and drop out; the row at 16 comes last, as a last-3 row,
        // even though its offset is smaller.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("valid header")
            << true << QStringList{"24 BG 0 [1/8]", "16 BG 0 (last 3) [1/8]"};
        QTest::newRow("no header: PRG past the end")
            << false << QStringList{"8 BG 0 [1/8]", "12 BG 0 [1/8]", "24 BG 0 [1/8]", "16 BG 0 (last 3) [1/8]"};
    }
    void headerHits()
    {
        QFETCH(bool, valid);
        QFETCH(QStringList, rows);
        Bytes image = inesImage();
        const Bytes palette = bytesOf(QStringLiteral("0F 14 3B 3D"));
        std::copy(palette.begin(), palette.end(), image.begin() + 8);
        std::copy(palette.begin(), palette.end(), image.begin() + 12);
        std::copy(palette.begin() + 1, palette.end(), image.begin() + 16);
        std::copy(palette.begin(), palette.end(), image.begin() + 24);
        // The header still announces 16,384 bytes of PRG, but 100 bytes remain. The cut comes
        // after the copies and keeps them, the last one ending at 27.
        if (!valid)
            image.resize(100);
        const std::optional<PaletteHits> found = findPaletteDump(image, dumpOf(QStringLiteral("0F 14 3B 3D"), 32));
        QVERIFY(found);
        QCOMPARE(rowsText(*found), rows);
    }

    void dumpSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("palettes");  // 0: refused
        for (const int size : {0, 4, 15, 31, 33, 64, 16383, 16385})
            QTest::addRow("%d", size) << size << 0;
        QTest::newRow("16") << 16 << 4;
        QTest::newRow("32") << 32 << 8;
        // The whole PPU memory gives eight palettes, not 16384 / 4: 32 bytes are taken out of it.
        QTest::newRow("16384") << 16384 << 8;
    }
    void dumpSizes()
    {
        QFETCH(int, size);
        QFETCH(int, palettes);
        const Bytes buffer = bytesOf(QStringLiteral("0F 14 3B 3D"));
        const std::optional<PaletteHits> found = findPaletteDump(buffer, Bytes(static_cast<std::size_t>(size), 0xFE));
        QCOMPARE(found.has_value(), palettes != 0);
        QCOMPARE(paletteMemoryOf(Bytes(static_cast<std::size_t>(size), 0xFE)).size(), std::size_t(palettes) * 4);
        if (found)
            QCOMPARE(found->palettes, palettes);
        QCOMPARE(PaletteDumpSizeMessage, QStringLiteral("A palette dump is 16, 32 or 16,384 bytes."));
    }

    // A PPU memory dump's palettes are its bytes 0x3F00-0x3F1F, not what lies around them.
    void ppuMemoryDump()
    {
        Bytes ppu(PpuMemoryDumpSize, 0xFE);
        const Bytes table = bytesOf(Table);
        std::copy(table.begin(), table.end(), ppu.begin() + 0x3F00);
        // The same four bytes end at 0x3EFF and start again at 0x3F20, touching the 32 palette
        // bytes on both sides, so a window off by one palette would find them.
        const Bytes around = bytesOf(QStringLiteral("0F 21 22 23"));
        std::copy(around.begin(), around.end(), ppu.begin() + 0x3EFC);
        std::copy(around.begin(), around.end(), ppu.begin() + 0x3F20);
        const Bytes buffer = bytesOf(QStringLiteral("0F 21 22 23 0F 2D 10 30 FF 0F 07 17 27"));
        const std::optional<PaletteHits> found = findPaletteDump(buffer, ppu);
        QVERIFY(found);
        QCOMPARE(rowsText(*found), (QStringList{"4 SPR 3 [1/8]", "9 SPR 0 [1/8]"}));
    }

    // Each byte a set: a capture's palette may match any value it held.
    void valueSets()
    {
        PaletteQuery bg0;
        bg0.bytes[0] = ByteSet::of(0x0F);
        bg0.bytes[1].insert(0x14);
        bg0.bytes[1].insert(0x24);
        bg0.bytes[2] = ByteSet::of(0x3B);
        bg0.bytes[3].insert(0x3D);
        bg0.bytes[3].insert(0xC0);  // any byte, not only a colour
        PaletteQuery bg1 = PaletteQuery::of(bytesOf(QStringLiteral("0F 16 27 38")));
        const PaletteQuery palettes[] = {bg0, bg1};
        // 0F 24 3B C0 matches by the second value of two sets and chains with BG 1 at 4; 0F 14 3B
        // 3D at 9 matches by the first ones. At 14 the value 34 is not in its set, and the near
        // match is not listed since BG 0 has other hits.
        const Bytes buffer = bytesOf(QStringLiteral("0F 24 3B C0 0F 16 27 38 FF 0F 14 3B 3D FF 0F 34 3B 3D"));
        const PaletteHits found = findPalettes(buffer, palettes);
        QCOMPARE(rowsText(found), (QStringList{"0 BG 0 [2/2]", "4 BG 1 [2/2]", "9 BG 0 [1/2]"}));
        QVERIFY(ByteSet().empty());
        QVERIFY(!bg0.bytes[3].contains(0x3E));
        QVERIFY(bg0.bytes[3].contains(0xC0));
    }

    // The cap is applied after ranking: the block past the single hits shows first.
    void cap_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("more");
        // BG 0 stands at 0, 5, 10 and 15, BG 1 at 19 right behind the last of them, and 25 holds
        // three of the four bytes of BG 2. Cut before ranking, a cap of 2 would give the hits at 0
        // and 5 instead of the block at 15.
        const QStringList all{"15 BG 0 [2/8]", "19 BG 1 [2/8]", "0 BG 0 [1/8]", "5 BG 0 [1/8]", "10 BG 0 [1/8]",
                              "25 BG 2 (3 of 4) [1/8]"};
        // A block cut by the cap still counts as one, and its row keeps the full size of 2.
        QTest::newRow("inside the block") << 1 << all.mid(0, 1) << 1 << true;
        QTest::newRow("the block") << 2 << all.mid(0, 2) << 1 << true;
        QTest::newRow("one single") << 3 << all.mid(0, 3) << 2 << true;
        QTest::newRow("before three of four") << 5 << all.mid(0, 5) << 4 << true;
        QTest::newRow("exactly") << 6 << all << 5 << false;
        QTest::newRow("over") << 7 << all << 5 << false;
    }
    void cap()
    {
        QFETCH(int, cap);
        QFETCH(QStringList, rows);
        QFETCH(int, blocks);
        QFETCH(bool, more);
        const Bytes buffer = bytesOf(QStringLiteral("0F 14 3B 3D FF 0F 14 3B 3D FF 0F 14 3B 3D FF 0F 14 3B 3D "
                                                    "0F 16 27 38 FF FF 0F 11 21 00"));
        const std::optional<PaletteHits> found =
            findPaletteDump(buffer, dumpOf(QStringLiteral("0F 14 3B 3D 0F 16 27 38 0F 11 21 31"), 32),
                            static_cast<std::size_t>(cap));
        QVERIFY(found);
        QCOMPARE(rowsText(*found), rows);
        QCOMPARE(found->blocks, std::size_t(blocks));
        QCOMPARE(found->more, more);
    }

    // Three-of-four rows past the cap, found by the scan's own notes or, when
    // there are more than it keeps, by a scan of their own.
    void nearCap_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("more");
        const QStringList all{"0 BG 0 (3 of 4) [1/8]", "5 BG 0 (3 of 4) [1/8]", "10 BG 0 (3 of 4) [1/8]"};
        QTest::newRow("under") << 2 << all.mid(0, 2) << true;
        // The cap is reached but nothing is left over, so more has to stay false.
        QTest::newRow("exactly") << 3 << all << false;
        QTest::newRow("over") << 4 << all << false;
    }
    void nearCap()
    {
        QFETCH(int, cap);
        QFETCH(QStringList, rows);
        QFETCH(bool, more);
        const Bytes buffer = bytesOf(QStringLiteral("0F 14 3B 00 FF 0F 14 00 3D FF 0F 00 3B 3D"));
        const std::optional<PaletteHits> found =
            findPaletteDump(buffer, dumpOf(QStringLiteral("0F 14 3B 3D"), 32), static_cast<std::size_t>(cap));
        QVERIFY(found);
        QCOMPARE(rowsText(*found), rows);
        QCOMPARE(found->more, more);
    }

    // Over 100,000 rows of blank blocks, the table past them is listed first.
    void listingCap()
    {
        // 120,000 zeros match the blank palettes at 119,997 offsets, more than the cap, before the
        // table is reached.
        Bytes image(120000, 0x00);
        // Two blank palettes: the zeros are a block of 2 every 4 bytes.
        const QString dump = QStringLiteral("0F 16 27 38 00*8 0F 30 31 32 0F 07 17 27 0F 11 21 31 0F 1A 2A 3A 0F 15 25 35");
        // Four FF keep the zeros away from the table, which then starts at 120,000 + 4. The dump
        // text is 32 bytes as it stands and needs no filling.
        const Bytes table = bytesOf("FF*4 " + dump);
        image.insert(image.end(), table.begin(), table.end());
        const std::optional<PaletteHits> found = findPaletteDump(image, bytesOf(dump));
        QVERIFY(found);
        QCOMPARE(found->hits.size(), MaxListedHits);
        QVERIFY(found->more);
        QCOMPARE(found->hits[0].offset, 120004);
        QCOMPARE(found->hits[0].block, 8);
        QCOMPARE(found->hits[7].offset, 120004 + 28);
        QCOMPARE(found->hits[8].offset, 0);
        QCOMPARE(found->hits[8].name, QStringLiteral("BG 1, BG 2"));
        QCOMPARE(found->hits[8].block, 2);
        QCOMPARE(found->hits[9].offset, 4);
        // One block for the table's eight rows and one per two rows of what is left under the cap:
        // with 100,000 that is 1 + 99,992 / 2 = 49,997.
        QCOMPARE(found->blocks, std::size_t{1 + (MaxListedHits - 8) / 2});
    }

    void countText_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << false << "No hits";
        QTest::newRow("one") << 1 << 1 << false << "1 hit in 1 block";
        QTest::newRow("a block") << 8 << 1 << false << "8 hits in 1 block";
        QTest::newRow("many") << 12345 << 1500 << false << "12345 hits in 1500 blocks";
        QTest::newRow("capped") << 100000 << 12500 << true
                                << "More than 100,000 hits in 12500 blocks; the first 100,000 are listed";
        QTest::newRow("capped, one block") << 100000 << 1 << true
                                           << "More than 100,000 hits in 1 block; the first 100,000 are listed";
    }
    void countText()
    {
        QFETCH(int, listed);
        QFETCH(int, blocks);
        QFETCH(bool, more);
        QFETCH(QString, text);
        QCOMPARE(paletteHitCountText(std::size_t(listed), std::size_t(blocks), more), text);
    }

    void pasted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");  // "-": refused
        const QString hello = QStringLiteral("0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 1A");
        QTest::newRow("blanks") << hello << hello;
        QTest::newRow("tabs, blanks around") << "\t " + QString(hello).replace(QLatin1Char(' '), QLatin1Char('\t')) + "  "
                                             << hello;
        QTest::newRow("one digit, either case") << "f 14 3b 3D 0F 2d 22 4 0F 8 35 1 0F 2B 3D 1a" << hello;
        QTest::newRow("$") << "$0F $14 $3B $3D $0F $2D $22 $04 $0F $08 $35 $01 $0F $2B $3D $1A" << hello;
        QTest::newRow("0x, commas") << "0x0F,0x14,0x3B,0x3D,0x0F,0x2D,0x22,0x04,0X0F,0x08,0x35,0x01,0x0F,0x2B,0x3D,0x1A"
                                    << hello;
        QTest::newRow("#$, comma and blank") << "#$0F, #$14, #$3B, #$3D, #$0F, #$2D, #$22, #$04, #$0F, #$08, #$35, "
                                                "#$01, #$0F, #$2B, #$3D, #$1A"
                                             << hello;
        // The label, the .db words and the text behind a semicolon give no bytes, and a comment
        // ends with its line, so the .db lines after it are read.
        QTest::newRow(".db lines, comments, a label, CRLF")
            << "palette:\r\n  .db $0F,$14,$3B,$3D ; text\r\n  .db $0F,$2D,$22,$04\r\n; the rest\r\n"
               "  .db $0F,$08,$35,$01\r\n  .db $0F,$2B,$3D,$1A\r\n"
            << hello;
        // DB is also a valid hex byte; read as such, db and DB would bring the count to 18.
        QTest::newRow("db is a word, never the byte DB")
            << "db 0F 14 3B 3D\nDB 0F 2D 22 04\nbyte 0F 08 35 01\n.BYTE 0F 2B 3D 1A" << hello;
        QTest::newRow("dc.b, a label before the word") << "pal: dc.b $0F,$14,$3B,$3D,$0F,$2D,$22,$04\n"
                                                          "@more: DC.B $0F,$08,$35,$01,$0F,$2B,$3D,$1A"
                                                       << hello;
        QTest::newRow("bytes in a comment are not read") << hello + " ; 0F 14 3B 3D" << hello;
        QTest::newRow("32 bytes") << hello + "\n" + hello << hello + " " + hello;
        QTest::newRow("15 bytes") << hello.left(hello.size() - 3) << "-";
        QTest::newRow("17 bytes") << hello + " 00" << "-";
        QTest::newRow("33 bytes") << hello + " " + hello + " 00" << "-";
        // 01A has the value of 1A, but three digits are no byte.
        QTest::newRow("three digits") << "0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 01A" << "-";
        QTest::newRow("not hex") << "0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 1G" << "-";
        QTest::newRow("a prefix alone") << "0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D $" << "-";
        QTest::newRow("a word that is not skipped") << ".dw " + hello << "-";
        QTest::newRow("words in a sentence") << "Palette 0F 14 3B 3D" << "-";
        QTest::newRow("empty") << "" << "-";
        QTest::newRow("a comment only") << "; 0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 1A" << "-";
    }
    void pasted()
    {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        const std::optional<Bytes> read = parsePastedPalette(text);
        // A dash marks a refused text, so that a refusal is not mixed up with an empty result.
        if (bytes == QLatin1String("-")) {
            QVERIFY(!read);
            return;
        }
        QVERIFY(read);
        QCOMPARE(*read, bytesOf(bytes));
    }
};

// The search needs no window, so the main function sets up a QCoreApplication. The .moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPaletteDump)
#include "tst_palettedump.moc"
