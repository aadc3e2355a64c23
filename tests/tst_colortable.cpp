/*
 * Checks two things: loading a 192-byte palette file into a ColorTable, and the choice between a
 * black and a white frame for a colour. A loading test writes a file into a temporary directory,
 * passes its path to loadPaletteFile with a table of known contents and a FakePrompts, then looks
 * at both results: the colours in the table and the messages recorded. Because the starting
 * contents are known, a table left alone can be told from one that was filled. The frame tests
 * touch no files and compare one returned value for each row.
 */
#include "colortable.h"
#include "fakeprompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Byte i is i + 1 modulo 256, so neighbouring bytes differ and a shifted or swapped read shows up.
// Byte 255 wraps to 0.
QByteArray ramp(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i + 1);
    return bytes;
}

ColorTable filled(std::uint32_t value)
{
    ColorTable t;
    t.fill(value);
    return t;
}

}  // namespace

// Slots that write into the shared dir use different file names, so none of them depends on the
// order they run in.
class TestColorTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void paletteBesideExecutable()
    {
        QCOMPARE(paletteFilePath(QStringLiteral("/opt/chromawick")), QStringLiteral("/opt/chromawick/nes.pal"));
    }

    void recordsMapToColors()
    {
        const QString path = dir.filePath(QStringLiteral("nes.pal"));
        QByteArray bytes = ramp(PaletteFileSize);
        bytes[0] = 0x10;
        bytes[1] = 0x20;
        bytes[2] = 0x30;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The close after this write flushes QFile's buffer; without it the loader could find a
        // shorter file.
        f.write(bytes);
        f.close();

        ColorTable colors{};
        FakePrompts prompts;
        loadPaletteFile(path, colors, prompts);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(colors[0], 0x302010u);
        QCOMPARE(redOf(colors[0]), 0x10);
        QCOMPARE(greenOf(colors[0]), 0x20);
        QCOMPARE(blueOf(colors[0]), 0x30);
        // Record k starts at 3k: colour 1 is bytes 3..5, colour 63 the last three.
        QCOMPARE(colors[1], 0x060504u);
        // Record 63 is bytes 189..191, which ramp sets to 190, 191 and 192: 0xBE is red in the low
        // byte, 0xC0 blue in the high one.
        QCOMPARE(colors[63], 0xC0BFBEu);
    }

    // Every outcome but a good file keeps the table as it was; only a file of the
    // wrong size is worth a message.
    void badPaletteKeepsTable_data()
    {
        QTest::addColumn<int>("size");  // -1: no file, -2: a directory of that name
        QTest::addColumn<bool>("message");
        QTest::newRow("missing") << -1 << false;
        QTest::newRow("directory") << -2 << false;
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("191 bytes") << 191 << true;
        QTest::newRow("193 bytes") << 193 << true;
        // 1536 is 8 * 192, so a whole multiple of the right size is refused too.
        QTest::newRow("emphasis palette of 1536 bytes") << 1536 << true;
    }
    void badPaletteKeepsTable()
    {
        QFETCH(int, size);
        QFETCH(bool, message);
        // A new directory for each row, so that "missing" finds no nes.pal left by another row.
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("nes.pal"));
        if (size == -2)
            QVERIFY(QDir(here.path()).mkdir(QStringLiteral("nes.pal")));
        // Size 0 still creates a file, while -1 creates nothing. The file is closed as f leaves
        // this block, before the load.
        if (size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ramp(size));
        }
        ColorTable colors = filled(0x123456);
        FakePrompts prompts;
        loadPaletteFile(path, colors, prompts);
        QCOMPARE(colors, filled(0x123456));
        QCOMPARE(prompts.messages.size(), message ? 1 : 0);
        if (message) {
            QCOMPARE(prompts.messages[0].text, QStringLiteral("The palette file must be 192 bytes"));
            QCOMPARE(prompts.messages[0].title, QStringLiteral("Error"));
            QCOMPARE(prompts.messages[0].icon, UserPrompts::Icon::Error);
        }
    }

    // Only exactly 192 bytes are a palette: never a half-read table from a longer
    // or shorter file, whatever its size.
    void everySizeUpTo2000()
    {
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("nes.pal"));
        for (int size = 0; size <= 2000; ++size) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(ramp(size));
            f.close();
            ColorTable colors = filled(0x123456);
            FakePrompts prompts;
            loadPaletteFile(path, colors, prompts);
            if (size == PaletteFileSize) {
                QVERIFY(prompts.messages.isEmpty());
                QCOMPARE(colors[63], 0xC0BFBEu);
            } else {
                // The loop has no row names, so the failure text carries the size.
                QVERIFY2(prompts.messages.size() == 1, qPrintable(QString::number(size)));
                QVERIFY2(colors == filled(0x123456), qPrintable(QString::number(size)));
            }
        }
    }

    // Colours as red + green * 256 + blue * 65536. Red and blue tell the channels
    // apart, the greys find the crossover, and dark grey needs the sRGB curve.
    void frameColor_data()
    {
        QTest::addColumn<uint>("color");
        QTest::addColumn<uint>("frame");
        QTest::newRow("black") << 0x000000u << White;
        QTest::newRow("white") << 0xFFFFFFu << Black;
        QTest::newRow("pure red") << 0x0000FFu << Black;
        QTest::newRow("pure blue") << 0xFF0000u << White;
        QTest::newRow("pure green") << 0x00FF00u << Black;
        QTest::newRow("half green") << 0x008000u << White;
        QTest::newRow("magenta") << 0xFF00FFu << Black;
        QTest::newRow("grey 75, last one framed white") << 0x757575u << White;
        QTest::newRow("grey 76, first one framed black") << 0x767676u << Black;
        // 0x30 / 255 is 0.188 taken linearly, above the crossover near 0.179 where black and white
        // contrast equally. Through the sRGB curve it is about 0.03, well below, hence white.
        QTest::newRow("dark grey 30") << 0x303030u << White;
    }
    void frameColor()
    {
        QFETCH(uint, color);
        QFETCH(uint, frame);
        QCOMPARE(frameColorFor(color), std::uint32_t(frame));
    }

    void zeroPaletteIsAllBlack()
    {
        const QString path = dir.filePath(QStringLiteral("zero.pal"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(PaletteFileSize, '\0'));
        f.close();
        // Starts white, so a load that left the table alone could not pass for a black palette.
        ColorTable colors = filled(0xFFFFFF);
        FakePrompts prompts;
        loadPaletteFile(path, colors, prompts);
        QCOMPARE(colors, filled(Black));
        QVERIFY(prompts.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestColorTable)
#include "tst_colortable.moc"
