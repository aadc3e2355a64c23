// Knowing the NES ROM from the main window: View > ROM Information following
// the document and the selection, go-to by CPU address selecting the byte it
// reaches, and the header drawn as "X" while Hide unlikely values is on.
#include "colorpickerdialog.h"
#include "fakeprompts.h"
#include "ines.h"
#include "ipsbytes.h"
#include "rominfowindow.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace testsupport;
using namespace ipsbytes;

namespace {

// "4E 45 53 1A" -> those bytes.
QByteArray hexBytes(const QString& text)
{
    return QByteArray::fromHex(text.toLatin1());
}

// A file of size bytes: header (padded with zeros to 16 bytes), then body
// from offset 16 on, the rest 0xEA (no colour number).
QByteArray romImage(const QString& header, int size, const QByteArray& body = {})
{
    QByteArray bytes(size, char(0xEA));
    const QByteArray head = hexBytes(header).leftJustified(InesHeaderSize, '\0', true);
    bytes.replace(0, std::min<int>(size, InesHeaderSize), head.left(size));
    if (size > InesHeaderSize)
        bytes.replace(InesHeaderSize, std::min<int>(int(body.size()), size - InesHeaderSize), body);
    return bytes;
}

// A palette table as cc65's hello for the NES holds it, at CPU $8BB3 (file 0xBC3).
constexpr int PaletteTable = 0xBC3;
const QByteArray Palette = hexBytes(QStringLiteral("0F 00 10 30 0F 00 10 30 0F 00 10 30 0F 00 10 30"));

// Built like cc65's hello: 32 KiB PRG, 8 KiB CHR, mapper 0, vertical mirroring, battery.
// Its first PRG bytes are 01 02 and then no colour number.
QByteArray helloRom()
{
    QByteArray bytes = romImage(QStringLiteral("4E 45 53 1A 02 01 03 00"), 0xA010, hexBytes(QStringLiteral("01 02")));
    bytes.replace(PaletteTable, int(Palette.size()), Palette);
    return bytes;
}

const QStringList HelloLines = {
    QStringLiteral("Format: iNES"),
    QStringLiteral("PRG ROM: 32 KiB at 0x00000010-0x0000800F"),
    QStringLiteral("CHR ROM: 8 KiB at 0x00008010-0x0000A00F"),
    QStringLiteral("Trainer: none"),
    QStringLiteral("Mapper: 0 (NROM)"),
    QStringLiteral("PRG banks: none"),
    QStringLiteral("CHR banks: 1 of 8 KiB"),
    QStringLiteral("Mirroring: vertical"),
    QStringLiteral("Battery: yes"),
    QStringLiteral("Extra bytes: none"),
    QStringLiteral("Selection: 0x00000000 in the header"),
};

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes([](int k) { return 0x030201u * static_cast<std::uint32_t>(k + 1); })) {}

    // Shortcuts reach a window only while it is the active one.
    static bool activate(QWidget& window)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    RomInfoWindow* showRomInformation()
    {
        window->action("romInformation")->trigger();
        return window->toolWindow<RomInfoWindow>("romInformation");
    }

    // The picker, whenever it opens, takes swatch and OK.
    void pickOnOpen(int swatch, int* runs = nullptr)
    {
        window->editCommands().setModalRunner([swatch, runs](QDialog& d) {
            if (runs != nullptr)
                ++*runs;
            d.show();
            auto& picker = static_cast<ColorPickerDialog&>(d);
            QTest::mouseClick(picker.swatch(swatch), Qt::LeftButton);
            QTest::mouseClick(picker.okButton(), Qt::LeftButton);
            d.hide();
        });
    }

    // The lines the document and the selection make now, from the bytes themselves.
    QStringList linesNow() const
    {
        return romInformationLines(parseInesHeader(document.bytes().span()), document.size(), selection.offset());
    }

    // Steps separated by ";": the window's steps (see windowSteps), "open
    // ramp" (another file, no header), "open empty", "open huge" (refused).
    void run(const QString& script)
    {
        runScript(script, windowSteps() + StepActions{{QStringLiteral("open"), [this](const Step& step) {
                                                            if (step.arg() == QLatin1String("empty"))
                                                                openBytes(QByteArray(), QStringLiteral("empty.nes"));
                                                            else if (step.arg() == QLatin1String("huge"))
                                                                openBytes(QByteArray(MaxRomFileSize + 1, char(0x0F)),
                                                                          QStringLiteral("huge.nes"));
                                                            else
                                                                openBytes(ramp(1000), QStringLiteral("other.nes"));
                                                        }}});
    }
};

}  // namespace

class TestRomInfo : public QObject {
    Q_OBJECT

private slots:
    // ---- the View menu ----

    // View stands between Edit and Options and waits, shortcut and all, for the first file.
    void viewMenu()
    {
        Fixture f;
        MainWindow& w = f.w();
        QStringList bar;
        for (const QAction* top : w.menuBar()->actions())
            bar << top->text();
        QCOMPARE(bar, (QStringList{"&File", "&Edit", "&View", "O&ptions", "&About"}));
        QAction* item = w.action("romInformation");
        QCOMPARE(w.viewMenu()->actions().at(1), item);  // after Tile Preview, before Game
        QCOMPARE(item->text(), QStringLiteral("ROM &Information"));
        QCOMPARE(item->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+I"))});

        QVERIFY(Fixture::activate(w));
        const auto shownByKey = [&] {
            QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
            return w.toolWindow<RomInfoWindow>("romInformation") != nullptr && w.toolWindow<RomInfoWindow>("romInformation")->isVisible();
        };
        QVERIFY(!w.viewMenu()->menuAction()->isEnabled());
        QVERIFY(!item->isEnabled());
        QVERIFY(!shownByKey());
        f.run(QStringLiteral("open huge"));
        QVERIFY(!w.viewMenu()->menuAction()->isEnabled());
        QVERIFY(!shownByKey());
        QCOMPARE(w.toolWindow<RomInfoWindow>("romInformation"), nullptr);

        f.openBytes(helloRom());
        QVERIFY(w.viewMenu()->menuAction()->isEnabled());
        QVERIFY(item->isEnabled());
        QVERIFY(shownByKey());
    }

    // ---- the ROM Information window ----

    // A tool window of the main window, kept once made, showing the lines and nothing else.
    void romInformationWindow()
    {
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(helloRom());
        RomInfoWindow* info = f.showRomInformation();
        QVERIFY(info != nullptr);
        QVERIFY(info->isVisible());
        QVERIFY(info->isWindow());
        QCOMPARE(info->parentWidget(), static_cast<QWidget*>(&w));
        QCOMPARE(info->windowType(), Qt::Tool);
        QVERIFY(!info->isModal());
        QCOMPARE(info->windowTitle(), QStringLiteral("ROM Information"));
        QCOMPARE(info->lines(), HelloLines);
        QCOMPARE(info->linesLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(info->linesLabel()->text(), HelloLines.join(QLatin1Char('\n')));
        QCOMPARE(info->copyButton()->text(), QStringLiteral("&Copy"));

        // Closed and asked for again: the same window.
        info->close();
        QCOMPARE(f.showRomInformation(), info);
        QVERIFY(info->isVisible());
        QCOMPARE(w.findChildren<RomInfoWindow*>().size(), 1);
    }

    // Whatever changes the header, the length or the selection, the window shows
    // the lines of the bytes as they are now, and stays open.
    void romInformationFollows_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");  // lines the window must show among the others

        const QString prg16 = QStringLiteral("PRG ROM: 16 KiB at 0x00000010-0x0000400F");
        QTest::newRow("as opened") << "" << HelloLines;
        QTest::newRow("an edit of byte 4")
            << "set 4=01"
            << QStringList{prg16, "CHR ROM: 8 KiB at 0x00004010-0x0000600F",
                           "Extra bytes: 16 KiB at 0x00006010-0x0000A00F"};
        QTest::newRow("the edit undone: the byte selected")
            << "set 4=01; undo" << HelloLines.mid(0, 10) + QStringList{"Selection: 0x00000004 in the header"};
        QTest::newRow("the edit redone") << "set 4=01; undo; redo" << QStringList{prg16, "Selection: 0x00000004 in the header"};
        QTest::newRow("a patch of byte 5")
            << "patch 5=00"
            << QStringList{"CHR ROM: none (CHR RAM)", "CHR banks: none", "Extra bytes: 8 KiB at 0x00008010-0x0000A00F",
                           "Selection: 0x00000005 in the header"};
        QTest::newRow("a patch of the mapper")
            << "patch 6=43"
            << QStringList{"Mapper: 4 (MMC3)", "PRG banks: 4 of 8 KiB; fixed: 02 at $C000, 03 at $E000",
                           "CHR banks: 8 of 1 KiB"};
        QTest::newRow("the patch undone") << "patch 5=00; undo"
                                          << HelloLines.mid(0, 10) + QStringList{"Selection: 0x00000005 in the header"};
        QTest::newRow("a patch that cuts into CHR")
            << "cut 0x9000"
            << QStringList{"Format: damaged header: PRG and CHR end at 0x0000A010, past the end of the file",
                           "Selection: 0x00008FFF"};
        QTest::newRow("the magic patched away") << "patch 3=00" << QStringList{"Format: none", "Selection: 0x00000003"};
        QTest::newRow("a click") << "click 20" << QStringList{"Selection: 0x00000014 in PRG ROM, CPU $8004"};
        QTest::newRow("a go-to") << "goto $8BB3" << QStringList{"Selection: 0x00000BC3 in PRG ROM, CPU $8BB3"};
        QTest::newRow("a go-to into CHR")
            << "goto 8025" << QStringList{"Selection: 0x00008025 in CHR ROM, tile 0x001 byte 5"};
        QTest::newRow("another file opened") << "open ramp" << QStringList{"Format: none", "Selection: 0x00000000"};
        // Same header, same selection: only the open itself tells of the new length.
        QTest::newRow("an empty file after it")
            << "open ramp; open empty" << QStringList{"Format: none", "Selection: 0x00000000, past the end of the file"};
        QTest::newRow("a refused file") << "click 20; open huge" << HelloLines;
    }
    void romInformationFollows()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        Fixture f;
        f.openBytes(helloRom());
        RomInfoWindow* info = f.showRomInformation();

        f.run(steps);

        QCOMPARE(info->lines(), f.linesNow());
        QCOMPARE(info->linesLabel()->text(), f.linesNow().join(QLatin1Char('\n')));
        for (const QString& line : expected)
            QVERIFY2(info->lines().contains(line), qPrintable(line + QStringLiteral(" not in: ") + info->lines().join(QStringLiteral(" | "))));
        if (expected.first().startsWith(QLatin1String("Format: none")) ||
            expected.first().startsWith(QLatin1String("Format: damaged")))
            QCOMPARE(info->lines().size(), 2);
        QVERIFY(info->isVisible());
        QCOMPARE(f.w().toolWindow<RomInfoWindow>("romInformation"), info);
    }

    // The window fits its lines: wider for a longer line, back again when the
    // lines get shorter, as well while it was hidden; a size the user chose stays.
    void romInformationFitsItsLines()
    {
        Fixture f;
        f.openBytes(helloRom());
        RomInfoWindow* info = f.showRomInformation();
        const QSize hello = info->size();
        QCOMPARE(hello, info->sizeHint());

        f.run(QStringLiteral("cut 9000"));  // the damaged header's long line
        QVERIFY(info->width() > hello.width());
        QCOMPARE(info->size(), info->sizeHint());
        f.run(QStringLiteral("undo; goto 0"));
        QCOMPARE(info->lines(), HelloLines);
        QCOMPARE(info->size(), hello);
        f.run(QStringLiteral("open ramp"));  // two short lines
        QVERIFY(info->width() < hello.width());
        QVERIFY(info->height() < hello.height());
        QCOMPARE(info->size(), info->sizeHint());

        info->hide();
        f.openBytes(helloRom());
        f.showRomInformation();
        QCOMPARE(info->size(), hello);

        const QSize chosen = hello + QSize(120, 80);
        info->resize(chosen);
        f.run(QStringLiteral("open ramp"));
        QCOMPARE(info->size(), chosen);
    }

    // The Copy button and the window's Ctrl+C put the lines on the clipboard,
    // one a line, not the selected value the main window's Ctrl+C copies.
    void romInformationCopy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Copy button") << "button";
        QTest::newRow("Ctrl+C on the window") << "key";
        QTest::newRow("Ctrl+C with the button focused") << "key on button";
    }
    void romInformationCopy()
    {
        QFETCH(QString, how);
        Fixture f;
        f.openBytes(helloRom());
        f.gotoOffset(QStringLiteral("$8BB3"));
        // The main window shown too, so that its own Ctrl+C is in reach.
        QVERIFY(Fixture::activate(f.w()));
        RomInfoWindow* info = f.showRomInformation();
        QVERIFY(Fixture::activate(*info));
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        if (how == QLatin1String("button")) {
            QTest::mouseClick(info->copyButton(), Qt::LeftButton);
        } else {
            QWidget* target = info;
            if (how == QLatin1String("key on button")) {
                info->copyButton()->setFocus();
                target = info->copyButton();
            }
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        }
        const QStringList expected = HelloLines.mid(0, 10) + QStringList{"Selection: 0x00000BC3 in PRG ROM, CPU $8BB3"};
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The main window's keys other than Ctrl+C go on working from the tool window.
    void mainWindowKeysFromTheToolWindow()
    {
        Fixture f;
        f.openBytes(helloRom());
        QVERIFY(Fixture::activate(f.w()));
        RomInfoWindow* info = f.showRomInformation();
        QVERIFY(Fixture::activate(*info));
        f.prompts.inputAnswers.append(QStringLiteral("$8BB3"));
        QTest::keyClick(info, Qt::Key_F5);
        QCOMPARE(f.prompts.inputPrompts, QStringList{QStringLiteral("Enter an offset in hex:|Goto")});
        QCOMPARE(f.selection.offset(), PaletteTable);
        QCOMPARE(info->lines().last(), QStringLiteral("Selection: 0x00000BC3 in PRG ROM, CPU $8BB3"));
    }

    // ---- go-to by CPU address ----

    // What a go-to does in the window: the byte it leads to is selected and
    // shown in cell 0, the scroll bar on its 160-byte page; a refusal is told
    // in a message box and changes nothing. Which text leads where is the
    // core's table (tst_ines); these rows are one of each kind.
    void gotoTexts_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("offset");      // -1: refused
        QTest::addColumn<QString>("message");  // the refusal's text
        const QByteArray hello = helloRom();
        const QByteArray unrom = romImage(QStringLiteral("4E 45 53 1A 08 00 21"), 0x20010);
        const QByteArray noHeader = ramp(1000);
        const auto go = [](const char* name, const QByteArray& rom, const char* typed, int offset) {
            QTest::newRow(name) << rom << QString::fromLatin1(typed) << offset << QString();
        };
        const auto refuse = [](const char* name, const QByteArray& rom, const char* typed, const char* message) {
            QTest::newRow(name) << rom << QString::fromLatin1(typed) << -1 << QString::fromLatin1(message);
        };

        go("a CPU address: hello's palette table", hello, "$8BB3", PaletteTable);
        go("a bank and an address", unrom, "03:$8CCB", 0x10 + 3 * 16384 + 0xCCB);
        go("an offset", hello, "BC3", PaletteTable);
        go("an offset without a header", noHeader, "3E7", 999);
        go("a Game Genie code", hello, "ZXLAUU", PaletteTable);

        refuse("a CPU address without a header", noHeader, "$8000",
               "The file has no iNES header, so it has no CPU addresses.");
        refuse("a switchable window without a bank", unrom, "$8000",
               "$8000-$BFFF holds a switchable bank: name the 16 KiB bank, as in 03:$8000.");
        refuse("an offset past the end", hello, "A010", "Invalid address!");
    }
    void gotoTexts()
    {
        QFETCH(QByteArray, rom);
        QFETCH(QString, typed);
        QFETCH(int, offset);
        QFETCH(QString, message);
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(rom);
        w.grid()->pageScrollBar()->setValue(2);
        f.click(7);
        const QStringList before = f.snap();

        f.gotoOffset(typed);

        QCOMPARE(f.prompts.inputPrompts, QStringList{QStringLiteral("Enter an offset in hex:|Goto")});
        if (offset < 0) {
            const FakePrompts::Message refused{message, QStringLiteral("Error"), UserPrompts::Icon::Error};
            QCOMPARE(f.prompts.messages, QList<FakePrompts::Message>{refused});
            QCOMPARE(f.snap(), before);
            return;
        }
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(w.grid()->viewStart(), offset);
        QCOMPARE(w.grid()->pageScrollBar()->value(), offset / PageSize);
        QCOMPARE(pageShown(w), pageExpected(w, f.document, f.colors, offset));
        // Selected as a click on cell 0 would select it.
        QCOMPARE(f.selection.offset(), offset);
        QCOMPARE(w.offsetLabel()->text(), selectionText(std::uint32_t(offset)));
        const QString caption = cellCaption(w, 0);
        QCOMPARE(w.valueLabel()->text(), caption == QLatin1String("X") ? QStringLiteral("N/A") : QStringLiteral("0x") + caption);
        QCOMPARE(backColorOf(*w.valueSwatch()), cellBack(w, 0));
        QVERIFY2(framedCells(w).startsWith(QStringLiteral("0 ")), qPrintable(framedCells(w)));
    }

    // "Actual Position" after a go-to starts one byte after the byte gone to.
    void findAfterGoto()
    {
        Fixture f;
        f.openBytes(helloRom());
        f.gotoOffset(QStringLiteral("$8BB3"));
        const std::array<PatternItem, 4> items{0x0F, 0x00, 0x10, 0x30};
        f.w().editCommands().findPattern(*BytePattern::fromItems(items), true);
        QCOMPARE(f.selection.offset(), PaletteTable + 4);
        QCOMPARE(f.w().grid()->viewStart(), PaletteTable + 4);
    }

    // ---- the header in the grid ----

    // With Hide unlikely values on, a valid header's 16 bytes show "X" and lend
    // no run to the two colour numbers after them; off, or without a valid
    // header, the plain rules draw them.
    void headerCells_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("captions");  // cells 0 to 17 of page 0
        const QByteArray hello = helloRom();
        QTest::newRow("a valid header, option on") << hello << true << "X X X X X X X X X X X X X X X X X X";
        QTest::newRow("a valid header, option off")
            << hello << false << "X X X 1A 02 01 03 00 00 00 00 00 00 00 00 00 01 02";
        QTest::newRow("no magic: the run rule")
            << romImage(QStringLiteral("4E 45 53 1B 02 01 03 00"), 0xA010, hexBytes(QStringLiteral("01 02"))) << true
            << "X X X 1B 02 01 03 00 00 00 00 00 00 00 00 00 01 02";
        QTest::newRow("a damaged header: the run rule")
            << romImage(QStringLiteral("4E 45 53 1A 02 01 03 00"), 0x200, hexBytes(QStringLiteral("01 02"))) << true
            << "X X X 1A 02 01 03 00 00 00 00 00 00 00 00 00 01 02";
    }
    void headerCells()
    {
        QFETCH(QByteArray, rom);
        QFETCH(bool, hide);
        QFETCH(QString, captions);
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(rom);
        if (!hide)
            w.action("hideUnlikelyValues")->trigger();
        QStringList shown;
        for (int k = 0; k < InesHeaderSize + 2; ++k)
            shown << cellCaption(w, k);
        QCOMPARE(shown.join(QLatin1Char(' ')), captions);
        QCOMPARE(pageShown(w), pageExpected(w, f.document, f.colors, 0));
        // Selected like any cell, "X" or not.
        f.click(4);
        QCOMPARE(w.offsetLabel()->text(), selectionText(4));
        QCOMPARE(w.valueLabel()->text(), hide && rom == helloRom() ? QStringLiteral("N/A") : QStringLiteral("0x02"));
    }

    // The header's "X" cells are protected from the picker like any other while
    // both options are on; with either off its bytes can be edited.
    void headerProtected_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("disableX");
        QTest::addColumn<bool>("opens");
        QTest::newRow("both options on") << true << true << false;
        QTest::newRow("X editing allowed") << true << false << true;
        QTest::newRow("unlikely values shown") << false << true << true;
    }
    void headerProtected()
    {
        QFETCH(bool, hide);
        QFETCH(bool, disableX);
        QFETCH(bool, opens);
        Fixture f;
        MainWindow& w = f.w();
        int runs = 0;
        f.pickOnOpen(0x01, &runs);
        f.openBytes(helloRom());
        if (!hide)
            w.action("hideUnlikelyValues")->trigger();
        if (!disableX)
            w.action("disableXEditing")->trigger();

        f.doubleClick(4);

        QCOMPARE(runs, opens ? 1 : 0);
        QCOMPARE(f.buffer()[4], opens ? char(0x01) : char(0x02));
        // The edit is drawn with the header it makes: 16 KiB of PRG, still valid.
        QCOMPARE(f.document.header().prg.size(), opens ? 16384 : 32768);
        QCOMPARE(pageShown(w), pageExpected(w, f.document, f.colors, 0));
    }

    // An edit, an undo, a redo and a patch of the header draw page 0 with the header they leave.
    void headerRedrawn()
    {
        Fixture f;
        MainWindow& w = f.w();
        f.pickOnOpen(0x00);
        f.openBytes(helloRom());
        w.action("disableXEditing")->trigger();
        // Cell 3's caption, and whether the whole page is the page model's for the bytes now.
        const auto cell3 = [&] {
            const bool asModel = pageShown(w) == pageExpected(w, f.document, f.colors, 0);
            return cellCaption(w, 3) + (asModel ? QString() : QStringLiteral(" (not the page model's)"));
        };
        QCOMPARE(cell3(), QStringLiteral("X"));
        f.doubleClick(3);  // 1A becomes 00: no magic
        QCOMPARE(cell3(), QStringLiteral("00"));
        f.run(QStringLiteral("undo"));
        QCOMPARE(cell3(), QStringLiteral("X"));
        f.run(QStringLiteral("redo"));
        QCOMPARE(cell3(), QStringLiteral("00"));
        f.run(QStringLiteral("patch 3=1A"));
        QCOMPARE(cell3(), QStringLiteral("X"));
        f.run(QStringLiteral("undo"));
        QCOMPARE(cell3(), QStringLiteral("00"));
    }
};

QTEST_MAIN(TestRomInfo)
#include "tst_rominfo.moc"
