/*
 * Drives the Screen window with a made-up capture whose palette table also stands in the ROM, and
 * compares the pixels it shows with a picture worked out separately here. Fixture::expected takes
 * a pixel's palette entry, follows that entry's link to a ROM offset and reads the colour there,
 * falling back to the captured colour. Tests open a ROM first, then set the capture, then open the
 * window, because opening a ROM drops the capture and the Screen command is disabled without one.
 * The last test repeats the path with a real program run in the emulator core.
 */
#include "capturedscreen.h"
#include "colorpickerdialog.h"
#include "findallwindow.h"
#include "gamecapture.h"
#include "gamewindow.h"
#include "nesengine.h"
#include "nesroms.h"
#include "screenwindow.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

using namespace testsupport;

namespace {

// Colour k of the table: distinct for every k, so a pixel names its colour.
std::uint32_t tableColor(int k)
{
    // The three channels stay within their own bytes for k from 0 to 63, so none carries into the
    // next: k = 0x2C gives 0x94, 0x54 and 0x58.
    return std::uint32_t(0x10 + 3 * k) | std::uint32_t(0x80 - k) << 8 | std::uint32_t(2 * k) << 16;
}

// Differs from tableColor at the same k, as the middle bytes k and 0x80 - k would meet only at k =
// 64, past the table's end. Swapping the tables therefore changes the colour of a pixel whatever
// its k.
std::uint32_t otherColor(int k)
{
    return std::uint32_t(0xF0 - 2 * k) | std::uint32_t(k) << 8 | std::uint32_t(0x40 + k) << 16;
}

// qRgb sets alpha to 255, the value QImage::pixel gives back for a Format_RGB32 image, so the two
// can be compared directly.
QRgb rgb(std::uint32_t c)
{
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

// A game's palette table as the PPU would keep it: the sprite backdrops are the background's.
const QByteArray Table = bytesOf(QStringLiteral("0F 21 11 01  0F 27 17 07  0F 2A 1A 0A  0F 24 14 04 "
                                                "0F 16 26 36  0F 19 29 39  0F 12 22 32  0F 18 28 38"));
// A file offset: 16 header bytes come first, so this is 0x1F0 in the program data and $81F0 for
// the CPU, the address the hover texts expect.
constexpr int TableAt = 0x200;

// NROM-128 with the table at TableAt.
QByteArray tableRom()
{
    // Sixteen header bytes, one 16 KB program bank and one 8 KB character bank, in line with the
    // two counts of 1 in the header. Outside the header and the table the file is zero.
    QByteArray rom(16 + 0x4000 + 0x2000, '\0');
    rom.replace(0, 6, QByteArray("NES\x1A\x01\x01", 6));
    rom.replace(TableAt, Table.size(), Table);
    return rom;
}

// The input must hold a byte for each of the palette's 32 entries.
NesPalette paletteOf(const QByteArray& bytes)
{
    NesPalette p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = std::uint8_t(bytes[qsizetype(i)]);
    return p;
}

// A frame in bands: the backdrop, BG 0 color 1 beside BG 1 color 1, SPR 0
// color 3, then pixels of no known entry in colour 30, the last of no colour.
NesCapture bandCapture()
{
    NesCapture c;
    c.frame.ppu.palette = paletteOf(Table);
    c.palettes = {c.frame.ppu.palette};
    for (int y = 0; y < NesScreenHeight; ++y)
        for (int x = 0; x < NesScreenWidth; ++x) {
            // Row-major index: x 130, y 70 is 70 * 256 + 130 = 18050, a pixel of entry 5.
            const std::size_t i = std::size_t(y) * NesScreenWidth + std::size_t(x);
            std::uint8_t entry = NoPaletteEntry;
            if (y < 60)
                entry = 0;
            else if (y < 120)
                entry = x < 128 ? 1 : 5;
            else if (y < 180)
                entry = 0x13;
            c.entries.entries[i] = entry;
            // The captured colour equals the table's byte for the entry, so before an edit the
            // linked and the captured picture look the same. A test has to change a byte to tell
            // them apart.
            c.frame.colors[i] = entry == NoPaletteEntry ? 0x30 : c.frame.ppu.palette[entry];
        }
    c.frame.colors.back() = NoNesColor;
    return c;
}

// The links the table gives: entry e reads TableAt + e, a sprite backdrop the background's.
std::array<std::int32_t, 32> tableLinks(int at)
{
    // paletteCell folds entry 16 onto 0, so links[16] is at + 0, while entry 0x13 keeps at + 0x13.
    std::array<std::int32_t, 32> links{};
    for (int e = 0; e < 32; ++e)
        links[std::size_t(e)] = at + paletteCell(e);
    return links;
}

// Copies into the array type tableLinks returns, so one QCOMPARE covers the 32 entries.
std::array<std::int32_t, 32> linksOf(const EntryLinks& links)
{
    std::array<std::int32_t, 32> out{};
    for (int e = 0; e < 32; ++e)
        out[std::size_t(e)] = links.at(e);
    return out;
}

class Fixture : public WindowFixture {
public:
    Fixture() : WindowFixture(paletteFileBytes(tableColor))
    {
        // Takes the place of the dialog's blocking loop: the dialog is shown so that pick can
        // click in it, then hidden. While pick is set, a dialog that comes through here must be a
        // ColorPickerDialog, as the cast does not check it.
        window->editCommands().setModalRunner([this](QDialog& d) {
            d.show();
            if (pick)
                pick(static_cast<ColorPickerDialog&>(d));
            d.hide();
        });
    }

    // A ROM must be open already, since the capture is set together with the document's current
    // bytes.
    void capture(NesCapture c) { w().gameCapture().set(std::move(c), document.bytes().span()); }

    // Needs a capture first: trigger does nothing on a disabled action, and the pointer from
    // toolWindow is dereferenced without a test.
    ScreenWindow& openScreen()
    {
        w().action("screen")->trigger();
        return *w().toolWindow<ScreenWindow>(QStringLiteral("screen"));
    }

    // The screen as the test works it out: each pixel in the colour of its
    // entry's linked byte (low six bits) or in its captured colour.
    QImage expected(const NesCapture& c, const std::array<std::int32_t, 32>& links, bool original) const
    {
        QImage image(256, 240, QImage::Format_RGB32);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::size_t i = std::size_t(y) * 256 + std::size_t(x);
                const int entry = c.entries.entries[i];
                int color = c.frame.colors[i];
                // The no-entry value is ruled out before links is indexed, which has just 32
                // slots. An offset at or past the document's end counts as no link.
                if (!original && entry != NoPaletteEntry && links[std::size_t(entry)] >= 0 &&
                    links[std::size_t(entry)] < document.size())
                    color = document.bytes()[links[std::size_t(entry)]] & 0x3F;
                // The colour table has 64 slots; a value beyond them is drawn black instead of
                // being looked up.
                image.setPixel(x, y, color < 64 ? rgb(colors[std::size_t(color)]) : qRgb(0, 0, 0));
            }
        return image;
    }

    // What the frame area shows, one pixel of each doubled one.
    static QImage shown(ScreenWindow& s)
    {
        // Samples the lower right pixel of each 2 by 2 block, so (255, 239) comes from (511, 479),
        // the last pixel of the 512 by 480 area.
        const QImage grab = s.frameArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage out(256, 240, QImage::Format_RGB32);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x)
                out.setPixel(x, y, grab.pixel(2 * x + 1, 2 * y + 1));
        return out;
    }

    // Mouse position for a screen pixel, the same point that shown samples: (130, 70) becomes
    // (261, 141).
    static QPoint at(int x, int y) { return {2 * x + 1, 2 * y + 1}; }

    // Runs while the colour picker is open. Left empty, a picker opens and closes without a
    // choice.
    std::function<void(ColorPickerDialog&)> pick;
};

}  // namespace

class TestScreenWindow : public QObject {
    Q_OBJECT
private slots:
    void queriesHoldEveryValue()
    {
        NesPalette a{};
        NesPalette b{};
        a.fill(0x0F);
        b.fill(0x0F);
        // Index 3 is color 3 of palette 0, and 31 is color 3 of palette 7 (7 * 4 + 3), so just
        // those two sets gain a second value.
        b[3] = 0x22;
        b[31] = 0x30;
        const std::array<PaletteQuery, MaxPalettes> q = capturedPaletteQueries(std::vector<NesPalette>{a, b});
        QVERIFY(q[0].bytes[3].contains(0x0F) && q[0].bytes[3].contains(0x22) && !q[0].bytes[3].contains(0x30));
        QVERIFY(q[7].bytes[3].contains(0x0F) && q[7].bytes[3].contains(0x30));
        QVERIFY(q[1].bytes[0] == ByteSet::of(0x0F));
    }

    void topBlockLinks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("palettes");
        QTest::addColumn<QList<int>>("links");  // -1: none

        const auto links = [](int at, int from, int to, int skip = -1) {
            QList<int> l(32, -1);
            for (int e = from; e < to; ++e)
                if (e != skip)
                    l[e] = at + e;
            return l;
        };
        // The filler puts the block at 0x40, so a link that left out the block's start would be
        // wrong. Its value occurs in none of the palettes searched for.
        QByteArray pad(0x40, '\x55');
        // The backdrops of the sprite half read the background's bytes.
        QList<int> whole = links(0x40, 0, 32);
        for (const int e : {16, 20, 24, 28})
            whole[e] = 0x40 + e - 16;
        QTest::newRow("whole table") << pad + Table + pad << Table << whole;

        QByteArray last3 = Table.left(16);
        // Overwriting the backdrop of row 1 leaves that row's last three bytes to match: entries 5
        // to 7 link to 0x45 to 0x47, while entry 4 and its sprite twin 20 stay at -1.
        last3[4] = '\x00';
        QList<int> background = links(0x40, 0, 16, 4);
        for (const int e : {16, 24, 28})
            background[e] = 0x40 + e - 16;
        QTest::newRow("a last-3 row links its three bytes")
            << pad + last3 + pad << Table.left(16) + QByteArray(16, '\x3E') << background;

        // Only the sprite half stands in the ROM: its backdrops are the cells' links.
        QList<int> sprites(32, -1);
        for (int e = 16; e < 32; ++e)
            sprites[e] = 0x40 + e - 16;
        // Entry 4 takes 0x44, the same byte as entry 20, although the background half itself is
        // not in the bytes.
        for (const int e : {0, 4, 8, 12})
            sprites[e] = 0x40 + e;
        QTest::newRow("sprite half only") << pad + Table.mid(16) + pad << QByteArray(16, '\x3E') + Table.mid(16)
                                          << sprites;

        QTest::newRow("nothing found") << pad << Table << QList<int>(32, -1);
    }

    void topBlockLinks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, palettes);
        QFETCH(QList<int>, links);
        const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              std::size_t(bytes.size()));
        const std::array<PaletteQuery, MaxPalettes> q =
            capturedPaletteQueries(std::vector<NesPalette>{paletteOf(palettes)});
        // The leading :: is needed, because the test slot of the same name hides the free
        // function.
        const EntryLinks got = ::topBlockLinks(b, q, findPalettes(b, q));
        for (int e = 0; e < 32; ++e)
            QVERIFY2(got.at(e) == links[e], qPrintable(QStringLiteral("entry %1: %2").arg(e).arg(got.at(e), 0, 16)));
    }

    void windowLayout()
    {
        Fixture f;
        QCOMPARE(f.w().action("screen")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
        f.openBytes(tableRom());
        QVERIFY(!f.w().action("screen")->isEnabled());
        f.capture(bandCapture());
        QVERIFY(f.w().action("screen")->isEnabled());
        ScreenWindow& s = f.openScreen();
        QVERIFY(s.isVisible() && s.isWindow());
        QCOMPARE(s.windowTitle(), QStringLiteral("Screen"));
        // The frame has a margin of 8 on both sides, 8 + 512 + 8 = 528, and the strip starts 8
        // below it, at 8 + 480 + 8 = 496.
        QCOMPARE(s.size(), QSize(528, 640));
        QCOMPARE(s.frameArea()->geometry(), QRect(8, 8, 512, 480));
        QCOMPARE(s.strip()->pos(), QPoint(8, 496));
        QVERIFY(s.strip()->geometry().bottom() < s.pointLabel()->geometry().top());
        for (const QWidget* control : std::initializer_list<const QWidget*>{s.originalColorsBox(), s.linkButton(),
                                                                             s.unlinkButton(), s.saveImageButton()}) {
            QVERIFY(QRect(0, 0, 528, 640).contains(control->geometry()));
            QVERIFY(!control->geometry().intersects(s.pointLabel()->geometry()));
        }
        QCOMPARE(s.originalColorsBox()->text(), QStringLiteral("&Original colors"));
        QCOMPARE(s.linkButton()->text(), QStringLiteral("&Link"));
        QCOMPARE(s.unlinkButton()->text(), QStringLiteral("&Unlink"));
        QCOMPARE(s.saveImageButton()->text(), QStringLiteral("Save &Image..."));
        // Four rows of eight, the backdrop first, none overlapping.
        QCOMPARE(ScreenWindow::entryRect(0).top(), ScreenWindow::entryRect(7).top());
        QVERIFY(ScreenWindow::entryRect(8).top() > ScreenWindow::entryRect(7).bottom());
        // entryAt must undo entryRect, as the mouse tests below click at these centres to reach an
        // entry.
        for (int e = 0; e < 32; ++e)
            QCOMPARE(ScreenWindow::entryAt(ScreenWindow::entryRect(e).center()), e);
        QVERIFY(QRect(QPoint(0, 0), s.strip()->size()).contains(ScreenWindow::entryRect(31)));

        // An open drops the capture: black, and no Screen until the next one.
        f.openBytes(tableRom(), QStringLiteral("other.nes"));
        QVERIFY(!f.w().action("screen")->isEnabled());
        const QImage black = Fixture::shown(s);
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 256; x += 5)
                QCOMPARE(black.pixel(x, y), qRgb(0, 0, 0));
        QCOMPARE(linksOf(s.links()), linksOf(EntryLinks()));
    }

    // The screen follows every change of its bytes and colours; a grab is
    // compared with the screen worked out from the frame, the entries and the bytes.
    void followsTheSession_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("captured") << "";
        QTest::newRow("edit a linked byte") << "set 201=16";
        // D6 & 3F is 16, so the linked pixels must take colour 0x16.
        QTest::newRow("only low six bits") << "set 205=D6";
        QTest::newRow("undo, redo") << "set 201=16; set 213=2A; undo; redo; undo";
        QTest::newRow("patch") << "patch 200=30";
        // The links are expected to stay as they were; an entry whose offset is no longer below
        // the document's size shows its captured colour instead.
        QTest::newRow("cut past the links") << "cut 0x205";
        QTest::newRow("colour table") << "colors; set 205=01";
        QTest::newRow("original colors") << "set 201=16; original";
        QTest::newRow("original and back") << "set 201=16; original; original";
        QTest::newRow("link by hand") << "link 1 300; set 300=19";
        QTest::newRow("link a sprite backdrop") << "link 16 301; set 301=1C";
        // Once unlinked, entry 5 goes back to its captured 27, and the 01 written at 0x205 no
        // longer shows.
        QTest::newRow("unlink") << "set 205=01; unlink 5";
    }

    void followsTheSession()
    {
        QFETCH(QString, script);
        Fixture f;
        f.openBytes(tableRom());
        const NesCapture c = bandCapture();
        f.capture(c);
        ScreenWindow& s = f.openScreen();
        std::array<std::int32_t, 32> links = tableLinks(TableAt);
        QCOMPARE(linksOf(s.links()), links);
        bool original = false;
        StepActions steps = f.windowSteps();
        // Changes the colours through the session and not through a window command, so the window
        // has to notice by itself.
        steps[QStringLiteral("colors")] = [&](const Step&) {
            ColorTable other{};
            for (int k = 0; k < 64; ++k)
                other[std::size_t(k)] = otherColor(k);
            f.session.palette().setColors(other);
        };
        steps[QStringLiteral("original")] = [&](const Step&) {
            s.originalColorsBox()->click();
            original = !original;
        };
        steps[QStringLiteral("link")] = [&](const Step& step) {
            // The byte is selected before the entry is chosen: Link joins the two, and a click on
            // the strip leaves the selection alone.
            f.grid().selectOffset(int(step.arg(1).toUInt(nullptr, 16)));
            QTest::mouseClick(s.strip(), Qt::LeftButton, {}, ScreenWindow::entryRect(step.number()).center());
            QCOMPARE(s.chosenEntry(), step.number());
            QVERIFY(s.linkButton()->isEnabled());
            s.linkButton()->click();
            const int e = step.number();
            links[std::size_t(e)] = int(step.arg(1).toUInt(nullptr, 16));
            // Backdrops come in pairs that share a byte, so "link 16 301" must move entry 0 to
            // 0x301 as well. Colors 1 to 3 have no such partner.
            if ((e & 3) == 0)
                links[std::size_t(e ^ 0x10)] = links[std::size_t(e)];
        };
        steps[QStringLiteral("unlink")] = [&](const Step& step) {
            QTest::mouseClick(s.strip(), Qt::LeftButton, {}, ScreenWindow::entryRect(step.number()).center());
            QVERIFY(s.unlinkButton()->isEnabled());
            s.unlinkButton()->click();
            QVERIFY(!s.unlinkButton()->isEnabled());
            links[std::size_t(step.number())] = -1;
        };
        runScript(script, steps);
        // Edits, undo and patches change bytes and not links: after "set 201=16" entry 1 still
        // points to 0x201.
        QCOMPARE(linksOf(s.links()), links);
        const QImage expected = f.expected(c, links, original);
        QCOMPARE(Fixture::shown(s), expected);
        QCOMPARE(s.screenImage().convertToFormat(QImage::Format_RGB32), expected);
        // The strip shows each entry's colour as the screen does.
        for (int e = 0; e < 32; ++e) {
            const QImage strip = s.strip()->grab().toImage();
            // The same fallback as in expected, but taken from the captured palette, since a strip
            // entry need not occur in the frame at all.
            const int color = original || links[std::size_t(e)] < 0 || links[std::size_t(e)] >= f.document.size()
                                  ? c.frame.ppu.palette[std::size_t(e)]
                                  : f.document.bytes()[links[std::size_t(e)]] & 0x3F;
            QCOMPARE(strip.pixel(ScreenWindow::entryRect(e).center()), rgb(f.colors[std::size_t(color)]));
        }
    }

    // Marked stale, the frame paints once at its next paint event; bytes it does not show paint nothing.
    void paintsOnlyForItsBytes()
    {
        Fixture f;
        f.openBytes(tableRom());
        f.capture(bandCapture());
        ScreenWindow& s = f.openScreen();
        PaintRecorder paints(*s.frameArea());
        // Drops the paints that opening the window caused, so the counts below belong to the
        // edits.
        paints.takeCount();
        f.document.setByte(0x300, 0x12);
        QCOMPARE(paints.takeCount(), 0);
        // Two linked bytes change before the count is taken, and their repaints must merge into
        // one.
        f.document.setByte(0x201, 0x12);
        f.document.setByte(0x205, 0x13);
        QCOMPARE(paints.takeCount(), 1);
        f.w().action("undo")->trigger();
        QCOMPARE(paints.takeCount(), 1);
    }

    void hoverTexts_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("unlink");  // an entry unlinked first, -1 for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("framed");
        QTest::newRow("backdrop") << QPoint(10, 10) << -1
                                  << "x 10, y 10: BG 0 color 0 ($3F00) = 0F at 0x00000200, CPU $81F0" << 0;
        // Pixel (130, 70) is in the right half of the second band, so entry 5 at 0x205. Less the
        // 16 header bytes and plus $8000 that is CPU $81F5.
        QTest::newRow("BG 1") << QPoint(130, 70) << -1
                              << "x 130, y 70: BG 1 color 1 ($3F05) = 27 at 0x00000205, CPU $81F5" << 5;
        QTest::newRow("sprite") << QPoint(255, 179) << -1
                                << "x 255, y 179: SPR 0 color 3 ($3F13) = 36 at 0x00000213, CPU $8203" << 0x13;
        QTest::newRow("not linked") << QPoint(0, 60) << 1 << "x 0, y 60: BG 0 color 1 ($3F01) = 21, not linked" << 1;
        QTest::newRow("unknown") << QPoint(120, 239) << -1 << "x 120, y 239: entry unknown" << -1;
    }

    void hoverTexts()
    {
        QFETCH(QPoint, pixel);
        QFETCH(int, unlink);
        QFETCH(QString, text);
        QFETCH(int, framed);
        Fixture f;
        f.openBytes(tableRom());
        f.capture(bandCapture());
        ScreenWindow& s = f.openScreen();
        if (unlink >= 0) {
            // unlink takes no argument and works on the chosen entry, so the choice has to come
            // first.
            s.chooseEntry(unlink);
            s.unlink();
        }
        QTest::mouseMove(s.frameArea(), Fixture::at(pixel.x(), pixel.y()));
        QTRY_COMPARE(s.pointLabel()->text(), text);
        QCOMPARE(s.hoveredEntry(), framed);
    }

    // Alt+L and Alt+U leave the pointer resting on the strip entry; its text
    // must follow the new link without a move.
    void stripHoverFollowsLinks()
    {
        Fixture f;
        f.openBytes(tableRom());
        f.capture(bandCapture());
        ScreenWindow& s = f.openScreen();
        const QPoint entry = ScreenWindow::entryRect(1).center();
        QTest::mouseMove(s.strip(), entry);
        QTest::mouseClick(s.strip(), Qt::LeftButton, {}, entry);
        QTRY_COMPARE(s.pointLabel()->text(), QStringLiteral("BG 0 color 1 ($3F01) = 21 at 0x00000201, CPU $81F1"));
        s.unlinkButton()->click();
        // Compared at once, without waiting: the label must change within the click itself.
        QCOMPARE(s.pointLabel()->text(), QStringLiteral("BG 0 color 1 ($3F01) = 21, not linked"));
        // 0x205 holds 27 where 0x201 holds 21, so a label that kept the old link would differ in
        // value as well as in offset.
        f.grid().selectOffset(0x205);
        s.linkButton()->click();
        QCOMPARE(s.pointLabel()->text(), QStringLiteral("BG 0 color 1 ($3F01) = 27 at 0x00000205, CPU $81F5"));
    }

    // A click selects the entry's byte as an undo shows it and chooses the
    // entry; a double-click opens the picker on the byte, and its colour shows at once.
    void clickAndDoubleClick()
    {
        Fixture f;
        f.openBytes(tableRom());
        const NesCapture c = bandCapture();
        f.capture(c);
        ScreenWindow& s = f.openScreen();
        // Moves the view far from the table, so the viewStart check proves that the click brought
        // it back.
        f.gotoOffset(QStringLiteral("3000"));
        QTest::mouseClick(s.frameArea(), Qt::LeftButton, {}, Fixture::at(130, 70));
        QCOMPARE(f.selection.offset(), 0x205);
        // 0x205 is 517, and 517 / 160 * 160 in integers is 480, the start of the 160-byte page
        // that holds the byte.
        QCOMPARE(f.grid().viewStart(), 0x205 / 160 * 160);
        QCOMPARE(s.chosenEntry(), 5);

        int picked = -1;
        f.pick = [&](ColorPickerDialog& p) {
            // Read while the dialog is open, to show that the byte was selected before the picker
            // appeared.
            picked = f.selection.offset();
            QTest::mouseClick(p.swatch(0x2C), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        };
        QTest::mouseDClick(s.frameArea(), Qt::LeftButton, {}, Fixture::at(20, 100));
        QCOMPARE(picked, 0x201);
        QCOMPARE(f.document.bytes()[0x201], std::uint8_t(0x2C));
        QCOMPARE(Fixture::shown(s).pixel(20, 100), rgb(tableColor(0x2C)));
        QCOMPARE(s.chosenEntry(), 1);

        // Pixels of no entry, or an unlinked one, select nothing.
        picked = -1;
        // (5, 200) lies in the band of unknown entries. With picked back at -1, a picker that
        // opened here would be noticed.
        QTest::mouseDClick(s.frameArea(), Qt::LeftButton, {}, Fixture::at(5, 200));
        QCOMPARE(f.selection.offset(), 0x201);
        QCOMPARE(picked, -1);
        // On the strip a click only chooses, so the byte selected for Link stays.
        QTest::mouseClick(s.strip(), Qt::LeftButton, {}, ScreenWindow::entryRect(6).center());
        QCOMPARE(s.chosenEntry(), 6);
        QCOMPARE(f.selection.offset(), 0x201);
    }

    void saveImage()
    {
        Fixture f;
        f.openBytes(tableRom(), QStringLiteral("game.v2.nes"));
        const NesCapture c = bandCapture();
        f.capture(c);
        ScreenWindow& s = f.openScreen();
        // Makes the linked colour differ from the captured 27, so the saved picture proves that it
        // follows the links.
        f.document.setByte(0x205, 0x16);
        const QString target = f.pathOf(QStringLiteral("shot.png"));
        f.prompts.files.append(target);
        s.saveImageButton()->click();
        // The suggested name drops just the last suffix: "game.v2.nes" becomes
        // "game.v2-screen.png".
        QCOMPARE(f.prompts.fileDialogs.last(),
                 QStringLiteral("Save Image|PNG images (*.png)|") + f.pathOf(QStringLiteral("game.v2-screen.png")));
        QVERIFY(f.prompts.messages.isEmpty());
        QImage saved(target, "PNG");
        QCOMPARE(saved.size(), QSize(256, 240));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), f.expected(c, tableLinks(TableAt), false));

        // The folder does not exist, so the write fails. The message must add a reason after its
        // fixed text, and the folder must not be created on the way.
        f.prompts.files.append(f.pathOf(QStringLiteral("missing/shot.png")));
        s.saveImageButton()->click();
        QCOMPARE(f.prompts.messages.size(), 1);
        const FakePrompts::Message m = f.prompts.messages.first();
        QVERIFY2(m.text.startsWith(QStringLiteral("The image could not be saved: ")) &&
                     m.text.size() > QStringLiteral("The image could not be saved: ").size(),
                 qPrintable(m.text));
        QCOMPARE(m.title, QStringLiteral("Error"));
        QCOMPARE(m.icon, UserPrompts::Icon::Error);
        QVERIFY(!QFileInfo::exists(f.pathOf(QStringLiteral("missing"))));

        // Cancelled: nothing written, nothing said.
        s.saveImageButton()->click();
        QCOMPARE(f.prompts.messages.size(), 1);
    }

    // On cc65's hello sample: Capture lists its table first; the Screen
    // window's letters are its text colour's byte, the background the backdrop's.
    void helloDoneWhen()
    {
        REQUIRE_NES_CORE();
        QTemporaryDir dir;
        const QByteArray hello = nesroms::buildHello(dir);
        if (hello.isEmpty())
            QSKIP("cc65 or its hello sample is missing");
        Fixture f;
        f.openBytes(hello, QStringLiteral("hello.nes"));
        f.w().action("game")->trigger();
        auto* game = f.w().toolWindow<GameWindow>(QStringLiteral("game"));
        // Paused first, so that the frames before the capture are the 30 the test asks for.
        game->pauseButton()->click();
        f.w().nesEngine()->runFrames(30);
        game->captureButton()->click();

        auto* findAll = f.w().toolWindow<FindAllWindow>(QStringLiteral("findAll"));
        QVERIFY(findAll != nullptr && findAll->isVisible());
        QVERIFY(findAll->patternEdit()->text().isEmpty());
        QVERIFY2(findAll->countLabel()->text().startsWith(QStringLiteral("Captured palette: ")),
                 qPrintable(findAll->countLabel()->text()));
        QCOMPARE(findAll->hits().offsetAt(0), nesroms::HelloPalette);

        ScreenWindow& s = f.openScreen();
        // A reference into the stored capture, not a copy. Opening another ROM would drop that
        // capture, so it must not happen before the last use of c.
        const NesCapture& c = *f.w().gameCapture().current();
        QPoint letter(-1, -1);
        QPoint background(-1, -1);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) {
                // Keeps the first pixel of entry 3 in scan order; the negative x marks that none
                // has been found yet.
                if (c.entries.at(x, y) == 3 && letter.x() < 0)
                    letter = {x, y};
                if (c.entries.at(x, y) == 0 && background.x() < 0 && y > 100)
                    background = {x, y};
            }
        QVERIFY(letter.x() >= 0 && background.x() >= 0);
        QTest::mouseClick(s.frameArea(), Qt::LeftButton, {}, Fixture::at(letter.x(), letter.y()));
        // Three bytes past 0xBC3, the backdrop's offset checked at the end, just as entry 3 is
        // three past entry 0.
        QCOMPARE(f.selection.offset(), 0xBC6);

        f.pick = [](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(0x16), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        };
        QTest::mouseDClick(s.frameArea(), Qt::LeftButton, {}, Fixture::at(letter.x(), letter.y()));
        QCOMPARE(f.document.bytes()[0xBC6], std::uint8_t(0x16));
        const QImage shown = Fixture::shown(s);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x)
                if (c.entries.at(x, y) == 3 && shown.pixel(x, y) != rgb(tableColor(0x16)))
                    QFAIL(qPrintable(QStringLiteral("letter pixel %1, %2 not recoloured").arg(x).arg(y)));

        // Restart runs the edited bytes: the game shows the same colour.
        game->restartButton()->click();
        f.w().nesEngine()->runFrames(30);
        // The core's frame holds colour numbers and not RGB, so the pixel is compared with 0x16
        // itself.
        QCOMPARE(f.w().nesEngine()->frame()->colors[std::size_t(letter.y()) * 256 + std::size_t(letter.x())],
                 std::uint8_t(0x16));

        QTest::mouseClick(s.frameArea(), Qt::LeftButton, {}, Fixture::at(background.x(), background.y()));
        QCOMPARE(f.selection.offset(), 0xBC3);
    }
};

// The tests show and grab widgets, so they need a full QApplication.
QTEST_MAIN(TestScreenWindow)
#include "tst_screenwindow.moc"
