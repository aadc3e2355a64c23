// Repeating a search forward and back, and the Find All window: its list,
// count line and cap, going to a hit, copying rows, and palette dumps read
// from a file or pasted, ranked by block.
#include "fakeprompts.h"
#include "findallwindow.h"
#include "finddialog.h"
#include "hitlistmodel.h"
#include "ipsbytes.h"
#include "nesroms.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace testsupport;

namespace {

// The tests compare whole messages, so the text, the title and the icon must all match.
const FakePrompts::Message NotFound{QStringLiteral("String not found."), QStringLiteral("Find..."),
                                    UserPrompts::Icon::Information};
const FakePrompts::Message Invalid{QStringLiteral("Invalid search criteria."), QStringLiteral("Error"),
                                   UserPrompts::Icon::Error};
const FakePrompts::Message BadDumpSize{QStringLiteral("A palette dump is 16, 32 or 16,384 bytes."),
                                       QStringLiteral("Error"), UserPrompts::Icon::Error};
const FakePrompts::Message NoPastedPalette{QStringLiteral("The clipboard holds no palette of 16 or 32 bytes."),
                                           QStringLiteral("Error"), UserPrompts::Icon::Error};

// An iNES image: header, prgUnits of 16 KiB PRG and chrUnits of 8 KiB CHR,
// all 0xFF, with the bytes of each "offset=hex bytes" placement written in.
QByteArray inesRom(int prgUnits, int chrUnits, const QStringList& placements)
{
    // The header is 4 + 1 + 1 + 10 = 16 bytes. Bytes 6 and 7 stay zero, which means mapper 0,
    // unless a placement such as "6=40" overwrites them.
    QByteArray rom = QByteArray("NES\x1A", 4) + char(prgUnits) + char(chrUnits) + QByteArray(10, '\0');
    // With 0xFF as the fill, a pattern that has no FF and no wildcard can match only bytes from
    // the header or from a placement.
    rom += QByteArray(prgUnits * 16384 + chrUnits * 8192, char(0xFF));
    for (const QString& p : placements) {
        const QByteArray bytes = bytesOf(p.section(QLatin1Char('='), 1));
        // Offsets are hex and count from the start of the file, header included. The replaced
        // stretch is as long as the new bytes, so a placement inside the image keeps its size.
        rom.replace(int(p.section(QLatin1Char('='), 0, 0).toUInt(nullptr, 16)), bytes.size(), bytes);
    }
    return rom;
}

// Like cc65's hello sample for the NES: an NROM-256 image (32 KiB PRG, 8 KiB
// CHR) whose text palette "0F 14 3B 3D" stands at 0xBC3 and again at 0xBD3.
QByteArray helloRom()
{
    // Less the 16-byte header, 0xBC3 is PRG offset 0xBB3, which the CPU sees at $8BB3. The second
    // copy is 16 bytes on, at $8BC3.
    return inesRom(2, 1, {QStringLiteral("BC3=0F 14 3B 3D"), QStringLiteral("BD3=0F 14 3B 3D")});
}

// A main window with its prompts and find dialog under the test's control. Its helpers drive the
// same actions, buttons and keys a user would, so a test checks the whole path from input to the
// window's state.
class Fixture : public WindowFixture {
public:
    // Multiples of 0x010203 give neighbouring entries different colours: 0x010203, 0x020406 and so
    // on.
    Fixture() : WindowFixture(paletteFileBytes([](int k) { return std::uint32_t(0x010203 * (k + 1)); }))
    {
        // Stands in for the blocking run of a modal dialog. The dialog is shown, acted on and
        // hidden within one call, so the test goes on by itself. Without a planned action it gets
        // Escape, which is how a test sees a dialog opened and cancelled.
        window->editCommands().setModalRunner([this](QDialog& d) {
            // Counted before anything else happens, so a cancelled dialog counts as well.
            ++dialogRuns;
            d.show();
            if (dialogAct)
                dialogAct(*window->editCommands().findDialog());
            else
                QTest::keyClick(&d, Qt::Key_Escape);
            d.hide();
        });
    }

    // The find dialog's search: four boxes, from the start or from the selection.
    void dialogSearch(const QStringList& boxes, bool fromSelection)
    {
        // The lambda holds references to this method's parameters, so it may run only while this
        // call lasts.
        dialogAct = [&](FindDialog& d) {
            for (int k = 0; k < 4; ++k)
                d.byteEdit(k)->setText(boxes.value(k));
            d.startButton(fromSelection ? 1 : 0)->setChecked(true);
            QTest::mouseClick(d.findButton(), Qt::LeftButton);
        };
        // The modal runner calls dialogAct during this trigger, so the search is over when it
        // returns.
        window->action("find")->trigger();
        // Dropped before the references in the lambda go stale. A find dialog opened later, as by
        // Find Next with nothing to repeat, is then cancelled with Escape.
        dialogAct = nullptr;
    }

    // Opens the window through its action, or brings back the one already there;
    // findAllWindowOpens checks that both calls give the same object.
    FindAllWindow& findAll()
    {
        window->action("findAll")->trigger();
        FindAllWindow* all = window->toolWindow<FindAllWindow>("findAll");
        // QVERIFY would need to return without a value, which a function returning a reference
        // cannot do, so a missing window aborts the run here.
        QTEST_ASSERT(all != nullptr);
        return *all;
    }

    // Types pattern into the pattern box and presses Enter.
    FindAllWindow& searchAll(const QString& pattern)
    {
        // Opens the window first, so a test can search again and again without caring whether it
        // is already there.
        FindAllWindow& all = findAll();
        all.patternEdit()->setText(pattern);
        QTest::keyClick(all.patternEdit(), Qt::Key_Return);
        return all;
    }

    // Palette Dump... with a file of these bytes chosen (nothing: the dialog cancelled).
    FindAllWindow& searchDump(const std::optional<QByteArray>& dump)
    {
        FindAllWindow& all = findAll();
        // The answer must be queued before the click, because the button asks for a file at once.
        // A null optional plays the user who cancels.
        prompts.files.append(dump ? std::optional<QString>(writeFile(QStringLiteral("dump.bin"), *dump)) : std::nullopt);
        QTest::mouseClick(all.paletteDumpButton(), Qt::LeftButton);
        return all;
    }

    // Shows both windows and makes the Find All window the active one, as a click on it would.
    bool activateFindAll()
    {
        // The Find All window has the main window as its parent, so the main window is shown
        // first.
        window->show();
        FindAllWindow& all = findAll();
        QApplication::setActiveWindow(&all);
        // Becoming active can take a while or fail, so the result goes back to the caller, which
        // must check it before it sends keys to the focused widget.
        return QTest::qWaitForWindowActive(&all);
    }

    // The hit shown as a find hit is: selected, and the page starts at it.
    void verifyHitShown(int hit, const char* label) const
    {
        // A failed check leaves only this helper. The calling test is marked as failed but runs
        // on, so the label has to tell which step it was.
        QVERIFY2(window->offsetLabel()->text() == selectionText(std::uint32_t(hit)), label);
        QVERIFY2(cellTag(*window, 0) == hexText(std::uint32_t(hit)), label);
        // The division rounds down: the bar gives the page number that holds the hit, while the
        // first cell above is the hit itself.
        QVERIFY2(scrollBar().value() == hit / PageSize, label);
    }

    // What to do with the next find dialog. Empty means cancel it.
    std::function<void(FindDialog&)> dialogAct;
    int dialogRuns = 0;
};

// The list's rows as shown: every column of each row, separated by " | ".
QStringList shownRows(const QTableView& view)
{
    // Reads the model and not the painted cells, so rows scrolled out of view are included. An
    // empty cell still gets its separators, which gives "0x00000000 |  | 4E 45 53" for a hit
    // without a CPU address.
    QStringList rows;
    const QAbstractItemModel& model = *view.model();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(r, c).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

QList<int> selectedRows(const QTableView& view)
{
    QList<int> rows;
    // Qt returns just the rows selected in every column, and in no promised order, hence the sort
    // below.
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// Each test builds its own Fixture, so no window, list or last search carries over from one test
// or data row to the next. The clipboard is shared by the whole process, so tests that read it set
// it or copy to it first.
class TestFindCommands : public QObject {
    Q_OBJECT

private slots:
    void actionsWaitForTheFirstOpen()
    {
        Fixture f;
        QAction* actions[] = {f.w().action("findNext"), f.w().action("findPrevious"), f.w().action("findAll")};
        for (QAction* a : actions) {
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
            // Triggering a disabled action does nothing. The two checks after the loop prove it:
            // no dialog ran and no Find All window was made.
            a->trigger();
        }
        QCOMPARE(f.dialogRuns, 0);
        QCOMPARE(f.w().toolWindow<FindAllWindow>("findAll"), nullptr);
        // "00*20" stands for twenty bytes of 00; the count is decimal.
        f.openBytes(bytesOf(QStringLiteral("00*20")));
        for (QAction* a : actions)
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    }

    // Steps: "dialog B1,B2,B3,B4 start|sel", "all PATTERN", "dump" (a 16-byte
    // dump of 01 02 03 04), "select N", "next", "prev". Expected, one a step:
    // the offset hit, "miss", "dialog" (the find dialog opened and was
    // cancelled) or "-" for a step that moves nothing.
    void nextAndPrevious_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // 4 + 20 + 4 = 28 bytes, with the run at 0 and at 24.
        const QString ends = QStringLiteral("01 02 03 04 00*20 01 02 03 04");  // the last hit ends the buffer
        QTest::newRow("before any search: the find dialog")
            << ends << "next; prev" << "dialog dialog";
        // The dialog hits 0 and Next goes to 24. There the next step misses and the selection
        // stays, so Previous finds 0 again and then misses in turn.
        QTest::newRow("after the dialog, to both ends of the buffer")
            << ends << "dialog 01,02,03,04 start; next; next; prev; prev" << "0 24 miss 0 miss";
        QTest::newRow("after the dialog from the selection")
            << ends << "select 3; dialog 01,02,03,04 sel; prev; next" << "- 24 0 24";
        // The 0F bytes stand at 10, 12 and 14, so the hits at 10 and 12 share the byte at 12. Next
        // must go on one byte after the hit and not after its whole length, or it would skip the
        // second.
        QTest::newRow("after Find All, with a wildcard")
            << "00*10 0F 01 0F 02 0F 03 00*200" << "all 0F ?? 0F; next; next; next; prev; prev"
            << "- 10 12 miss 10 miss";
        // 04 stands at 3 and 27. From 27, Previous gives 3, so a hit at the selection itself is
        // not found again.
        QTest::newRow("Find All, from the buffer's last byte")
            << ends << "select 27; all 04; prev; next; next; prev; prev" << "- - 3 27 miss 3 miss";
        QTest::newRow("the last search counts: Find All after the dialog")
            << "01 02 03 04 0F 00 0F" << "dialog 01,02,03,04 start; all 0F; next; next" << "0 - 4 6";
        QTest::newRow("the last search counts: the dialog after Find All")
            << "01 02 03 04 0F 00 0F" << "all 0F; dialog 01,02,03,04 start; next" << "- 0 miss";
        // The dump would match at 0, but Next still looks for 0F and finds it at 4.
        QTest::newRow("a palette dump is not repeated")
            << "01 02 03 04 0F 00 0F" << "all 0F; dump; next" << "- - 4";
        QTest::newRow("a palette dump alone leaves nothing to repeat")
            << "01 02 03 04 0F 00 0F" << "dump; next" << "- dialog";
        // "0G" is refused, and the dialog's run is still the one repeated: Next goes from 0 to 24.
        QTest::newRow("an invalid Find All pattern keeps the last one")
            << ends << "dialog 01,02,03,04 start; all 01 0G; next" << "0 - 24";
        // Offset 40 lies beyond the 28 bytes. Previous searches back from the end and gets 24,
        // while Next has nothing ahead of it and misses.
        QTest::newRow("the selection past the end: Previous finds the last hit")
            << ends << "dialog 01,02,03,04 start; select 40; prev; select 40; next" << "0 - 24 - miss";
    }
    void nextAndPrevious()
    {
        QFETCH(QString, rom);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        Fixture f;
        f.openBytes(bytesOf(rom));
        const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QStringList results = expected.split(QLatin1Char(' '));
        // The loop indexes both lists together, so a row with one result too few must stop here.
        QCOMPARE(steps.size(), results.size());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString step = steps[i].trimmed();
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString arg = step.section(QLatin1Char(' '), 1);
            const QByteArray label = step.toUtf8();
            // The state is taken anew before each step, so a check compares with the step just
            // before and not with the start of the script.
            const QStringList before = f.snap();
            const qsizetype messages = f.prompts.messages.size();
            const int runs = f.dialogRuns;
            // "01,02,03,04 sel" splits at the blank into the four box texts and the choice of
            // where the search starts.
            if (verb == QLatin1String("dialog"))
                f.dialogSearch(arg.section(QLatin1Char(' '), 0, 0).split(QLatin1Char(',')),
                               arg.section(QLatin1Char(' '), 1) == QLatin1String("sel"));
            else if (verb == QLatin1String("all"))
                f.searchAll(arg);
            else if (verb == QLatin1String("dump"))
                f.searchDump(bytesOf(QStringLiteral("01 02 03 04 ").repeated(4)));
            else if (verb == QLatin1String("select"))
                f.selection.setOffset(arg.toInt());
            else if (verb == QLatin1String("next"))
                f.w().action("findNext")->trigger();
            else if (verb == QLatin1String("prev"))
                f.w().action("findPrevious")->trigger();
            else
                QFAIL(label.constData());

            const QString& result = results[i];
            // No message is looked for here: the dialog was cancelled with Escape, so one more run
            // and an unchanged window are all that is expected.
            if (result == QLatin1String("dialog")) {
                QVERIFY2(f.dialogRuns == runs + 1, label);
                QVERIFY2(f.snap() == before, label);
                continue;
            }
            // A search step of its own runs the dialog once. In the other steps it must stay
            // closed, since a repeat with a known pattern does not ask again.
            QVERIFY2(f.dialogRuns == runs + (verb == QLatin1String("dialog") ? 1 : 0), label);
            // The script writes "-" for this step because nothing moves, yet it does bring up a
            // message. It is handled here, ahead of the check further down that no message came.
            if (verb == QLatin1String("all") && arg == QLatin1String("01 0G")) {
                QVERIFY2(f.prompts.messages.size() == messages + 1 && f.prompts.messages.last() == Invalid, label);
                continue;
            }
            if (result == QLatin1String("miss")) {
                QVERIFY2(f.prompts.messages.size() == messages + 1 && f.prompts.messages.last() == NotFound, label);
                QVERIFY2(f.snap() == before, label);
                continue;
            }
            QVERIFY2(f.prompts.messages.size() == messages, label);
            // A number means the hit must be shown. For "-" the window must be unchanged, except
            // after "select", whose purpose is to move the selection.
            if (result != QLatin1String("-"))
                f.verifyHitShown(result.toInt(), label.constData());
            else if (verb != QLatin1String("select"))
                QVERIFY2(f.snap() == before, label);
        }
    }

    void findAllWindowOpens()
    {
        Fixture f;
        f.openBytes(helloRom());
        FindAllWindow& all = f.findAll();
        QCOMPARE(all.windowTitle(), QStringLiteral("Find All"));
        QCOMPARE(all.parentWidget(), &f.w());
        QVERIFY(all.isWindow());
        QVERIFY(all.isVisible());
        QCOMPARE(all.focusWidget(), all.patternEdit());
        // The label is found through its buddy, which also proves the link that lets Alt+P move
        // the focus to the pattern box.
        const QLabel* label = nullptr;
        for (const QLabel* l : all.findChildren<QLabel*>())
            if (l->buddy() == all.patternEdit())
                label = l;
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("&Pattern:"));
        QCOMPARE(all.findButton()->text(), QStringLiteral("&Find"));
        QCOMPARE(all.paletteDumpButton()->text(), QStringLiteral("Palette &Dump..."));
        QCOMPARE(all.pastePaletteButton()->text(), QStringLiteral("Paste Pa&lette"));
        // Applies the layout now; otherwise the positions compared next could date from before it
        // ran.
        all.layout()->activate();
        QCOMPARE(all.pastePaletteButton()->y(), all.paletteDumpButton()->y());
        QVERIFY(all.pastePaletteButton()->x() > all.paletteDumpButton()->geometry().right());
        QCOMPARE(all.countLabel()->text(), QString());

        // After a search the list has the keys; opening again gives them back to the pattern.
        QTest::mouseClick(all.findButton(), Qt::LeftButton);  // empty: refused
        QCOMPARE(f.prompts.messages, QList<FakePrompts::Message>{Invalid});
        all.patternEdit()->setText(QStringLiteral("0F 14"));
        QTest::mouseClick(all.findButton(), Qt::LeftButton);
        QCOMPARE(all.focusWidget(), all.hitView());
        // Opening again returns the same window, so the typed pattern is still there.
        QCOMPARE(&f.findAll(), &all);
        QCOMPARE(all.focusWidget(), all.patternEdit());
        // The whole text is selected, so typing at once replaces the old pattern.
        QCOMPARE(all.patternEdit()->selectedText(), QStringLiteral("0F 14"));
    }

    void findAllList_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        // Columns are the file offset, the CPU address and the bytes found.
        QTest::newRow("hello: two hits with their CPU addresses")
            << helloRom() << "0F 14 3B 3D" << "2 hits"
            << QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B 3D", "0x00000BD3 | $8BC3 | 0F 14 3B 3D"};
        // A lone "f" counts as 0F, and tabs or several blanks separate items as one blank does.
        QTest::newRow("lower case, single digits, blanks around")
            << helloRom() << "  f\t14  3b 3D " << "2 hits"
            << QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B 3D", "0x00000BD3 | $8BC3 | 0F 14 3B 3D"};
        QTest::newRow("a wildcard shows the byte it took")
            << helloRom() << "0F ?? 3B" << "2 hits"
            << QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B", "0x00000BD3 | $8BC3 | 0F 14 3B"};
        QTest::newRow("the header: no CPU address")
            << inesRom(2, 1, {}) << "4E 45 ?" << "1 hit"
            << QStringList{"0x00000000 |  | 4E 45 53"};
        // PRG runs from 0x10 to 0x800F, that is $8000 to $FFFF. The next byte, 0x8010, is the
        // first of CHR and has no CPU address.
        QTest::newRow("PRG's ends and CHR")
            << inesRom(2, 1, {"10=0F", "800F=0F", "8010=0F"}) << "0F" << "3 hits"
            << QStringList{"0x00000010 | $8000 | 0F", "0x0000800F | $FFFF | 0F", "0x00008010 |  | 0F"};
        // 0x1C010 less the header is 0x1C000, which is 7 times 0x4000 with nothing over: bank 07
        // at its first byte, $8000.
        QTest::newRow("PRG past 32 KiB: the bank too")
            << inesRom(8, 0, {"BC3=0F 14 3B 3D", "1C010=0F 14 3B 3D"}) << "0F 14 3B 3D" << "2 hits"
            << QStringList{"0x00000BC3 | $8BB3 (bank 00) | 0F 14 3B 3D",
                           "0x0001C010 | $8000 (bank 07) | 0F 14 3B 3D"};
        // Writing 40 to byte 6 sets mapper 4, whose PRG banks are 8 KiB. 0xA0CD less 16 is 0xA0BD,
        // bank 5 with 0xBD over, so $80BD. 0x1E8CD gives 0x1E8BD, bank 0F with 0x8BD over; as the
        // last of 16 banks it is fixed at $E000, so $E8BD.
        QTest::newRow("MMC3: a switchable bank and a fixed one")
            << inesRom(8, 16, {"6=40", "A0CD=0F 14 3B 3D", "1E8CD=0F 14 3B 3D"}) << "0F 14 3B 3D" << "2 hits"
            << QStringList{"0x0000A0CD | $80BD (bank 05) | 0F 14 3B 3D",
                           "0x0001E8CD | $E8BD (bank 0F, fixed) | 0F 14 3B 3D"};
        // Writing 20 to byte 6 sets mapper 2. The offset 0x1C010 is the same as in the row for PRG
        // past 32 KiB, but here the last 16 KiB bank sits at $C000 and not at $8000.
        QTest::newRow("UxROM: the last bank fixed at $C000")
            << inesRom(8, 0, {"6=20", "BC3=0F 14 3B 3D", "1C010=0F 14 3B 3D"}) << "0F 14 3B 3D" << "2 hits"
            << QStringList{"0x00000BC3 | $8BB3 (bank 00) | 0F 14 3B 3D",
                           "0x0001C010 | $C000 (bank 07, fixed) | 0F 14 3B 3D"};
        // The hits at 0, 2 and 4 share bytes, and the last one ends on the buffer's final byte.
        QTest::newRow("no header: the CPU column empty, overlapping hits, one at the end")
            << bytesOf("0F 0F 0F 00 0F 00 0F") << "0F ?? 0F" << "3 hits"
            << QStringList{"0x00000000 |  | 0F 0F 0F", "0x00000002 |  | 0F 00 0F", "0x00000004 |  | 0F 00 0F"};
        QTest::newRow("one hit") << bytesOf("00 01 02 03") << "2 03" << "1 hit"
                                 << QStringList{"0x00000002 |  | 02 03"};
        QTest::newRow("no hits") << bytesOf("00 01 02 03") << "03 02" << "No hits" << QStringList{};
        // 32 items is the longest pattern taken; 33 is refused in findAllInvalid. Of the 34 bytes,
        // offset 0 matches through the wildcard and offset 1 through 32 bytes of 01. Offset 2
        // would end on the closing 00 and fails.
        QTest::newRow("32 items")
            << bytesOf("00 " + QStringLiteral("01 ").repeated(32) + "00") << "?? " + QStringLiteral("01 ").repeated(31)
            << "2 hits"
            << QStringList{"0x00000000 |  | 00" + QStringLiteral(" 01").repeated(31),
                           "0x00000001 |  | 01" + QStringLiteral(" 01").repeated(31)};
    }
    void findAllList()
    {
        QFETCH(QByteArray, rom);
        QFETCH(QString, pattern);
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        Fixture f;
        f.openBytes(rom);
        // Puts the selection at a chosen cell first, so a search that moved the main window would
        // change the snapshot.
        f.click(5);
        const QStringList before = f.snap();
        FindAllWindow& all = f.searchAll(pattern);
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(all.countLabel()->text(), count);
        QCOMPARE(all.hitView()->model()->columnCount(), 3);
        QCOMPARE(shownRows(*all.hitView()), rows);
        // The search only lists: the main window stays as it was.
        QCOMPARE(f.snap(), before);
        // With no hits the focus stays in the pattern box, ready for another try, and no row is
        // there to check.
        if (rows.isEmpty()) {
            QCOMPARE(all.focusWidget(), all.patternEdit());
            return;
        }
        QCOMPARE(all.focusWidget(), all.hitView());
        // The first row is both current and selected, so Enter and Ctrl+C work right after a
        // search.
        QCOMPARE(all.hitView()->currentIndex().row(), 0);
        QCOMPARE(selectedRows(*all.hitView()), QList<int>{0});
    }

    void findAllInvalid_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("wildcards only") << "?? ? ??";
        QTest::newRow("not hex") << "0F 1G";
        QTest::newRow("three digits") << "0F 100";
        QTest::newRow("three question marks") << "0F ???";
        QTest::newRow("commas") << "0F,14";
        QTest::newRow("a prefix") << "0x0F";
        // One item more than the longest pattern that findAllList accepts.
        QTest::newRow("33 items") << QStringLiteral("0F ").repeated(33);
    }
    void findAllInvalid()
    {
        QFETCH(QString, pattern);
        Fixture f;
        f.openBytes(helloRom());
        // A valid search comes first, so there are two rows that the refused one could wrongly
        // clear.
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14 3B 3D"));
        const QStringList listed = shownRows(*all.hitView());
        f.searchAll(pattern);
        QCOMPARE(f.prompts.messages, QList<FakePrompts::Message>{Invalid});
        // Nothing searched: the last list and its count stay.
        QCOMPARE(shownRows(*all.hitView()), listed);
        QCOMPARE(all.countLabel()->text(), QStringLiteral("2 hits"));
        QCOMPARE(all.patternEdit()->text(), pattern);
    }

    void findAllCap_data()
    {
        QTest::addColumn<int>("size");  // bytes of 00, each a hit of "00"
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("100,000 hits") << 100000 << "100000 hits" << 100000;
        // Exactly 100,000 hits are given as a plain count. One more changes the wording, and the
        // list stays at 100,000 rows.
        QTest::newRow("one more") << 100001 << "More than 100,000 hits; the first 100,000 are listed" << 100000;
        QTest::newRow("many more") << 400000 << "More than 100,000 hits; the first 100,000 are listed" << 100000;
    }
    void findAllCap()
    {
        QFETCH(int, size);
        QFETCH(QString, count);
        QFETCH(int, rows);
        Fixture f;
        f.openBytes(QByteArray(size, '\0'));
        FindAllWindow& all = f.searchAll(QStringLiteral("00"));
        QCOMPARE(all.countLabel()->text(), count);
        const QAbstractItemModel& model = *all.hitView()->model();
        QCOMPARE(model.rowCount(), rows);
        // Each offset is a hit, so the last row must be offset 99,999: the list keeps the first
        // hits in order and leaves out none between.
        QCOMPARE(model.index(rows - 1, 0).data().toString(), offsetCaption(std::int32_t(rows - 1)));
    }

    // Enter or a double-click on a row shows its hit as a find hit is shown;
    // the list keeps the keys, so the next row is one Down and Enter away.
    void findAllGoesToHit()
    {
        Fixture f;
        f.openBytes(inesRom(2, 1, {"BC3=0F 14 3B 3D", "BD3=0F 14 3B 3D", "7F00=0F 14 3B 3D"}));
        QVERIFY(f.activateFindAll());
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14 3B 3D"));
        QCOMPARE(QApplication::focusWidget(), all.hitView());
        pressKeys(nullptr, QStringLiteral("Return"));
        f.verifyHitShown(0xBC3, "Enter");
        QCOMPARE(QApplication::activeWindow(), &all);
        QCOMPARE(QApplication::focusWidget(), all.hitView());
        // The current row is still the first, so two Downs reach the third row, the hit at 0x7F00.
        pressKeys(nullptr, QStringLiteral("Down Down Return"));
        f.verifyHitShown(0x7F00, "Down Down Enter");
        QCOMPARE(QApplication::focusWidget(), all.hitView());

        QTableView& view = *all.hitView();
        // visualRect gives viewport coordinates, so the clicks below go to the viewport and not to
        // the view.
        const QPoint second = view.visualRect(view.model()->index(1, 2)).center();
        // As with a real mouse, the double-click comes after a click on the same row.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second);
        // The main window still shows 0x7F00 from the Enter before. A single click must leave it
        // there.
        f.verifyHitShown(0x7F00, "a click only picks the row");
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, second);
        f.verifyHitShown(0xBD3, "double-click");
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The list does not follow edits: after a cut its rows past the end stay
    // listed, and choosing one does nothing.
    void findAllRowPastTheEnd()
    {
        Fixture f;
        // The hits are at 100 and at 100 + 2 + 400 = 502. A cut to 300 bytes leaves the first
        // inside and the second beyond the end.
        f.openBytes(bytesOf(QStringLiteral("00*100 0F 14 00*400 0F 14 00*100")));
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14"));
        // Applying the patch asks for its file, so the answer is queued before the action is
        // triggered.
        f.prompts.files.append(f.writeFile(QStringLiteral("cut.ips"), ipsbytes::cut(300)));
        f.w().action("applyPatch")->trigger();
        QCOMPARE(f.document.size(), 300);
        f.click(3);
        // Both rows are still listed, although the second points past the new end.
        QCOMPARE(all.hitView()->model()->rowCount(), 2);
        const QStringList before = f.snap();
        all.hitView()->setCurrentIndex(all.hitView()->model()->index(1, 0));
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        QCOMPARE(f.snap(), before);
        all.hitView()->setCurrentIndex(all.hitView()->model()->index(0, 0));
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        f.verifyHitShown(100, "the row still inside");
    }

    // Ctrl+C in the list copies its selected rows, not the main window's
    // selected value, whose key it is there.
    void findAllCopiesRows_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("select");  // rows selected before the keys
        QTest::addColumn<QString>("text");
        const QString first = QStringLiteral("0x00000BC3\t$8BB3\t0F 14 3B 3D\n");
        const QString second = QStringLiteral("0x00000BD3\t$8BC3\t0F 14 3B 3D\n");
        // 0x8013 is in CHR and has no CPU address, so two tabs stand side by side and the columns
        // keep their places when pasted.
        const QString chr = QStringLiteral("0x00008013\t\t0F 14 3B 3D\n");
        QTest::newRow("the first row, as the search left it") << "Ctrl+C" << QList<int>{} << first;
        QTest::newRow("all rows") << "Ctrl+A Ctrl+C" << QList<int>{} << first + second + chr;
        // Row 2 is selected before row 0, yet the copy follows the order of the list.
        QTest::newRow("rows picked out of order") << "Ctrl+C" << QList<int>{2, 0} << first + chr;
    }
    void findAllCopiesRows()
    {
        QFETCH(QString, keys);
        QFETCH(QList<int>, select);
        QFETCH(QString, text);
        Fixture f;
        f.openBytes(inesRom(2, 1, {"BC3=0F 14 3B 3D", "BD3=0F 14 3B 3D", "8013=0F 14 3B 3D"}));
        QVERIFY(f.activateFindAll());
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14 3B 3D"));
        QItemSelectionModel& selection = *all.hitView()->selectionModel();
        // The search leaves the first row selected. Without the clearing it would be copied along
        // with the rows picked here.
        if (!select.isEmpty())
            selection.clearSelection();
        for (int row : select)
            selection.select(all.hitView()->model()->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // A known text, so that a Ctrl+C that copies nothing cannot pass on what an earlier row
        // left in the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        pressKeys(nullptr, keys);
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // A copied row as the list shows it, columns joined by tabs: the offset in
    // eight digits, the CPU address with its bank or an empty field, the bytes,
    // and a dump's palette; Copy writes it without the column texts.
    void copiedRowText_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("palette");  // empty: a pattern's hit
        QTest::addColumn<QString>("row");
        // 64 KiB of PRG in four banks. 0xD244 less 16 is 0xD234, which is bank 3 with 0x1234 over,
        // so $9234.
        const QByteArray banked = inesRom(4, 1, {"D244=0F 14 3B 3D"});
        QTest::newRow("PRG that fits the window") << inesRom(2, 1, {"10=0F 14"}) << 0x10 << 2 << QString()
                                                  << "0x00000010\t$8000\t0F 14";
        QTest::newRow("PRG in banks") << banked << 0xD244 << 4 << QString() << "0x0000D244\t$9234 (bank 03)\t0F 14 3B 3D";
        // 0x1000F less 16 is 0xFFFF, the last byte of bank 3 and so $BFFF. A byte later, at
        // 0x10010, CHR begins.
        QTest::newRow("PRG's last byte, one byte")
            << banked << 0x1000F << 1 << QString() << "0x0001000F\t$BFFF (bank 03)\tFF";
        QTest::newRow("the header") << banked << 0 << 4 << QString() << "0x00000000\t\t4E 45 53 1A";
        QTest::newRow("CHR") << banked << 0x10010 << 4 << QString() << "0x00010010\t\tFF FF FF FF";
        // The last four bytes of a buffer one byte shorter than the one findAllClearedByOpen
        // expects to be refused.
        QTest::newRow("no header, the largest offset")
            << QByteArray(5242720, char(0xA5)) << 5242716 << 4 << QString() << "0x004FFF5C\t\tA5 A5 A5 A5";
        // A dump's hit may be three bytes long. It then starts at the palette's second byte, here
        // 0xD245 and not 0xD244.
        QTest::newRow("a dump's last three") << banked << 0xD245 << 3 << "BG 2 (last 3)"
                                             << "0x0000D245\t$9235 (bank 03)\t14 3B 3D\tBG 2 (last 3)\t1 of 8";
    }
    void copiedRowText()
    {
        QFETCH(QByteArray, rom);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, palette);
        QFETCH(QString, row);
        // The span only views rom. That is fine here, since rom is declared before the model and
        // so outlives it.
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rom.constData()),
                                                  static_cast<std::size_t>(rom.size()));
        const InesHeader header = parseInesHeader(bytes);
        HitListModel model;
        if (palette.isEmpty())
            model.setPatternHits(bytes, header, {offset}, length);
        else
            model.setPaletteHits(bytes, header, {PaletteHit{offset, length, palette}}, 8);
        // The same row is asked for in three ways: as one text, cell by cell through data(), and
        // appended to a buffer. All must agree, so a change to one format has to be made in the
        // others too.
        QCOMPARE(model.rowText(0), row);
        QStringList shown;
        for (int column = 0; column < model.columnCount(); ++column)
            shown << model.data(model.index(0, column)).toString();
        QCOMPARE(shown.join(QLatin1Char('\t')), row);
        // Text already in the buffer must stay, since copying several rows appends them one after
        // another.
        QString copied = QStringLiteral("held\n");
        model.appendRowText(copied, 0);
        QCOMPARE(copied, QStringLiteral("held\n") + row);
        // "held\n" is five characters and does not belong to the row. The capacity must be at
        // least the row's length; it may be more.
        QVERIFY(copied.size() - 5 <= model.rowTextCapacity());
    }

    void findAllClearedByOpen()
    {
        Fixture f;
        f.openBytes(helloRom());
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14 3B 3D"));
        QCOMPARE(all.hitView()->model()->rowCount(), 2);
        // A new file clears the rows and the count, which belonged to the old bytes, but keeps the
        // pattern for another search.
        f.openBytes(helloRom(), QStringLiteral("other.nes"));
        QCOMPARE(all.hitView()->model()->rowCount(), 0);
        QCOMPARE(all.countLabel()->text(), QString());
        QCOMPARE(all.patternEdit()->text(), QStringLiteral("0F 14 3B 3D"));
        // A refused open leaves the old bytes and their list.
        f.searchAll(QStringLiteral("0F 14 3B 3D"));
        // One byte longer than the largest buffer in copiedRowText.
        f.openBytes(QByteArray(5242721, '\0'), QStringLiteral("huge.nes"));
        QCOMPARE(all.hitView()->model()->rowCount(), 2);
    }

    void paletteDump_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<std::optional<QByteArray>>("dump");  // nothing: the dialog cancelled
        QTest::addColumn<QList<FakePrompts::Message>>("messages");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        const QList<FakePrompts::Message> none;
        // Seven palettes of four bytes. With one palette put before them they make a 32-byte dump,
        // named in order BG 0 to BG 3 and then SPR 0 to SPR 3.
        const QString others = QStringLiteral("0F 16 27 38 0F 11 21 31 0F 1A 2A 3A "
                                              "0F 07 17 27 0F 30 27 16 0F 15 25 35 0F 2D 10 30");
        const QStringList hello{"0x00000BC3 | $8BB3 | 0F 14 3B 3D | BG 0 | 1 of 8",
                                "0x00000BD3 | $8BC3 | 0F 14 3B 3D | BG 0 | 1 of 8"};
        QTest::newRow("hello: 32 bytes, both under BG 0")
            << helloRom() << std::optional(bytesOf("0F 14 3B 3D " + others)) << none << "2 hits in 2 blocks" << hello;
        // The PPU keeps its palettes at 0x3F00. The rest is 0xFE, which is no NES colour and
        // occurs nowhere in the image, so hits can come only from the 32 bytes put in.
        QByteArray ppu(16384, char(0xFE));
        ppu.replace(0x3F00, 32, bytesOf("0F 14 3B 3D " + others));
        QTest::newRow("hello: a PPU memory dump, its palettes at 0x3F00")
            << helloRom() << std::optional(ppu) << none << "2 hits in 2 blocks" << hello;
        // The first and third palettes are the same, so a hit carries both names. At 0x1001 the
        // first byte differs, so only the three from 0x1002 match. That row comes last although
        // 0x1002 is before 0x2000, because whole palettes rank first.
        QTest::newRow("16 bytes: a repeated palette named twice, whole rows first")
            << inesRom(2, 1, {"BC3=0F 14 3B 3D", "1001=22 14 3B 3D", "2000=0F 16 27 38"})
            << std::optional(bytesOf("0F 14 3B 3D 0F 16 27 38 0F 14 3B 3D 0F 2D 10 30")) << none << "3 hits in 3 blocks"
            << QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B 3D | BG 0, BG 2 | 1 of 4",
                           "0x00002000 | $9FF0 | 0F 16 27 38 | BG 1 | 1 of 4",
                           "0x00001002 | $8FF2 | 14 3B 3D | BG 0, BG 2 (last 3) | 1 of 4"};
        // The table at 0x3000 has three of the dump's palettes and the one at 0x2000 has two, so
        // the later offset is listed first. Within a block the rows go by offset.
        QTest::newRow("a table in two places: the larger block first")
            << inesRom(2, 1, {"2000=0F 14 3B 3D 0F 16 27 38", "3000=0F 11 21 31 0F 1A 2A 3A 0F 07 17 27"})
            << std::optional(bytesOf("0F 14 3B 3D " + others)) << none << "5 hits in 2 blocks"
            << QStringList{"0x00003000 | $AFF0 | 0F 11 21 31 | BG 2 | 3 of 8",
                           "0x00003004 | $AFF4 | 0F 1A 2A 3A | BG 3 | 3 of 8",
                           "0x00003008 | $AFF8 | 0F 07 17 27 | SPR 0 | 3 of 8",
                           "0x00002000 | $9FF0 | 0F 14 3B 3D | BG 0 | 2 of 8",
                           "0x00002004 | $9FF4 | 0F 16 27 38 | BG 1 | 2 of 8"};
        // The last four bytes of the 32, at 28 to 31, are the eighth palette, SPR 3.
        QTest::newRow("a sprite palette")
            << inesRom(2, 1, {"3000=0F 2D 10 30"}) << std::optional(bytesOf("0F 14 3B 3D " + others)) << none
            << "1 hit in 1 block" << QStringList{"0x00003000 | $AFF0 | 0F 2D 10 30 | SPR 3 | 1 of 8"};
        // The third byte is 11 where the dump has 10, so three bytes agree. The FE palettes fill
        // the dump up to 16 bytes and match nothing in the image.
        QTest::newRow("three of four") << inesRom(2, 1, {"3000=0F 2D 11 30"}) << std::optional(bytesOf("0F 2D 10 30 "
                                                                                                       "FE FE FE FE "
                                                                                                       "FE FE FE FE "
                                                                                                       "FE FE FE FE"))
                                       << none << "1 hit in 1 block"
                                       << QStringList{"0x00003000 | $AFF0 | 0F 2D 11 30 | BG 0 (3 of 4) | 1 of 4"};
        // This row and the next three stand one byte below or above a valid size, so a check for a
        // mere minimum or maximum would fail.
        QTest::newRow("16,383 bytes") << helloRom() << std::optional(QByteArray(16383, '\0'))
                                      << QList<FakePrompts::Message>{BadDumpSize} << "" << QStringList{};
        QTest::newRow("16,385 bytes") << helloRom() << std::optional(QByteArray(16385, '\0'))
                                      << QList<FakePrompts::Message>{BadDumpSize} << "" << QStringList{};
        QTest::newRow("31 bytes") << helloRom() << std::optional(bytesOf(QStringLiteral("0F ").repeated(31)))
                                  << QList<FakePrompts::Message>{BadDumpSize} << "" << QStringList{};
        QTest::newRow("33 bytes") << helloRom() << std::optional(bytesOf(QStringLiteral("0F ").repeated(33)))
                                  << QList<FakePrompts::Message>{BadDumpSize} << "" << QStringList{};
        QTest::newRow("empty") << helloRom() << std::optional(QByteArray()) << QList<FakePrompts::Message>{BadDumpSize}
                               << "" << QStringList{};
        // A cancelled dialog gives no message, unlike an empty file, which is a dump of the wrong
        // size.
        QTest::newRow("cancelled") << helloRom() << std::optional<QByteArray>() << none << "" << QStringList{};
    }
    void paletteDump()
    {
        QFETCH(QByteArray, rom);
        QFETCH(std::optional<QByteArray>, dump);
        QFETCH(QList<FakePrompts::Message>, messages);
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        Fixture f;
        f.openBytes(rom);
        const QStringList before = f.snap();
        FindAllWindow& all = f.searchDump(dump);
        // The dialog must have been asked for exactly once, with this title and filter, even where
        // it was cancelled or the file refused.
        QCOMPARE(f.prompts.fileDialogs,
                 QStringList{QStringLiteral("Palette Dump|Palette dumps (*.pal *.bin *.dmp);;All files (*)|")});
        QCOMPARE(f.prompts.messages, messages);
        QCOMPARE(all.countLabel()->text(), count);
        QCOMPARE(shownRows(*all.hitView()), rows);
        QCOMPARE(f.snap(), before);
        if (rows.isEmpty())
            return;
        QCOMPARE(all.focusWidget(), all.hitView());
        QCOMPARE(all.hitView()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Palette"));
        QCOMPARE(all.hitView()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Block"));
        // The palette and block columns are copied too; a pattern search shows three columns again.
        QVERIFY(f.activateFindAll());
        all.hitView()->setFocus();
        all.hitView()->selectAll();
        pressKeys(nullptr, QStringLiteral("Ctrl+C"));
        // The expected text is built from the shown rows, with tabs for the separators and a line
        // end after the last row too.
        QCOMPARE(QApplication::clipboard()->text(),
                 rows.join(QLatin1Char('\n')).replace(QStringLiteral(" | "), QStringLiteral("\t")) + QLatin1Char('\n'));
        pressKeys(nullptr, QStringLiteral("Return"));
        // Selecting all rows leaves the current one as it was, so Enter still goes to the first.
        f.verifyHitShown(all.hits().offsetAt(0), "Enter on a dump's hit");
        f.searchAll(QStringLiteral("0F"));
        // The palette and block columns belong to a dump's hits and must go when a pattern's hits
        // replace them.
        QCOMPARE(all.hitView()->model()->columnCount(), 3);
    }

    void paletteDumpUnreadable()
    {
        Fixture f;
        f.openBytes(helloRom());
        FindAllWindow& all = f.findAll();
        // A folder can be chosen but not read as a file, which brings about the read error without
        // relying on file permissions.
        f.prompts.files.append(f.dir.path());  // a folder
        QTest::mouseClick(all.paletteDumpButton(), Qt::LeftButton);
        QCOMPARE(f.prompts.messages.size(), 1);
        // Only the start is compared; what follows is the reason for the failure, which can differ
        // between systems.
        QVERIFY2(f.prompts.messages[0].text.startsWith(QStringLiteral("The palette dump could not be read: ")),
                 qPrintable(f.prompts.messages[0].text));
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
        QCOMPARE(all.hitView()->model()->rowCount(), 0);
    }

    // Paste Palette: the clipboard's text searched as a dump; anything that is
    // no palette leaves the list as it was.
    void pastePalette_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QList<FakePrompts::Message>>("messages");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        const QList<FakePrompts::Message> none;
        const QList<FakePrompts::Message> refused{NoPastedPalette};
        // The rows of the search for "0F 14 3B" that the test makes first. A refused paste must
        // leave just these, with their "2 hits".
        const QStringList before{"0x00000BC3 | $8BB3 | 0F 14 3B", "0x00000BD3 | $8BC3 | 0F 14 3B"};
        // Only the sixteen values after .byte count. The label, the $ signs and the comment must
        // add no bytes, or the size would no longer be 16.
        QTest::newRow("assembler lines")
            << "hello_palette:\n  .byte $0F,$14,$3B,$3D ; text\n  .byte $0F,$2D,$22,$04\n"
               "  .byte $0F,$08,$35,$01\n  .byte $0F,$2B,$3D,$1A\n"
            << none << "2 hits in 2 blocks"
            << QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B 3D | BG 0 | 1 of 4",
                           "0x00000BD3 | $8BC3 | 0F 14 3B 3D | BG 0 | 1 of 4"};
        // The two lines are equal, so palette 0 and palette 4 are the same and the hit is named
        // both BG 0 and SPR 0. The line break must not end the reading, or it would be "of 4".
        QTest::newRow("32 bytes as an emulator shows them")
            << "0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 1A\r\n0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 1A"
            << none << "2 hits in 2 blocks"
            << QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B 3D | BG 0, SPR 0 | 1 of 8",
                           "0x00000BD3 | $8BC3 | 0F 14 3B 3D | BG 0, SPR 0 | 1 of 8"};
        QTest::newRow("15 bytes") << "0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D" << refused << "2 hits" << before;
        QTest::newRow("33 bytes") << QStringLiteral("0F ").repeated(33) << refused << "2 hits" << before;
        QTest::newRow("junk") << "Hello, world" << refused << "2 hits" << before;
        QTest::newRow("empty") << "" << refused << "2 hits" << before;
    }
    void pastePalette()
    {
        QFETCH(QString, clipboard);
        QFETCH(QList<FakePrompts::Message>, messages);
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        Fixture f;
        f.openBytes(helloRom());
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14 3B"));
        // Set after the first search and before the click, since the button reads the clipboard
        // when pressed.
        QApplication::clipboard()->setText(clipboard);
        const QStringList before = f.snap();
        QTest::mouseClick(all.pastePaletteButton(), Qt::LeftButton);
        QCOMPARE(f.prompts.messages, messages);
        // Pasting must not ask for a file, whether the text is accepted or refused.
        QCOMPARE(f.prompts.fileDialogs, QStringList{});
        QCOMPARE(all.countLabel()->text(), count);
        QCOMPARE(shownRows(*all.hitView()), rows);
        QCOMPARE(f.snap(), before);
    }

    // An MMC3 game's PRG full of blank palettes: its real table, at 0x1E8CD,
    // is listed first, whole, past more than 100,000 rows of blanks.
    void mmc3TableFirst()
    {
        // Five of the eight palettes are the blank 0F 00 00 00, so a blank alone says little. What
        // marks the real table is that all eight stand together.
        const QString table = QStringLiteral("0F 00 10 30 0F 00 00 00 0F 00 00 00 0F 06 16 26 "
                                             "0F 16 27 18 0F 00 00 00 0F 00 00 00 0F 00 00 00");
        // The length 7 is given because the literal holds a zero byte, at which the text would
        // otherwise end. The high half of the last byte, 0x40, makes this mapper 4; nine zeros
        // complete the 16-byte header.
        QByteArray rom = QByteArray("NES\x1A\x08\x00\x40", 7) + QByteArray(9, '\0');
        rom += QByteArray(8 * 16384, '\0');
        // Places 2,149 blanks, 61 bytes apart. The zero fill between them also matches three of a
        // blank's four bytes, and that is what takes the hits past 100,000.
        for (int at = 16; at + 4 <= rom.size(); at += 61)
            rom.replace(at, 4, bytesOf(QStringLiteral("0F 00 00 00")));
        // Written after the blanks, so that none of them can overwrite part of the table.
        rom.replace(0x1E8CD, 32, bytesOf(table));
        Fixture f;
        f.openBytes(rom);
        QCOMPARE(f.document.header().mapper, 4);
        FindAllWindow& all = f.searchDump(bytesOf(table));
        QVERIFY(f.prompts.messages.isEmpty());
        const QString count = all.countLabel()->text();
        // Only the start and the end of the text are compared, which leaves the number of blocks
        // between them open.
        QVERIFY2(count.startsWith(QStringLiteral("More than 100,000 hits in ")) &&
                     count.endsWith(QStringLiteral(" blocks; the first 100,000 are listed")),
                 qPrintable(count));
        const QStringList rows = shownRows(*all.hitView());
        QCOMPARE(rows.size(), 100000);
        // The table is near the end of PRG, so a list cut off at 100,000 hits before ranking could
        // miss it. The ranking must take in all hits first and cut afterwards.
        QCOMPARE(rows.mid(0, 8),
                 (QStringList{"0x0001E8CD | $E8BD (bank 0F, fixed) | 0F 00 10 30 | BG 0 | 8 of 8",
                              "0x0001E8D1 | $E8C1 (bank 0F, fixed) | 0F 00 00 00 | BG 1, BG 2, SPR 1, SPR 2, SPR 3 | 8 of 8",
                              "0x0001E8D5 | $E8C5 (bank 0F, fixed) | 0F 00 00 00 | BG 1, BG 2, SPR 1, SPR 2, SPR 3 | 8 of 8",
                              "0x0001E8D9 | $E8C9 (bank 0F, fixed) | 0F 06 16 26 | BG 3 | 8 of 8",
                              "0x0001E8DD | $E8CD (bank 0F, fixed) | 0F 16 27 18 | SPR 0 | 8 of 8",
                              "0x0001E8E1 | $E8D1 (bank 0F, fixed) | 0F 00 00 00 | BG 1, BG 2, SPR 1, SPR 2, SPR 3 | 8 of 8",
                              "0x0001E8E5 | $E8D5 (bank 0F, fixed) | 0F 00 00 00 | BG 1, BG 2, SPR 1, SPR 2, SPR 3 | 8 of 8",
                              "0x0001E8E9 | $E8D9 (bank 0F, fixed) | 0F 00 00 00 | BG 1, BG 2, SPR 1, SPR 2, SPR 3 | 8 of 8"}));
        // The ninth row belongs to another block, and no other block may be as complete as the
        // table.
        QVERIFY2(!rows[8].endsWith(QStringLiteral("8 of 8")), qPrintable(rows[8]));
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        f.verifyHitShown(0x1E8CD, "the table");
    }

    // cc65's hello sample, built here: its text palette, pasted as an
    // emulator shows it, is the block at 0xBC3, listed first.
    void cc65HelloPaste()
    {
        // Building the sample needs cc65 on the machine. Without it the test is skipped and does
        // not count as failed.
        if (!nesroms::helloBuildable())
            QSKIP("cc65 and its samples are not installed");
        Fixture f;
        const QByteArray hello = nesroms::buildHello(f.dir);
        // An empty result means that the build failed, which is an error here because the tools
        // were found.
        QVERIFY(!hello.isEmpty());
        f.openBytes(hello);

        FindAllWindow& all = f.findAll();
        QApplication::clipboard()->setText(QStringLiteral("0F 14 3B 3D 0F 2D 22 04 0F 08 35 01 0F 2B 3D 1A"));
        QTest::mouseClick(all.pastePaletteButton(), Qt::LeftButton);
        QVERIFY(f.prompts.messages.isEmpty());
        const QStringList rows = shownRows(*all.hitView());
        // Checked before the first four rows are compared; more rows may follow them.
        QVERIFY(rows.size() >= 4);
        // The palettes start at 0xBC3, 0xBC7, 0xBCB and 0xBCF. The last three match only from
        // their second byte, hence 0xBC8, 0xBCC and 0xBD0, but still count towards the block,
        // which makes it 4 of 4.
        QCOMPARE(rows.mid(0, 4), (QStringList{"0x00000BC3 | $8BB3 | 0F 14 3B 3D | BG 0 | 4 of 4",
                                              "0x00000BC8 | $8BB8 | 2D 22 04 | BG 1 (last 3) | 4 of 4",
                                              "0x00000BCC | $8BBC | 08 35 01 | BG 2 (last 3) | 4 of 4",
                                              "0x00000BD0 | $8BC0 | 2B 3D 1A | BG 3 (last 3) | 4 of 4"}));
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        f.verifyHitShown(0xBC3, "the first block");
    }

    // On the hello image: Find All lists both palettes, Enter shows the first,
    // and Find Next goes on from it to the second.
    void helloFindAllThenNext()
    {
        Fixture f;
        f.openBytes(helloRom());
        FindAllWindow& all = f.searchAll(QStringLiteral("0F 14 3B 3D"));
        QCOMPARE(all.countLabel()->text(), QStringLiteral("2 hits"));
        // Enter moves the selection to 0xBC3. Find Next starts from there with the pattern typed
        // in the Find All window, so the two windows share the last search.
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        f.verifyHitShown(0xBC3, "the first hit");
        f.w().action("findNext")->trigger();
        f.verifyHitShown(0xBD3, "Find Next");
        QVERIFY(f.prompts.messages.isEmpty());
    }
};

// Widgets, focus and the clipboard need a full QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(TestFindCommands)
#include "tst_findcommands.moc"
