// View > Tile Preview: the window, its tiles and palette as the bytes give
// them, what it follows, its source, its keys and the mouse over its tiles.
#include "colorpickerdialog.h"
#include "ipsbytes.h"
#include "nesroms.h"
#include "testsupport.h"
#include "tilepreviewwindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QMouseEvent>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

using namespace testsupport;
using namespace ipsbytes;

namespace {

// Every colour number its own colour, none of them black.
std::uint32_t paletteColor(int k)
{
    return 0x102030u + 0x030507u * static_cast<std::uint32_t>(k);
}

// Bytes that look like tiles: every pixel value on every page, no two pages alike.
QByteArray noise(int size, std::uint32_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t x = seed;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 16);
    }
    return bytes;
}

// An iNES image: the header, then PRG and CHR ROM of noise.
QByteArray inesRom(int prgUnits, int chrUnits, std::uint8_t flags6 = 0)
{
    QByteArray rom("NES\x1A", 4);
    rom.append(char(prgUnits)).append(char(chrUnits)).append(char(flags6)).append(QByteArray(9, '\0'));
    if (flags6 & 0x04)
        rom.append(QByteArray(512, '\x11'));
    return rom + noise(prgUnits * 16384 + chrUnits * 8192, 0x5EED + prgUnits + chrUnits);
}

// Two PRG banks and two of CHR: CHR ROM is 16 KiB at 0x8010, four pages; 0xC010 bytes in all.
const QByteArray TwoBanks = inesRom(2, 2);
constexpr std::int32_t ChrStart = 0x8010;
constexpr std::int32_t TwoBanksSize = 0xC010;

std::uint8_t byteAt(const QByteArray& bytes, std::int64_t offset)
{
    return offset >= 0 && offset < bytes.size() ? std::uint8_t(bytes[qsizetype(offset)]) : 0;
}

// The tile area as the bytes give it, worked out pixel by pixel: screen pixel
// (x, y) is pixel (x / 2, y / 2) of the page, of tile (row * 16 + column).
QImage expectedArea(const QByteArray& bytes, std::int64_t start, std::int64_t palette, const ColorTable& colors)
{
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int tile = y / 16 * 16 + x / 16;
            const int row = y % 16 / 2;
            const int bit = 7 - x % 16 / 2;
            const std::int64_t first = start + 16 * tile;
            const int v = (byteAt(bytes, first + row) >> bit & 1) | (byteAt(bytes, first + row + 8) >> bit & 1) << 1;
            const std::int64_t at = palette + v;
            const bool colour = at < bytes.size() && byteAt(bytes, at) <= 0x3F;
            image.setPixel(x, y, colour ? toQColor(colors[byteAt(bytes, at)]).rgb() : qRgb(0, 0, 0));
        }
    return image;
}

QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, button == Qt::NoButton ? Qt::NoButton : button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QPoint tileCentre(int tile)
{
    return {tile % 16 * 16 + 8, tile / 16 * 16 + 8};
}

// A PNG file's chunk: its data, or nothing when the file has no such chunk.
std::optional<QByteArray> pngChunk(const QByteArray& png, const char* type)
{
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const auto length = qsizetype(std::uint8_t(png[at])) << 24 | qsizetype(std::uint8_t(png[at + 1])) << 16 |
                            qsizetype(std::uint8_t(png[at + 2])) << 8 | qsizetype(std::uint8_t(png[at + 3]));
        if (png.mid(at + 4, 4) == type)
            return png.mid(at + 8, length);
        at += 12 + length;
    }
    return std::nullopt;
}

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes(paletteColor))
    {
        // Noise is mostly "X" cells, which the picker is to change too.
        window->action("disableXEditing")->setChecked(false);
    }

    TilePreviewWindow& preview() const { return *window->toolWindow<TilePreviewWindow>("tilePreview"); }

    TilePreviewWindow& openPreview()
    {
        window->action("tilePreview")->trigger();
        return preview();
    }

    // Selects offset as a key of the grid would: its page shown, the cell selected.
    void select(std::int32_t offset) const
    {
        grid().showOffset(offset, PageGrid::PageStart::PageOfOffset);
        grid().selectOffset(offset);
    }

    // The picker on the selected byte, choosing colour number value.
    void pick(std::int32_t offset, int value)
    {
        window->editCommands().setModalRunner([value](QDialog& d) {
            auto& picker = static_cast<ColorPickerDialog&>(d);
            d.show();
            QTest::mouseClick(picker.swatch(value), Qt::LeftButton);
            QTest::mouseClick(picker.okButton(), Qt::LeftButton);
            d.hide();
        });
        select(offset);
        doubleClick(int(offset - grid().viewStart()));
    }

    void typeStart(const QString& text) const
    {
        QLineEdit& box = *preview().offsetBox();
        box.selectAll();
        QTest::keyClicks(&box, text);
    }

    void useOffset(const QString& start) const
    {
        QTest::mouseClick(preview().atOffsetButton(), Qt::LeftButton);
        typeStart(start);
        QTest::keyClick(preview().offsetBox(), Qt::Key_Return);
    }

    // What the preview shows is what its bytes give, in the image and on the screen.
    void checkArea(std::int32_t start, std::int32_t palette) const
    {
        const QImage expected = expectedArea(buffer(), start, palette, colors);
        QCOMPARE(preview().tileStart(), start);
        QCOMPARE(preview().paletteOffset(), palette);
        QCOMPARE(preview().image(), expected);
        QCOMPARE(grabbed(*preview().tileArea()), expected);
    }

    QString swatchesShown() const
    {
        QStringList out;
        for (int v = 0; v < 4; ++v) {
            const ColorCell& cell = *preview().swatch(v);
            out << QStringLiteral("%1 on %2").arg(cell.text().isEmpty() ? QStringLiteral("-") : cell.text()).arg(cell.backColor(), 6, 16, QLatin1Char('0'));
        }
        return out.join(QStringLiteral(", "));
    }
};

QString colourName(int k)
{
    return QString::number(paletteColor(k), 16).rightJustified(6, QLatin1Char('0'));
}

}  // namespace

class TestTilePreview : public QObject {
    Q_OBJECT

private slots:
    // ---- the menu item and the window ----

    void menuItem()
    {
        Fixture f;
        MainWindow& w = f.w();
        QCOMPARE(w.menuBar()->actions().at(2), w.viewMenu()->menuAction());
        QCOMPARE(w.viewMenu()->actions().value(0), w.action("tilePreview"));
        QCOMPARE(w.action("tilePreview")->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F6)});
        // Before the first open neither the menu nor the key do anything.
        QVERIFY(!w.viewMenu()->menuAction()->isEnabled());
        QVERIFY(!w.action("tilePreview")->isEnabled());
        w.action("tilePreview")->trigger();
        QCOMPARE(w.toolWindow<TilePreviewWindow>("tilePreview"), nullptr);

        f.openBytes(TwoBanks);
        QVERIFY(w.viewMenu()->menuAction()->isEnabled());
        QVERIFY(w.action("tilePreview")->isEnabled());
        TilePreviewWindow& p = f.openPreview();
        QVERIFY(p.isVisible());
        QCOMPARE(p.windowTitle(), QStringLiteral("Tile Preview"));
        QCOMPARE(p.parentWidget(), &w);
        QVERIFY(p.isWindow());
        QCOMPARE(p.windowType(), Qt::Tool);
        QCOMPARE(p.minimumSize(), p.maximumSize());
        QVERIFY(p.width() <= 600 && p.height() <= 340);
        QCOMPARE(p.tileArea()->geometry(), QRect(8, 8, 256, 256));
        // Beside the main window where there is room, and never off the screen.
        QVERIFY2(w.screen()->availableGeometry().contains(p.frameGeometry()),
                 qPrintable(QStringLiteral("preview at %1,%2").arg(p.frameGeometry().x()).arg(p.frameGeometry().y())));

        // Closed and opened again, it is the same window; the main window goes on working meanwhile.
        p.close();
        QVERIFY(!p.isVisible());
        f.click(5);
        w.action("tilePreview")->trigger();
        QCOMPARE(w.toolWindow<TilePreviewWindow>("tilePreview"), &p);
        QVERIFY(p.isVisible());
        QCOMPARE(p.paletteOffset(), 5);
    }

    // ---- the tiles and the palette as the bytes give them ----

    void tileArea_data()
    {
        QTest::addColumn<QString>("start");   // "" for CHR ROM, else hex for "At offset"
        QTest::addColumn<int>("pages");       // Page Down presses
        QTest::addColumn<int>("palette");     // the selection when the preview opens
        QTest::addColumn<int>("shown");       // the first byte of the tiles
        QTest::newRow("CHR ROM, first page") << QString() << 0 << 0x20 << ChrStart;
        QTest::newRow("CHR ROM, third page") << QString() << 2 << 0x1234 << ChrStart + 0x2000;
        QTest::newRow("at an offset off the tile grid") << QStringLiteral("1235") << 0 << 0x20 << 0x1235;
        QTest::newRow("running off the end: 0 there") << QStringLiteral("BF00") << 0 << 0x20 << 0xBF00;
        QTest::newRow("palette running off the end") << QString() << 0 << TwoBanksSize - 2 << ChrStart;
    }
    void tileArea()
    {
        QFETCH(QString, start);
        QFETCH(int, pages);
        QFETCH(int, palette);
        QFETCH(int, shown);
        Fixture f;
        QByteArray rom = TwoBanks;
        // Colours and non-colours among the palette bytes.
        rom.replace(0x20, 4, QByteArray("\x0F\x16\x45\x30", 4));
        rom[TwoBanksSize - 2] = char(0x21);
        f.openBytes(rom);
        f.select(palette);
        TilePreviewWindow& p = f.openPreview();
        if (!start.isEmpty())
            f.useOffset(start);
        for (int n = 0; n < pages; ++n)
            pressKeys(p.tileArea(), QStringLiteral("PgDown"));
        f.checkArea(shown, palette);
    }

    void swatches_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // the four bytes at the end of a 0x100-byte file
        QTest::addColumn<int>("from");          // the palette's offset within them
        QTest::addColumn<QString>("shown");
        QTest::newRow("four colours")
            << QByteArray("\x0F\x16\x27\x30", 4) << 0
            << QStringLiteral("0F on %1, 16 on %2, 27 on %3, 30 on %4")
                   .arg(colourName(0x0F), colourName(0x16), colourName(0x27), colourName(0x30));
        QTest::newRow("bytes above 3F: X on black")
            << QByteArray("\x40\x3F\xFF\x20", 4) << 0
            << QStringLiteral("X on 000000, 3F on %1, X on 000000, 20 on %2").arg(colourName(0x3F), colourName(0x20));
        QTest::newRow("past the end: empty and black")
            << QByteArray("\x00\x00\x2A\x41", 4) << 2 << QStringLiteral("2A on %1, X on 000000, - on 000000, - on 000000").arg(colourName(0x2A));
    }
    void swatches()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, from);
        QFETCH(QString, shown);
        Fixture f;
        f.openBytes(QByteArray(0xFC, '\x01') + bytes);
        f.select(0xFC + from);
        TilePreviewWindow& p = f.openPreview();
        QCOMPARE(f.swatchesShown(), shown);
        QCOMPARE(p.paletteLabel()->text(), QStringLiteral("Palette at ") + offsetCaption(std::int32_t(0xFC + from)));
        // The text stands out as on the grid: black only on 20 and 30.
        for (int v = 0; v < 4; ++v) {
            const ColorCell& cell = *p.swatch(v);
            QCOMPARE(cell.foreColor(), cell.text() == QLatin1String("20") || cell.text() == QLatin1String("30") ? Black : White);
        }
    }

    // ---- the palette follows the selection ----

    // Steps, one a word: a hex offset selected in the grid, "hold" or "free"
    // (the check box clicked), "tile:N" (tile N double-clicked in the preview).
    void paletteFollowsSelection_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("palettes");  // the palette offset after each step
        QTest::newRow("one of the four keeps it") << "11 12 13 10" << "10 10 10 10";
        QTest::newRow("any other byte moves it") << "14 F 13 2000" << "14 F 13 2000";
        QTest::newRow("held, then free again") << "hold 40 2 free 12 41 43" << "10 10 10 10 10 41 41";
        QTest::newRow("a tile chosen in the preview") << "tile:3 tile:40 30" << "10 10 30";
        QTest::newRow("held through a tile chosen") << "hold tile:7 free 9000" << "10 10 10 9000";
    }
    void paletteFollowsSelection()
    {
        QFETCH(QString, steps);
        QFETCH(QString, palettes);
        Fixture f;
        f.openBytes(TwoBanks);
        f.select(0x10);
        TilePreviewWindow& p = f.openPreview();
        QStringList after;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("hold") || step == QLatin1String("free")) {
                QTest::mouseClick(p.holdPaletteBox(), Qt::LeftButton);
                QCOMPARE(p.paletteHeld(), step == QLatin1String("hold"));
            } else if (step.startsWith(QLatin1String("tile:"))) {
                const int tile = step.mid(5).toInt();
                QTest::mouseDClick(p.tileArea(), Qt::LeftButton, {}, tileCentre(tile));
                QCOMPARE(f.selection.offset(), ChrStart + 16 * tile);
            } else {
                f.select(std::int32_t(step.toUInt(nullptr, 16)));
            }
            after << hexText(p.paletteOffset());
            // Always drawn from the palette it names.
            QCOMPARE(p.paletteLabel()->text(), QStringLiteral("Palette at ") + offsetCaption(p.paletteOffset()));
            QCOMPARE(p.image(), expectedArea(f.buffer(), ChrStart, p.paletteOffset(), f.colors));
        }
        QCOMPARE(after.join(QLatin1Char(' ')), palettes);
    }

    // ---- everything that changes the bytes is drawn at once ----

    // An edit the tiles show reaches the screen; one they don't show paints nothing.
    void repaintsOnScreen_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("painted");
        QTest::newRow("a palette byte") << 0x42 << true;
        QTest::newRow("a byte of the tiles shown") << ChrStart + 5 << true;
        QTest::newRow("a byte neither shows") << 0x2000 << false;
    }
    void repaintsOnScreen()
    {
        QFETCH(int, offset);
        QFETCH(bool, painted);
        Fixture f;
        QByteArray rom = TwoBanks;
        rom.replace(0x40, 4, QByteArray("\x0F\x16\x27\x30", 4));
        f.openBytes(rom);
        f.select(0x40);
        TilePreviewWindow& p = f.openPreview();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        PaintRecorder paints(*p.tileArea());
        paints.take();
        QVERIFY(f.document.setByte(offset, std::uint8_t(f.buffer().at(offset) ^ 0x01)));
        const QRegion region = paints.take();
        if (painted)
            QVERIFY((QRegion(p.tileArea()->rect()) - region).isEmpty());
        else
            QVERIFY(region.isEmpty());
    }

    // A change marks the tiles stale; they are drawn in the tile area's next
    // paint, once however many changes came before it, and show the bytes then.
    void paintsOncePerChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("paints");
        QTest::newRow("a byte of the tiles shown") << "tile" << 1;
        QTest::newRow("a palette byte") << "palette" << 1;
        QTest::newRow("three edits, one paint") << "three" << 1;
        QTest::newRow("the colour table") << "table" << 1;
        QTest::newRow("the selection moves the palette") << "select" << 1;
        QTest::newRow("one of the four selected") << "within" << 0;
        QTest::newRow("a byte neither shows") << "unseen" << 0;
        QTest::newRow("the next CHR page") << "page" << 1;
        QTest::newRow("a start typed") << "start" << 1;
    }
    void paintsOncePerChange()
    {
        QFETCH(QString, change);
        QFETCH(int, paints);
        Fixture f;
        QByteArray rom = TwoBanks;
        rom.replace(0x40, 4, QByteArray("\x0F\x16\x27\x30", 4));
        f.openBytes(rom);
        f.select(0x40);
        TilePreviewWindow& p = f.openPreview();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        PaintRecorder recorder(*p.tileArea());
        recorder.take();
        std::int32_t start = ChrStart;
        std::int32_t palette = 0x40;
        if (change == QLatin1String("tile")) {
            QVERIFY(f.document.setByte(ChrStart + 5, 0x5A));
        } else if (change == QLatin1String("palette")) {
            QVERIFY(f.document.setByte(0x41, 0x2C));
        } else if (change == QLatin1String("three")) {
            QVERIFY(f.document.setByte(0x41, 0x2C));
            QVERIFY(f.document.setByte(ChrStart + 0x20, 0x11));
            QVERIFY(f.document.setByte(0x43, 0x01));
        } else if (change == QLatin1String("table")) {
            ColorTable other = f.colors;
            other[0x16] = 0xABCDEF;
            f.session.palette().setColors(other);
        } else if (change == QLatin1String("select") || change == QLatin1String("within")) {
            palette = change == QLatin1String("select") ? 0x2000 : 0x40;
            f.select(change == QLatin1String("select") ? 0x2000 : 0x42);
        } else if (change == QLatin1String("unseen")) {
            QVERIFY(f.document.setByte(0x2000, 0x01));
        } else if (change == QLatin1String("page")) {
            start = ChrStart + 0x1000;
            p.chrScrollBar()->setValue(1);
        } else {
            start = 0x1230;
            f.useOffset(QStringLiteral("1230"));
            recorder.take();
            palette = 0x40;
            QVERIFY(f.document.setByte(0x1231, 0x77));
        }
        // The lines follow at once.
        QCOMPARE(p.paletteLabel()->text(), QStringLiteral("Palette at ") + offsetCaption(palette));
        QCOMPARE(recorder.takeCount(), paints);
        QCOMPARE(grabbed(*p.tileArea()), expectedArea(f.buffer(), start, palette, f.session.palette().colors()));
    }

    void followsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("hold");         // Hold palette checked first
        QTest::addColumn<QString>("swatches");  // the captions after it
        QTest::newRow("edit of a palette byte") << "palette" << false << "0F 16 2A 30";
        QTest::newRow("undo") << "undo" << false << "0F 16 27 30";
        QTest::newRow("redo") << "redo" << false << "0F 16 2A 30";
        // The edited byte, and the first a patch changes, are selected: held, the palette stays.
        QTest::newRow("edit of a tile byte") << "tile" << true << "0F 16 27 30";
        QTest::newRow("edit of a palette byte, held") << "palette" << true << "0F 16 2A 30";
        QTest::newRow("patch that grows the ROM") << "grow" << true << "0F 16 27 30";
        QTest::newRow("patch taken back") << "shrink" << true << "0F 16 27 30";
    }
    void followsChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, hold);
        QFETCH(QString, swatches);
        Fixture f;
        QByteArray rom = TwoBanks;
        rom.replace(0x40, 4, QByteArray("\x0F\x16\x27\x30", 4));
        f.openBytes(rom);
        f.select(0x40);
        TilePreviewWindow& p = f.openPreview();
        // The last tiles of the file, and the bytes a patch adds after them.
        f.useOffset(QStringLiteral("BF80"));
        QCOMPARE(p.tileStart(), 0xBF80);
        const QImage before = p.image();
        if (hold)
            QTest::mouseClick(p.holdPaletteBox(), Qt::LeftButton);

        if (change == QLatin1String("palette") || change == QLatin1String("undo") || change == QLatin1String("redo"))
            f.pick(0x42, 0x2A);
        if (change == QLatin1String("undo") || change == QLatin1String("redo"))
            f.w().action("undo")->trigger();
        if (change == QLatin1String("redo"))
            f.w().action("redo")->trigger();
        if (change == QLatin1String("tile")) {
            f.pick(0xBF80, 0x3F);
            QCOMPARE(f.buffer().at(0xBF80), char(0x3F));
        }
        if (change == QLatin1String("grow") || change == QLatin1String("shrink")) {
            f.prompts.files.append(f.writeFile(QStringLiteral("grow.ips"), ipsPatch(rec(TwoBanksSize, noise(0x40, 7)))));
            f.w().action("applyPatch")->trigger();
            QCOMPARE(f.document.size(), TwoBanksSize + 0x40);
        }
        if (change == QLatin1String("shrink"))
            f.w().action("undo")->trigger();
        // Drawn in the same event: the image is new before anything is painted.
        QCOMPARE(p.image(), expectedArea(f.buffer(), 0xBF80, 0x40, f.colors));
        QCOMPARE(p.image() == before, change == QLatin1String("undo") || change == QLatin1String("shrink"));
        QStringList captions;
        for (int v = 0; v < 4; ++v)
            captions << p.swatch(v)->text();
        QCOMPARE(captions.join(QLatin1Char(' ')), swatches);
        QCOMPARE(p.paletteOffset(), 0x40);
        f.checkArea(0xBF80, 0x40);
    }

    // Closed, the preview draws nothing; opened again, it shows the bytes as they are then.
    void closedThenOpened()
    {
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        p.close();
        const QImage closed = p.image();
        QVERIFY(f.document.setByte(ChrStart, 0xFF));
        QVERIFY(f.document.setByte(0x31, 0x2C));
        QCOMPARE(p.image(), closed);
        f.select(0x30);
        f.w().action("tilePreview")->trigger();
        f.checkArea(ChrStart, 0x30);
    }

    // ---- the source of the tiles ----

    void defaultSource_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<bool>("chr");      // CHR ROM chosen and available
        QTest::addColumn<int>("start");     // the tiles' first byte, and "At offset"'s
        QTest::addColumn<int>("pages");     // the scroll bar's pages
        QTest::newRow("CHR ROM named") << TwoBanks << true << ChrStart << 4;
        QTest::newRow("one CHR bank") << inesRom(1, 1) << true << 0x4010 << 2;
        QTest::newRow("CHR RAM: the PRG start") << inesRom(2, 0) << false << 0x10 << 1;
        QTest::newRow("a trainer before PRG") << inesRom(1, 0, 0x04) << false << 0x210 << 1;
        QTest::newRow("PRG size 0: after the header") << inesRom(0, 0) + noise(0x100, 1) << false << 0x10 << 1;
        QTest::newRow("no header: 0") << ramp(5000) << false << 0 << 1;
        QTest::newRow("a damaged header: 0") << TwoBanks.left(0x9000) << false << 0 << 1;
        QTest::newRow("an empty file") << QByteArray() << false << 0 << 1;
    }
    void defaultSource()
    {
        QFETCH(QByteArray, rom);
        QFETCH(bool, chr);
        QFETCH(int, start);
        QFETCH(int, pages);
        Fixture f;
        f.openBytes(rom);
        TilePreviewWindow& p = f.openPreview();
        QCOMPARE(p.source(), chr ? TilePreviewWindow::Source::ChrRom : TilePreviewWindow::Source::AtOffset);
        QCOMPARE(p.chrRomButton()->isEnabled(), chr);
        QCOMPARE(p.chrRomButton()->isChecked(), chr);
        QCOMPARE(p.atOffsetButton()->isChecked(), !chr);
        QCOMPARE(p.chrScrollBar()->isEnabled(), chr);
        QCOMPARE(p.offsetBox()->isEnabled(), !chr);
        QCOMPARE(p.chrScrollBar()->maximum() + 1, pages);
        QCOMPARE(p.tileStart(), start);
        QCOMPARE(p.firstTileNumber(), 0);
        if (!chr)
            QCOMPARE(p.offsetBox()->text(), padHex(hexText(std::int32_t(start)), 8));
        f.checkArea(start, 0);
    }

    void switchingSource()
    {
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        pressKeys(p.tileArea(), QStringLiteral("PgDown"));
        QCOMPARE(p.tileStart(), ChrStart + 0x1000);
        QCOMPARE(p.firstTileNumber(), 0x100);

        // "At offset" starts where its box says, the PRG start at first.
        QTest::mouseClick(p.atOffsetButton(), Qt::LeftButton);
        QCOMPARE(p.source(), TilePreviewWindow::Source::AtOffset);
        QVERIFY(p.offsetBox()->isEnabled());
        QVERIFY(!p.chrScrollBar()->isEnabled());
        QCOMPARE(p.offsetBox()->text(), QStringLiteral("00000010"));
        f.checkArea(0x10, 0);
        QCOMPARE(p.firstTileNumber(), 0);

        // Typed digits count at once; the box shows the start in full when left.
        f.typeStart(QStringLiteral("8a1"));
        QCOMPARE(p.offsetBox()->text(), QStringLiteral("8a1"));
        f.checkArea(0x8A1, 0);
        QTest::keyClick(p.offsetBox(), Qt::Key_Return);
        QCOMPARE(p.offsetBox()->text(), QStringLiteral("000008A1"));
        // Past the last byte it starts at the last byte; letters that are no hex are not taken.
        f.typeStart(QStringLiteral("FFFFF"));
        QCOMPARE(p.tileStart(), TwoBanksSize - 1);
        QTest::keyClick(p.offsetBox(), Qt::Key_Return);
        QCOMPARE(p.offsetBox()->text(), QStringLiteral("0000C00F"));
        f.typeStart(QStringLiteral("12G"));
        QCOMPARE(p.offsetBox()->text(), QStringLiteral("12"));
        QCOMPARE(p.tileStart(), 0x12);

        // Back on CHR ROM, on the page it was on.
        QTest::mouseClick(p.chrRomButton(), Qt::LeftButton);
        QCOMPARE(p.source(), TilePreviewWindow::Source::ChrRom);
        QVERIFY(!p.offsetBox()->isEnabled());
        f.checkArea(ChrStart + 0x1000, 0);
        QTest::mouseClick(p.atOffsetButton(), Qt::LeftButton);
        QCOMPARE(p.tileStart(), 0x12);
    }

    // The header is read again whenever the bytes change.
    void headerEdited()
    {
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        pressKeys(p.tileArea(), QStringLiteral("PgDown PgDown PgDown"));
        QCOMPARE(p.tileStart(), ChrStart + 0x3000);
        // One CHR bank: two pages; the page shown is the last one left.
        QVERIFY(f.document.setByte(5, 1));
        QCOMPARE(p.chrScrollBar()->maximum(), 1);
        QCOMPARE(p.tileStart(), ChrStart + 0x1000);
        QVERIFY(f.document.setByte(4, 1));
        QCOMPARE(p.chrScrollBar()->maximum(), 1);
        QCOMPARE(p.tileStart(), 0x4010 + 0x1000);
        // CHR RAM: no CHR ROM to show, so "At offset" takes over.
        QVERIFY(f.document.setByte(5, 0));
        QCOMPARE(p.source(), TilePreviewWindow::Source::AtOffset);
        QVERIFY(!p.chrRomButton()->isEnabled());
        f.checkArea(0x10, 0);
        // CHR ROM back: the preview returns to it, at the page it showed.
        f.w().action("undo")->trigger();
        QVERIFY(p.chrRomButton()->isEnabled());
        QCOMPARE(p.source(), TilePreviewWindow::Source::ChrRom);
        QCOMPARE(p.tileStart(), 0x4010 + 0x1000);
    }

    // A patch that cuts the ROM, and its undo. Steps before the cut: "offset
    // HEX" (At offset there), "page N" (CHR ROM at page N); between the cut
    // and its undo: "" or "pick" (the user picks At offset), "type" (types a
    // start), "open" (another file).
    void cutAndUndo_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("chrAfterUndo");
        QTest::addColumn<int>("startAfterUndo");
        // 12 pages of CHR ROM after 16 KiB of PRG.
        const int chr = 0x4010;
        QTest::newRow("At offset past the cut: held to the last byte") << "offset 7000" << "" << false << 99;
        QTest::newRow("CHR ROM lost to a cut comes back at its page") << "page 10" << "" << true << chr + 10 * 0x1000;
        QTest::newRow("the user picks At offset: no return") << "page 10" << "pick" << false << 0x10;
        QTest::newRow("the user types a start: no return") << "page 10" << "type" << false << 0x20;
    }
    void cutAndUndo()
    {
        QFETCH(QString, before);
        QFETCH(QString, between);
        QFETCH(bool, chrAfterUndo);
        QFETCH(int, startAfterUndo);
        Fixture f;
        f.openBytes(inesRom(1, 6));
        TilePreviewWindow& p = f.openPreview();
        const QString verb = before.section(QLatin1Char(' '), 0, 0);
        const QString arg = before.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("offset")) {
            f.useOffset(arg);
        } else {
            QCOMPARE(p.source(), TilePreviewWindow::Source::ChrRom);
            p.chrScrollBar()->setValue(arg.toInt());
        }
        f.prompts.files.append(f.writeFile(QStringLiteral("cut.ips"), cut(100)));
        f.w().action("applyPatch")->trigger();
        QCOMPARE(f.document.size(), 100);

        // Cut: At offset, held to the last byte, and the box says so.
        QCOMPARE(p.source(), TilePreviewWindow::Source::AtOffset);
        const int held = verb == QLatin1String("offset") ? 99 : 0x10;
        QCOMPARE(p.tileStart(), held);
        QCOMPARE(p.offsetBox()->text(), padHex(hexText(std::uint32_t(held)), 8));
        f.checkArea(held, p.paletteOffset());
        if (between == QLatin1String("pick"))
            QTest::mouseClick(p.atOffsetButton(), Qt::LeftButton);
        if (between == QLatin1String("type")) {
            f.typeStart(QStringLiteral("20"));
            QTest::keyClick(p.offsetBox(), Qt::Key_Return);
        }

        f.w().action("undo")->trigger();

        QCOMPARE(p.source() == TilePreviewWindow::Source::ChrRom, chrAfterUndo);
        QCOMPARE(p.tileStart(), startAfterUndo);
        f.checkArea(startAfterUndo, p.paletteOffset());
    }

    void patchAddsChrRom()
    {
        Fixture f;
        const QByteArray rom = inesRom(1, 0);
        f.openBytes(rom);
        TilePreviewWindow& p = f.openPreview();
        QVERIFY(!p.chrRomButton()->isEnabled());
        f.prompts.files.append(
            f.writeFile(QStringLiteral("chr.ips"), ipsPatch(rec(5, "\x01") + rec(rom.size(), noise(8192, 3)))));
        f.w().action("applyPatch")->trigger();
        QCOMPARE(f.document.size(), rom.size() + 8192);
        QVERIFY(p.chrRomButton()->isEnabled());
        QTest::mouseClick(p.chrRomButton(), Qt::LeftButton);
        QCOMPARE(p.chrScrollBar()->maximum(), 1);
        f.checkArea(0x4010, 5);
    }

    void openingResets()
    {
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        f.select(0x123);
        QTest::mouseClick(p.holdPaletteBox(), Qt::LeftButton);
        f.useOffset(QStringLiteral("4567"));
        QCOMPARE(p.tileStart(), 0x4567);

        f.openBytes(inesRom(1, 1), QStringLiteral("other.nes"));
        QCOMPARE(p.source(), TilePreviewWindow::Source::ChrRom);
        QVERIFY(!p.paletteHeld());
        QCOMPARE(p.chrScrollBar()->value(), 0);
        f.checkArea(0x4010, 0);
        QTest::mouseClick(p.atOffsetButton(), Qt::LeftButton);
        QCOMPARE(p.tileStart(), 0x10);

        // Opened while closed: the same, once shown again.
        p.close();
        f.select(0x77);
        QTest::mouseClick(p.holdPaletteBox(), Qt::LeftButton);
        f.openBytes(inesRom(2, 0), QStringLiteral("third.nes"));
        f.w().action("tilePreview")->trigger();
        QVERIFY(!p.paletteHeld());
        QCOMPARE(p.source(), TilePreviewWindow::Source::AtOffset);
        f.checkArea(0x10, 0);
    }

    // ---- keys ----

    void keys_data()
    {
        QTest::addColumn<QString>("start");   // "" for CHR ROM, else hex for "At offset"
        QTest::addColumn<QString>("target");  // area (clicked first), hold, box, radio
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("shown");
        QTest::newRow("Right: one byte on") << "100" << "area" << "Right" << 0x101;
        QTest::newRow("Left: one byte back") << "100" << "area" << "Left Left" << 0xFE;
        QTest::newRow("Left at 0") << "0" << "area" << "Left" << 0;
        QTest::newRow("Down: one tile row") << "100" << "area" << "Down Down" << 0x300;
        QTest::newRow("Up stops at 0") << "80" << "area" << "Up" << 0;
        QTest::newRow("Page Down: 4 KiB") << "100" << "area" << "PgDown" << 0x1100;
        QTest::newRow("Page Up stops at 0") << "800" << "area" << "PgUp" << 0;
        QTest::newRow("Page Down stops at the last byte") << "B800" << "area" << "PgDown" << TwoBanksSize - 1;
        QTest::newRow("Right at the last byte") << "C00F" << "area" << "Right Down" << TwoBanksSize - 1;
        QTest::newRow("Page Down from the check box") << "100" << "hold" << "PgDown" << 0x1100;
        QTest::newRow("arrows only in the tile area") << "100" << "hold" << "Right" << 0x100;
        QTest::newRow("the hex box keeps Page Down") << "100" << "box" << "PgDown" << 0x100;
        QTest::newRow("CHR ROM: Page Down") << "" << "area" << "PgDown PgDown" << ChrStart + 0x2000;
        QTest::newRow("CHR ROM: Page Down from the check box") << "" << "hold" << "PgDown" << ChrStart + 0x1000;
        QTest::newRow("CHR ROM: to the last page") << "" << "radio" << "PgDown PgDown PgDown PgDown PgDown" << ChrStart + 0x3000;
        QTest::newRow("CHR ROM: Page Up on the first") << "" << "area" << "PgUp" << ChrStart;
        QTest::newRow("CHR ROM: no arrows") << "" << "area" << "Right Down" << ChrStart;
    }
    void keys()
    {
        QFETCH(QString, start);
        QFETCH(QString, target);
        QFETCH(QString, keys);
        QFETCH(int, shown);
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        if (!start.isEmpty())
            f.useOffset(start);
        QWidget* to = p.holdPaletteBox();
        if (target == QLatin1String("area")) {
            QTest::mouseClick(p.tileArea(), Qt::LeftButton, {}, QPoint(100, 100));
            QCOMPARE(p.focusWidget(), p.tileArea());
            to = p.tileArea();
        } else if (target == QLatin1String("box")) {
            to = p.offsetBox();
        } else if (target == QLatin1String("radio")) {
            to = p.chrRomButton();
        }
        pressKeys(to, keys);
        f.checkArea(shown, 0);
        if (!start.isEmpty() && target != QLatin1String("box"))
            QCOMPARE(p.offsetBox()->text(), padHex(hexText(std::int32_t(shown)), 8));
    }

    // ---- the mouse ----

    void tileLine_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("line");
        QTest::newRow("CHR ROM") << "" << 0 << 0x12 << "Tile 0x012 at 0x00008130, CHR bank 00";
        QTest::newRow("CHR ROM, second page: numbered from CHR ROM's start")
            << "" << 1 << 0x00 << "Tile 0x100 at 0x00009010, CHR bank 00";
        QTest::newRow("CHR ROM, the second 8 KiB bank") << "" << 2 << 0x00 << "Tile 0x200 at 0x0000A010, CHR bank 01";
        QTest::newRow("CHR ROM, last tile") << "" << 3 << 0xFF << "Tile 0x3FF at 0x0000C000, CHR bank 01";
        QTest::newRow("at an offset in CHR ROM: the bank too")
            << "A00F" << 0 << 0x01 << "Tile 0x001 at 0x0000A01F, CHR bank 01";
        QTest::newRow("at an offset: numbered from it") << "1235" << 0 << 0x21 << "Tile 0x021 at 0x00001445";
        QTest::newRow("past the end of the file") << "C00F" << 0 << 0xFF << "Tile 0x0FF at 0x0000CFFF";
    }
    void tileLine()
    {
        QFETCH(QString, start);
        QFETCH(int, pages);
        QFETCH(int, tile);
        QFETCH(QString, line);
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        if (!start.isEmpty())
            f.useOffset(start);
        for (int n = 0; n < pages; ++n)
            pressKeys(p.holdPaletteBox(), QStringLiteral("PgDown"));
        QCOMPARE(p.tileLabel()->text(), QString());
        // The corners of a tile are still that tile.
        const QPoint corner(tile % 16 * 16, tile / 16 * 16);
        for (const QPoint at : {corner, corner + QPoint(15, 15)}) {
            sendMouse(p.tileArea(), QEvent::MouseMove, at);
            QCOMPARE(p.tileLabel()->text(), line);
        }
        const QRect area = p.tileArea()->geometry();
        QVERIFY(p.tileLabel()->geometry().top() >= area.bottom() && p.tileLabel()->geometry().left() == area.left());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(p.tileArea(), &leave);
        QCOMPARE(p.tileLabel()->text(), QString());
    }

    // The line follows a move of the tiles under a still mouse.
    void tileLineFollowsPaging()
    {
        Fixture f;
        f.openBytes(TwoBanks);
        TilePreviewWindow& p = f.openPreview();
        sendMouse(p.tileArea(), QEvent::MouseMove, tileCentre(1));
        QCOMPARE(p.tileLabel()->text(), QStringLiteral("Tile 0x001 at 0x00008020, CHR bank 00"));
        pressKeys(p.tileArea(), QStringLiteral("PgDown"));
        QCOMPARE(p.tileLabel()->text(), QStringLiteral("Tile 0x101 at 0x00009020, CHR bank 00"));
    }

    void doubleClickSelects_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("selected");  // -1: nothing happens
        QTest::newRow("CHR ROM") << "" << 2 << ChrStart + 0x20;
        QTest::newRow("at an offset off the tile grid") << "1235" << 0x21 << 0x1445;
        QTest::newRow("on the page shown") << "20" << 1 << 0x30;
        QTest::newRow("the file's last byte") << "BFFF" << 1 << TwoBanksSize - 1;
        QTest::newRow("past the end: nothing") << "C000" << 1 << -1;
    }
    void doubleClickSelects()
    {
        QFETCH(QString, start);
        QFETCH(int, tile);
        QFETCH(int, selected);
        Fixture f;
        f.openBytes(TwoBanks);
        f.select(0x7);
        TilePreviewWindow& p = f.openPreview();
        if (!start.isEmpty())
            f.useOffset(start);
        const QStringList before = f.snap();
        QTest::mouseDClick(p.tileArea(), Qt::LeftButton, {}, tileCentre(tile));
        if (selected < 0) {
            QCOMPARE(f.snap(), before);
            return;
        }
        QCOMPARE(f.selection.offset(), selected);
        QCOMPARE(f.w().offsetLabel()->text(), offsetCaption(std::int32_t(selected)));
        // The view moves as for an undo: the page shown stays when it holds the byte.
        const int page = selected < 160 ? 0 : selected / 160 * 160;
        const QString caption = cellCaption(f.w(), selected - page);
        QCOMPARE(f.w().valueLabel()->text(), caption == NoColorMarker ? QStringLiteral("N/A") : QStringLiteral("0x") + caption);
        QCOMPARE(f.grid().viewStart(), page);
        QCOMPARE(f.scrollBar().value(), selected / 160);
        QCOMPARE(pageShown(f.w()), pageExpected(f.w(), f.document, f.colors, page));
        QCOMPARE(p.paletteOffset(), 0x7);
    }

    // ---- Save Image ----

    void saveImage_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");  // "At offset" there; empty: CHR ROM
        QTest::addColumn<int>("palette");
        QTest::addColumn<std::int32_t>("tiles");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("CHR ROM") << TwoBanks << "game.nes" << QString() << 0x20 << ChrStart << "game-tiles-8010.png";
        QTest::newRow("at an offset, a name of two dots")
            << noise(0x20000, 7) << "hack.v1.nes" << "1A2B0" << 0x1000 << 0x1A2B0 << "hack.v1-tiles-1A2B0.png";
    }

    // The 256 tiles at their own size in four indexed colours: the bytes' pixel values, the swatches' colours.
    void saveImage()
    {
        QFETCH(QByteArray, rom);
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(int, palette);
        QFETCH(std::int32_t, tiles);
        QFETCH(QString, proposed);
        Fixture f;
        f.openBytes(rom, name);
        f.select(palette);
        TilePreviewWindow& p = f.openPreview();
        if (!start.isEmpty())
            f.useOffset(start);
        QCOMPARE(p.tileStart(), tiles);
        QCOMPARE(p.saveImageButton()->text(), QStringLiteral("Save &Image..."));
        QCOMPARE(p.saveImageButton()->geometry().bottomRight(), QPoint(p.width() - 9, p.height() - 9));

        const QString target = f.pathOf(QStringLiteral("tiles.png"));
        f.prompts.files.append(target);
        p.saveImageButton()->click();
        QCOMPARE(f.prompts.fileDialogs.last(),
                 QStringLiteral("Save Image|PNG images (*.png)|") + f.pathOf(proposed));
        QVERIFY(f.prompts.messages.isEmpty());

        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();
        const std::optional<QByteArray> header = pngChunk(png, "IHDR");
        QVERIFY(header && header->size() == 13);
        QCOMPARE(header->mid(0, 8), QByteArray("\0\0\0\x80\0\0\0\x80", 8));
        QCOMPARE(int(header->at(9)), 3);  // indexed
        const std::optional<QByteArray> entries = pngChunk(png, "PLTE");
        QVERIFY(entries);
        QCOMPARE(entries->size(), 4 * 3);

        const QImage image = QImage::fromData(png, "PNG");
        QCOMPARE(image.size(), QSize(128, 128));
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QList<QRgb> four;
        for (int v = 0; v < 4; ++v) {
            const std::uint8_t b = byteAt(rom, palette + v);
            four << (b <= 0x3F ? toQColor(f.colors[b]).rgb() : qRgb(0, 0, 0));
        }
        QCOMPARE(image.colorTable(), four);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const std::int64_t first = tiles + 16 * (y / 8 * 16 + x / 8);
                const int bit = 7 - x % 8;
                const int v = (byteAt(rom, first + y % 8) >> bit & 1) | (byteAt(rom, first + y % 8 + 8) >> bit & 1) << 1;
                if (image.pixelIndex(x, y) != v)
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is %3, not %4").arg(x).arg(y).arg(image.pixelIndex(x, y)).arg(v)));
            }

        f.prompts.files.append(f.pathOf(QStringLiteral("missing/tiles.png")));
        p.saveImageButton()->click();
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY(f.prompts.messages[0].text.startsWith(QStringLiteral("The image could not be saved: ")));
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
    }

    // ---- a real ROM: cc65's hello sample ----

    // The sample's font tiles in its own palette, and an edit of it, the way a
    // user would: go to the palette, select it, open the preview, pick a colour.
    void cc65Hello()
    {
        if (!nesroms::helloBuildable())
            QSKIP("cc65 and its samples are not installed");
        Fixture f;
        const QByteArray hello = nesroms::buildHello(f.dir);
        QVERIFY(!hello.isEmpty());
        f.open(f.pathOf(QStringLiteral("hello.nes")));
        const QByteArray rom = f.buffer();
        QCOMPARE(rom.mid(0xBC3, 4), QByteArray("\x0F\x14\x3B\x3D", 4));

        f.gotoOffset(QStringLiteral("BC3"));
        f.click(0);
        TilePreviewWindow& p = f.openPreview();
        QCOMPARE(p.source(), TilePreviewWindow::Source::ChrRom);
        QCOMPARE(p.paletteLabel()->text(), QStringLiteral("Palette at 0x00000BC3"));
        f.checkArea(ChrStart, 0xBC3);
        // The font is drawn in pixel value 3 on 0: 'H' (tile 0x48) is the backdrop and 3D.
        const QImage h = p.image().copy(8 * 16, 4 * 16, 16, 16);
        QCOMPARE(h.pixel(0, 0), toQColor(paletteColor(0x0F)).rgb());
        QCOMPARE(h.pixel(3, 3), toQColor(paletteColor(0x3D)).rgb());

        // Its fourth byte, chosen in the grid and changed in the picker.
        f.click(3);
        QCOMPARE(p.paletteOffset(), 0xBC3);
        f.pick(0xBC6, 0x16);
        QCOMPARE(f.buffer().at(0xBC6), char(0x16));
        QCOMPARE(p.paletteOffset(), 0xBC3);
        QCOMPARE(p.image().copy(8 * 16, 4 * 16, 16, 16).pixel(3, 3), toQColor(paletteColor(0x16)).rgb());
        f.checkArea(ChrStart, 0xBC3);
        QCOMPARE(p.swatch(3)->text(), QStringLiteral("16"));

        f.prompts.files.append(std::nullopt);
        p.saveImageButton()->click();
        QCOMPARE(f.prompts.fileDialogs.last(),
                 QStringLiteral("Save Image|PNG images (*.png)|") + f.pathOf(QStringLiteral("hello-tiles-8010.png")));
    }
};

QTEST_MAIN(TestTilePreview)
#include "tst_tilepreview.moc"
