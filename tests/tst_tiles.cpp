/*
 * Checks three steps that turn raw NES bytes into a picture: decoding 4096 bytes into a sheet of
 * 256 tiles, reading four palette bytes, and drawing the sheet in those colours. The first two
 * steps are tested on short byte strings written in the rows, against pixel digits or swatches.
 * The drawing tests chain all three on seeded random bytes and compare the image with one worked
 * out separately by expectedTileArea. Offsets before, at and past the ends of the buffer run
 * through the rows, since reading there must give defined results.
 */
#include "testfiles.h"
#include "tiles.h"

#include <QTest>

#include <random>

using testsupport::bytesOf;

namespace {

// The span only points into the array, so the array must outlive it and must not be resized while
// the span is in use.
std::span<const std::uint8_t> spanOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// Red, green and blue all differ and all move with the colour number, so a
// swapped channel or a wrong table entry shows.
ColorTable testColors()
{
    ColorTable table;
    for (std::size_t n = 0; n < table.size(); ++n) {
        const auto k = static_cast<std::uint32_t>(n);
        // Each part stays within its own byte up to colour number 63, where they are 199, 74 and
        // 68. Number 0x16 (22) gives 76, 156 and 27. A steeper slope could carry into the next
        // byte or go below zero.
        table[n] = (10 + 3 * k) | (200 - 2 * k) << 8 | (5 + k) << 16;
    }
    return table;
}

// Tile n of the sheet as eight rows of pixel values: "33112200 33112200 ...".
QString tileText(const TileSheet& sheet, int n)
{
    QStringList rows;
    for (int row = 0; row < TileSide; ++row) {
        QString text;
        for (int column = 0; column < TileSide; ++column) {
            // The sheet is one pixel array 16 tiles wide, not a run of tiles, so the tile number
            // is split into column and row first: tile 18 covers x 16 to 23 and y 8 to 15.
            const int x = n % TilePageColumns * TileSide + column;
            const int y = n / TilePageColumns * TileSide + row;
            text += QString::number(sheet[static_cast<std::size_t>(y * TileSheetSide + x)]);
        }
        rows << text;
    }
    return rows.join(QLatin1Char(' '));
}

QString sameRows(const QString& row)
{
    return QStringList(TileSide, row).join(QLatin1Char(' '));
}

// The tile area worked out pixel by pixel straight from the bytes, the way
// the format describes it, sharing nothing with the code under test.
QImage expectedTileArea(const QByteArray& bytes, qint64 start, qint64 paletteOffset, const ColorTable& colors)
{
    // Returns -1 outside the buffer, on either side, so callers can tell a missing byte from a 0
    // byte.
    const auto byteAt = [&](qint64 offset) -> int {
        return offset >= 0 && offset < bytes.size() ? static_cast<std::uint8_t>(bytes[offset]) : -1;
    };
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Each tile pixel is drawn as a 2 by 2 block, so a tile spans 16 image pixels. At x
            // 37, y 20 this gives tile 18, row 2 and bit 5, hence the address start + 290.
            const int tile = y / 16 * 16 + x / 16;
            const int row = y / 2 % 8;
            const int bit = 7 - x / 2 % 8;
            const qint64 address = start + 16 * tile + row;
            // A missing plane byte counts as 0. The two planes are clamped separately, because a
            // tile cut by the end of the buffer can have its low byte but not its high one.
            const int low = std::max(byteAt(address), 0);
            const int high = std::max(byteAt(address + 8), 0);
            const int value = ((low >> bit) & 1) + 2 * ((high >> bit) & 1);
            const int colorNumber = byteAt(paletteOffset + value);
            // Stays Black both for a palette byte past the end (-1) and for one above 0x3F.
            std::uint32_t color = Black;
            if (colorNumber >= 0 && colorNumber <= 0x3F)
                color = colors[static_cast<std::size_t>(colorNumber)];
            image.setPixel(x, y, qRgb(redOf(color), greenOf(color), blueOf(color)));
        }
    }
    return image;
}

// The seed makes a run repeatable, but the standard leaves the algorithm of
// uniform_int_distribution open, so another library may give other bytes. Expected results must
// therefore be computed from the bytes, never written down as constants.
QByteArray randomBytes(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(byte(rng));
    return bytes;
}

}  // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. Slots share their
// names with the functions they test, so calls to those need the leading ::, or the name would
// resolve to the slot itself.
class TestTiles : public QObject {
    Q_OBJECT

private slots:
    // tiles: "n: row0 ... row7" for each tile that is not all 0; every other tile must be.
    void decodeTilePage_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("empty buffer") << "" << qint64(0) << QStringList();
        // 4096 bytes are exactly one page, 256 tiles of 16 bytes.
        QTest::newRow("all 0") << "00*4096" << qint64(0) << QStringList();
        QTest::newRow("all 3") << "FF*16" << qint64(0) << QStringList{"0: " + sameRows("33333333")};
        QTest::newRow("low plane alone is 1") << "FF*8 00*8" << qint64(0) << QStringList{"0: " + sameRows("11111111")};
        QTest::newRow("high plane alone is 2") << "00*8 FF*8" << qint64(0) << QStringList{"0: " + sameRows("22222222")};
        QTest::newRow("diagonal, bit 7 leftmost, rows in order")
            << "80 40 20 10 08 04 02 01 00*8" << qint64(0)
            << QStringList{"0: 10000000 01000000 00100000 00010000 00001000 00000100 00000010 00000001"};
        // F0 is 11110000 and CC is 11001100. The low plane adds 1 and the high plane 2, so the
        // pixels are 3 3 1 1 2 2 0 0. The next row swaps the planes and must swap the 1s and 2s.
        QTest::newRow("planes low then high") << "F0*8 CC*8" << qint64(0) << QStringList{"0: " + sameRows("33112200")};
        QTest::newRow("planes swapped") << "CC*8 F0*8" << qint64(0) << QStringList{"0: " + sameRows("33221100")};
        QTest::newRow("tile 1 at column 1") << "00*16 FF*16" << qint64(0) << QStringList{"1: " + sameRows("33333333")};
        QTest::newRow("tile 0x12 at row 1 column 2")
            << "00*288 FF*16" << qint64(0) << QStringList{"18: " + sameRows("33333333")};
        // Tile 255 starts at 255 * 16 = 4080. The 16 extra FF bytes belong to the following page
        // and must not show up anywhere.
        QTest::newRow("last tile, nothing of the next page")
            << "00*4080 FF*32" << qint64(0) << QStringList{"255: " + sameRows("33333333")};
        // Tile 1 has its whole low plane but only four bytes of the high one, so its rows fall
        // from 3 to 1 halfway down.
        QTest::newRow("tile straddling the end")
            << "FF*16 FF*12" << qint64(0)
            << QStringList{"0: " + sameRows("33333333"),
                           "1: 33333333 33333333 33333333 33333333 11111111 11111111 11111111 11111111"};
        // From offset 3 the diagonal is the low plane and FF the high one, so each pixel is 2, or
        // 3 on the diagonal. The final 55 is the first low byte of tile 1.
        QTest::newRow("unaligned start")
            << "AA BB CC 80 40 20 10 08 04 02 01 FF*8 55" << qint64(3)
            << QStringList{"0: 32222222 23222222 22322222 22232222 22223222 22222322 22222232 22222223",
                           "1: 01010101 00000000 00000000 00000000 00000000 00000000 00000000 00000000"};
        QTest::newRow("start at the end") << "FF*16" << qint64(16) << QStringList();
        QTest::newRow("start past the end") << "FF*32" << qint64(100000) << QStringList();
        // Tile 0 lies wholly before the buffer and reads as 0, while tile 1 takes bytes 0 to 15.
        QTest::newRow("start before the buffer") << "FF*16" << qint64(-16) << QStringList{"1: " + sameRows("33333333")};
    }
    void decodeTilePage()
    {
        QFETCH(QString, bytes);
        QFETCH(qint64, start);
        QFETCH(QStringList, tiles);
        const QByteArray buffer = bytesOf(bytes);

        // A sheet full of a value no pixel can have, so a pixel left unwritten shows.
        TileSheet sheet;
        sheet.fill(9);
        ::decodeTilePage(spanOf(buffer), start, sheet);

        QStringList expected(TilesPerPage, sameRows("00000000"));
        for (const QString& tile : tiles) {
            const qsizetype colon = tile.indexOf(QLatin1Char(':'));
            // Skips the colon and the space after it, leaving text in the form tileText produces.
            expected[tile.left(colon).toInt()] = tile.mid(colon + 2);
        }
        for (int n = 0; n < TilesPerPage; ++n) {
            const QString got = tileText(sheet, n);
            const QString message = QStringLiteral("tile %1: %2, expected %3").arg(n).arg(got, expected[n]);
            QVERIFY2(got == expected[n], qPrintable(message));
        }
        // The overload that returns a sheet must agree with the one that fills the caller's.
        QVERIFY(::decodeTilePage(spanOf(buffer), start) == sheet);
    }

    // expected: per pixel value, the colour number it is drawn in, "X" for a
    // byte that is no colour number, "-" past the end.
    void tilePalette_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four colours") << "0F 16 27 38" << qint64(0) << "0F 16 27 38";
        QTest::newRow("at an offset") << "FF FF 0F 16 27 38 FF" << qint64(2) << "0F 16 27 38";
        QTest::newRow("0x3F is a colour, 0x40 and 0xFF are not") << "3F 40 FF 00" << qint64(0) << "3F X X 00";
        // Each of the four bytes is judged by itself: three bad neighbours do not spoil the 20.
        QTest::newRow("a lone colour number still counts") << "40 20 40 40" << qint64(0) << "X 20 X X";
        QTest::newRow("running off the end") << "0F 80 30" << qint64(0) << "0F X 30 -";
        QTest::newRow("two past the end") << "0F 16" << qint64(0) << "0F 16 - -";
        QTest::newRow("offset at the end") << "0F" << qint64(1) << "- - - -";
        QTest::newRow("offset far past the end") << "0F" << qint64(100000) << "- - - -";
        QTest::newRow("empty buffer") << "" << qint64(0) << "- - - -";
    }
    void tilePalette()
    {
        QFETCH(QString, bytes);
        QFETCH(qint64, offset);
        QFETCH(QString, expected);
        const QByteArray buffer = bytesOf(bytes);
        const ColorTable colors = testColors();

        const TilePalette palette = ::tilePalette(spanOf(buffer), offset, colors);
        const QStringList want = expected.split(QLatin1Char(' '));
        // Guards the want[v] lookups below against a row with a missing or extra entry.
        QCOMPARE(want.size(), 4);
        TileColors wantColors{};
        for (int v = 0; v < 4; ++v) {
            const TileSwatch& swatch = palette.swatches[static_cast<std::size_t>(v)];
            const QString& w = want[v];
            if (w == QLatin1String("-")) {
                QCOMPARE(swatch.kind, TileSwatch::Kind::PastEnd);
                QCOMPARE(swatchCaption(swatch), QString());
                wantColors[v] = Black;
            } else if (w == QLatin1String("X")) {
                QCOMPARE(swatch.kind, TileSwatch::Kind::NotColor);
                // The swatch keeps the raw byte even though it is no colour number. Reading the
                // buffer here is in range because rows use X only for bytes that exist.
                QCOMPARE(swatch.value, static_cast<std::uint8_t>(buffer[offset + v]));
                QCOMPARE(swatchCaption(swatch), QStringLiteral("X"));
                wantColors[v] = Black;
            } else {
                const auto number = static_cast<std::uint8_t>(w.toUInt(nullptr, 16));
                QCOMPARE(swatch.kind, TileSwatch::Kind::Color);
                QCOMPARE(swatch.value, number);
                // The caption is the row's own text, so it must be two upper-case hex digits with
                // the leading zero, as in 0F.
                QCOMPARE(swatchCaption(swatch), w);
                wantColors[v] = colors[number];
            }
            QCOMPARE(swatch.color, wantColors[v]);
        }
        QVERIFY(palette.colors() == wantColors);
    }

    void drawTileArea_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("paletteOffset");
        // Four colour numbers at 0x1010, past the page that starts at 0.
        QByteArray page = randomBytes(0x1100, 0x711E5);
        page.replace(0x1010, 4, bytesOf("0F 16 27 30"));
        QTest::newRow("random page in four colours") << page << qint64(0) << qint64(0x1010);
        // The page runs off the end; its palette holds a non-colour byte and one past the end.
        QByteArray tail = randomBytes(0x1800, 0xE17D);
        tail.replace(0x17FD, 3, bytesOf("21 C0 2A"));
        QTest::newRow("unaligned page off the end, X and past-end colours")
            << tail << qint64(0x0FF3) << qint64(0x17FD);
    }
    void drawTileArea()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, start);
        QFETCH(qint64, paletteOffset);
        const ColorTable colors = testColors();

        // Starts as a null image, so the drawing has to create the picture itself.
        QImage image;
        ::drawTileArea(::decodeTilePage(spanOf(bytes), start),
                       ::tilePalette(spanOf(bytes), paletteOffset, colors).colors(), image);
        QCOMPARE(image, expectedTileArea(bytes, start, paletteOffset, colors));
    }

    // The window keeps one image and redraws into it: a second page must land
    // in the same pixels, and an image of another size or format is replaced.
    void drawTileAreaReusesTheImage()
    {
        const ColorTable colors = testColors();
        // 0x1004 bytes are one page plus four palette bytes at 0x1000. Those are random too, so
        // some may be no colour number; expectedTileArea handles them.
        const QByteArray first = randomBytes(0x1004, 0x1);
        const QByteArray second = randomBytes(0x1004, 0x2);

        // Wrong in both size and format, so drawing has to replace it.
        QImage image(10, 10, QImage::Format_ARGB32);
        ::drawTileArea(::decodeTilePage(spanOf(first), 0), ::tilePalette(spanOf(first), 0x1000, colors).colors(),
                       image);
        QCOMPARE(image.size(), QSize(TileAreaSide, TileAreaSide));
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(image, expectedTileArea(first, 0, 0x1000, colors));

        // Kept only to compare addresses. Do not hold a copy of the image across the second draw:
        // QImage shares its data between copies, so writing would detach it to new memory and fail
        // the check below.
        const uchar* pixels = image.constBits();
        ::drawTileArea(::decodeTilePage(spanOf(second), 0), ::tilePalette(spanOf(second), 0x1000, colors).colors(),
                       image);
        QCOMPARE(image.constBits(), pixels);
        QCOMPARE(image, expectedTileArea(second, 0, 0x1000, colors));
    }
};

// Runs without a GUI application, which is enough for QImage; tests using QPixmap or widgets would
// need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestTiles)
#include "tst_tiles.moc"
