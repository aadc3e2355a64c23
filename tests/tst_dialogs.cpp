/*
 * Drives the colour picker and the find dialog as a user would, then checks the byte buffer, the
 * grid, the status row, the prompts and the saved file. A modal runner handed to the edit commands
 * takes the place of a blocking dialog loop, so a test's callback acts while the dialog is open
 * and control returns when the callback ends. Most tests go through a full main window; the last
 * two use the edit commands and grid alone and compare a log of selections and page builds. Values
 * are mostly collected inside the callback and compared after it.
 */
#include "colorcell.h"
#include "colorpickerdialog.h"
#include "fakeprompts.h"
#include "finddialog.h"
#include "hextext.h"
#include "mainwindow.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// Screen colour of colour number n in the test palette: distinct for every n,
// and never black or white, so a test sees which entry painted what.
std::uint32_t colour(int n)
{
    // For n from 0 to 63 red runs from 10 to 199, green from 200 down to 74 and blue from 5 to 68.
    // Each stays within one byte, so the shifted parts below do not overlap. Above n = 100 green
    // would turn negative and spill into the other bytes.
    const auto red = static_cast<std::uint32_t>(10 + 3 * n);
    const auto green = static_cast<std::uint32_t>(200 - 2 * n);
    const auto blue = static_cast<std::uint32_t>(5 + n);
    // Red sits in the lowest byte: colour(0) is 10 | 200 << 8 | 5 << 16.
    return red | green << 8 | blue << 16;
}


// Reads the colour from the widget's palette rather than from drawn pixels, so the widget need not
// have been painted yet.
std::uint32_t textColour(const QWidget& widget)
{
    return fromQColor(widget.palette().color(QPalette::WindowText));
}

// A main window over a temporary program folder whose nes.pal holds colour(n).
// The modal runner shows the dialog, lets the test act as the user, and notes
// whether the dialog hid itself; showing it makes the default and cancel keys work.
class Fixture : public WindowFixture {
public:
    // The palette file has to exist before the window is made, so its bytes go to the base class,
    // and the runner is installed before a test can open a dialog.
    Fixture() : WindowFixture(paletteFileBytes(colour))
    {
        window->editCommands().setModalRunner([this](QDialog& d) {
            // Counted at each opening, so a test can tell a dialog that stayed shut (0) from one
            // that opened and was left at once.
            ++runs;
            d.show();
            // Without an act the dialog is shown and hidden again with no input.
            if (act)
                act(d);
            // Has to be read before the hide() below, which would make every dialog look closed.
            // It stays false when the dialog refused OK or Enter.
            closed = !d.isVisible();
            // Puts away a dialog that refused to close, so the next opening starts from a hidden
            // one.
            d.hide();
        });
    }

    // Keeps the path of the file that was opened, so that a test can read it back from disk after
    // a save.
    void open(const QByteArray& bytes) { romPath = openBytes(bytes); }

    void allowXEditing() { window->action("disableXEditing")->trigger(); }

    // Opens the picker by a double-click and runs the user's part inside the runner. The cell
    // counts from the top of the page shown, not from the start of the file: with the page at 5,
    // cell 10 is offset 15. If the picker does not open, the callback is not run and the caller's
    // variables keep their starting values.
    void pick(int cell, const std::function<void(ColorPickerDialog&)>& user)
    {
        // The picker is looked up when the runner is called, not before the double-click, because
        // colorPicker() is null until the first opening.
        act = [this, user](QDialog&) { user(*window->editCommands().colorPicker()); };
        doubleClick(cell);
        // The callbacks capture a test's local variables by reference, so none may stay behind for
        // a later opening to run.
        act = nullptr;
    }

    // Does for the find dialog what pick() does for the picker, but opens it through the menu
    // action. The entries and the start option of an earlier call are still in the dialog, since
    // one dialog object serves all openings.
    void find(const std::function<void(FindDialog&)>& user)
    {
        act = [this, user](QDialog&) { user(*window->editCommands().findDialog()); };
        window->action("find")->trigger();
        act = nullptr;
    }


    QString romPath;
    // What the user does in the next dialog. Tests that open a dialog by a key set it directly,
    // since pick() would double-click.
    std::function<void(QDialog&)> act;
    int runs = 0;
    // Tells about the last run; an earlier run's value is overwritten.
    bool closed = false;
};

// The edit commands over a page grid of their own, without a main window:
// every page built for the screen and every selection made is written down,
// in order. The grid builds a page when it is looked at (shown(): what a paint
// would do), so a command's selection comes before its page.
class CommandsFixture {
public:
    // The grid and the commands ask for the options through a function at each use, so a test can
    // change the options member after construction and have it count.
    explicit CommandsFixture(const QByteArray& bytes)
        : grid(session, [this] { return options; }),
          commands(session, grid, fake, [this] { return options; }, nullptr)
    {
        // The colours are set directly in the session here, as there is no program folder to load
        // a palette file from. They are the same 64 colours the window fixture uses.
        ColorTable table{};
        for (int n = 0; n < 64; ++n)
            table[static_cast<std::size_t>(n)] = colour(n);
        session.palette().setColors(table);
        const QString path = dir.filePath(QStringLiteral("rom.nes"));
        writeFile(path, bytes);
        // A constructor cannot end the test by itself, so the outcome is kept and each test checks
        // it first.
        opened = session.open(path).ok();
        grid.setEnabled(true);
        // Connected after the file is opened, so what the opening itself signals does not reach
        // the log.
        QObject::connect(&grid, &PageGrid::pageShown, &grid, [this](std::int32_t start) {
            // The scroll bar is read at the moment the page is built, so the entry shows whether
            // it had already moved: a page at 500 is logged with scroll 3, as 500 / 160 is 3.
            log << QStringLiteral("render %1 at scroll %2").arg(start).arg(grid.pageScrollBar()->value());
        });
        QObject::connect(&grid, &PageGrid::selectionChanged, &grid,
                         [this](std::int32_t offset) { log << QStringLiteral("select %1").arg(offset); });
    }

    // The log once the grid has built what it would paint now.
    const QStringList& shown()
    {
        (void)grid.pageView();
        // This is the live list, not a copy. The pageView() call above makes the grid build a page
        // that is due, so its render entry is in the list by now; reading log directly could miss
        // it.
        return log;
    }

    // The order of these members matters. They are built from top to bottom, and the grid and the
    // commands are given the session, the prompts and the options, which must exist first. They
    // are destroyed in reverse, so the session is gone before the folder is removed.
    QTemporaryDir dir;
    DocumentSession session;
    // Short names for parts the session owns; they refer to its objects and hold nothing
    // themselves.
    RomDocument& document = session.document();
    Selection& selection = session.selection();
    FakePrompts fake;
    GridOptions options;
    PageGrid grid;
    EditCommands commands;
    QStringList log;
    bool opened = false;
};

// What Qt delivers when a quick second press lands on another label than the
// first: a double-click event there, with no press of its own before it.
void quickSecondPress(QWidget* widget, QPointF at = QPointF(4, 4))
{
    // A mouse event carries the position on the screen as well as in the widget, so the two are
    // kept in agreement.
    const QPointF global = widget->mapToGlobal(at);
    // The last but one argument is the set of buttons held down after the event: the left one for
    // the press, none for the release below. sendEvent() delivers at once, so the effects are
    // there when this function returns.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// Fills the four boxes key by key, so that the boxes' own handling of typed text takes part, which
// setText() would pass by. A list with fewer than four entries leaves the remaining boxes empty,
// as value() gives an empty string past the end.
void type(FindDialog& f, const QStringList& entries)
{
    for (int k = 0; k < 4; ++k) {
        // The dialog keeps its entries between openings, and the new text would otherwise be added
        // to the old.
        f.byteEdit(k)->clear();
        QTest::keyClicks(f.byteEdit(k), entries.value(k));
    }
}

// Gives the four texts in box order, as shown, which is after the change to upper case.
QStringList entriesOf(const FindDialog& f)
{
    QStringList texts;
    for (int k = 0; k < 4; ++k)
        texts << f.byteEdit(k)->text();
    return texts;
}

// The picker's swatch the marker frames, as "n black" / "n white".
QString Marked(ColorPickerDialog& p)
{
    // The index in this list is the colour number, so the answer names swatches in decimal: a
    // frame around swatch 0F reads as 15, around 30 as 48.
    std::vector<QWidget*> swatches;
    for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
        swatches.push_back(p.swatch(n));
    return framedTiles(p, swatches);
}

// How the user leaves a dialog.
void leave(QDialog& d, QPushButton* ok, QPushButton* cancel, const QString& how)
{
    // The buttons are clicked, while Enter and Escape go to the dialog itself, so the keys test
    // its default and cancel handling and not a button that happens to have the focus. An unknown
    // word fails the test, but QFAIL leaves this function alone, and the caller runs on.
    if (how == QLatin1String("ok"))
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(&d, Qt::Key_Return);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&d, Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        d.close();
    else
        QFAIL(qPrintable(QStringLiteral("unknown way out: ") + how));
}

// 30 30 30 30 at 0, 0F from 4, one FF at 8: cells showing 30, 0F and "X".
const QString PickerRom = QStringLiteral("30*4 0F*4 FF 0F*600");

// Shared by the two tests that expect a miss, one through the window and one through the commands.
const QString MissText = QStringLiteral("String not found.");

}  // namespace

// Qt Test runs each private slot as a test, and a slot with a partner named _data once for every
// row that partner adds. Each run builds its own fixture, so no file, selection or dialog is
// carried from one row to the next.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // The cells are those of PickerRom: 0 holds 30, 4 holds 0F and 8 holds FF, which shows as X.
    void pickerOpening_data()
    {
        QTest::addColumn<bool>("allowX");
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("caption");
        // A value streamed into a row must have the exact type of its column, which is why the
        // zeros below are written 0u.
        QTest::addColumn<uint>("fore");
        QTest::addColumn<uint>("back");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("30: black on its colour") << false << 0 << true << "30" << Black << colour(0x30) << true;
        QTest::newRow("0F: white on its colour") << false << 4 << true << "0F" << White << colour(0x0F) << true;
        // When the picker must stay shut the test returns early, so the remaining columns of this
        // row are fillers that are not compared.
        QTest::newRow("X while X editing is disabled") << false << 8 << false << "" << 0u << 0u << false;
        // OK is disabled because an X cell brings no colour number with it and none has been
        // chosen yet.
        QTest::newRow("X while X editing is allowed") << true << 8 << true << "X" << White << Black << false;
    }
    void pickerOpening()
    {
        QFETCH(bool, allowX);
        QFETCH(int, cell);
        QFETCH(bool, opens);
        QFETCH(QString, caption);
        QFETCH(uint, fore);
        QFETCH(uint, back);
        QFETCH(bool, okEnabled);
        Fixture f;
        f.open(bytesOf(PickerRom));
        if (allowX)
            f.allowXEditing();
        // These are filled in while the picker is open and compared afterwards. A failed QCOMPARE
        // inside the callback would leave just the callback, and the test would run on.
        QString shown;
        std::uint32_t shownFore = 0, shownBack = 0;
        bool shownOk = false;
        f.pick(cell, [&](ColorPickerDialog& p) {
            shown = p.previewValue()->text();
            shownFore = textColour(*p.previewValue());
            shownBack = backColorOf(*p.preview());
            shownOk = p.okButton()->isEnabled();
            QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(f.runs, opens ? 1 : 0);
        if (!opens) {
            // The picker is made on its first opening, so a null pointer shows that the
            // double-click did not even create it.
            QCOMPARE(f.w().editCommands().colorPicker(), nullptr);
            return;
        }
        QCOMPARE(shown, caption);
        QCOMPARE(shownFore, fore);
        QCOMPARE(shownBack, back);
        QCOMPARE(shownOk, okEnabled);
    }

    // Enter and F2 on the grid open the picker on the selected cell by the rules
    // of a double-click, and only while that cell is on the page shown.
    void pickerFromGridKeys_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<bool>("allowX");
        QTest::addColumn<int>("cell");         // clicked first
        QTest::addColumn<QString>("gotoText"); // then a go-to, if any, or "scroll N"
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("stored");       // offset OK stores 21 at; -1: the picker stays shut
        QTest::addColumn<QString>("caption");  // the picker's value when it opened
        const int none = int(Qt::NoModifier);
        // Each of the first sixteen bytes is its offset plus one, so the caption tells which byte
        // the picker was opened on: 04 can come from offset 3 alone.
        const QString ramp = QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 00*200");
        QTest::newRow("Enter on a colour cell") << PickerRom << false << 4 << "" << int(Qt::Key_Return) << none << 4 << "0F";
        // The keypad's Enter is another key code than Return and carries its own modifier, so it
        // needs a row of its own.
        QTest::newRow("keypad Enter") << PickerRom << false << 0 << "" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << "30";
        QTest::newRow("F2") << PickerRom << false << 4 << "" << int(Qt::Key_F2) << none << 4 << "0F";
        QTest::newRow("Enter on X, X editing disabled") << PickerRom << false << 8 << "" << int(Qt::Key_Return) << none << -1 << "";
        QTest::newRow("F2 on X, X editing allowed") << PickerRom << true << 8 << "" << int(Qt::Key_F2) << none << 8 << "X";
        // C8 is offset 200. Both it and the clicked byte 4 hold 0F, so here the changed offset,
        // not the caption, proves which one was edited.
        QTest::newRow("after a go-to: the byte gone to") << PickerRom << false << 4 << "C8" << int(Qt::Key_Return) << none << 200 << "0F";
        // Offset 3 is already on the page when cell 6 is selected. The caption 04 shows that the
        // key follows the new selection and not the cell clicked before, which holds 07.
        QTest::newRow("after a go-to within the view") << ramp << false << 6 << "3" << int(Qt::Key_Return) << none << 3 << "04";
        QTest::newRow("after a go-to onto X, X editing disabled") << PickerRom << false << 4 << "8" << int(Qt::Key_Return) << none << -1 << "";
        // Scroll position 1 shows offsets 160 to 319. The selection stays at 4, which is not among
        // them, so the key must not open a picker for a byte the user cannot see.
        QTest::newRow("paged away from the selection") << PickerRom << false << 4 << "scroll 1" << int(Qt::Key_Return) << none << -1 << "";
    }
    void pickerFromGridKeys()
    {
        QFETCH(QString, rom);
        QFETCH(bool, allowX);
        QFETCH(int, cell);
        QFETCH(QString, gotoText);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, stored);
        QFETCH(QString, caption);
        Fixture f;
        const QByteArray bytes = bytesOf(rom);
        f.open(bytes);
        if (allowX)
            f.allowXEditing();
        f.click(cell);
        // The number follows the seven characters of the prefix; any other text that is not empty
        // is typed as a hexadecimal go-to.
        if (gotoText.startsWith(QLatin1String("scroll ")))
            f.w().grid()->pageScrollBar()->setValue(gotoText.mid(7).toInt());
        else if (!gotoText.isEmpty())
            f.gotoOffset(gotoText);
        QString shown;
        // Chooses 21 and confirms, so an opening leaves a mark in the buffer at the offset the
        // picker worked on.
        f.act = [&](QDialog&) {
            ColorPickerDialog& p = *f.w().editCommands().colorPicker();
            shown = p.previewValue()->text();
            QTest::mouseClick(p.swatch(0x21), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        };
        QTest::keyClick(f.w().grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.runs, stored < 0 ? 0 : 1);
        // If the picker stayed shut, shown is still a null string, which compares equal to the
        // empty caption.
        QCOMPARE(shown, caption);
        // With stored at -1 nothing is changed here, so the comparison then demands an untouched
        // buffer.
        QByteArray expected = bytes;
        if (stored >= 0)
            expected[stored] = 0x21;
        QCOMPARE(f.buffer(), expected);
    }

    // A double-click counts only on the cell the click before it selected:
    // otherwise the picker would write to the other cell's offset.
    void quickSecondPressOnNeighbourCell()
    {
        Fixture f;
        f.open(bytesOf(PickerRom));
        const QByteArray before = f.buffer();
        // X editing is disabled in a new fixture, so this cell would not open a picker either; the
        // click just makes it the selected one.
        f.click(8);  // "X": not editable
        quickSecondPress(f.w().grid(), cellPoint(9));  // 0F
        QCOMPARE(f.runs, 0);
        // The second press still works as a plain click: it moves the selection to cell 9 and
        // shows that byte's value, though no picker opens.
        QCOMPARE(f.w().offsetLabel()->text(), selectionText(9));
        QCOMPARE(f.w().valueLabel()->text(), QStringLiteral("0x0F"));
        QCOMPARE(f.buffer(), before);
    }

    // On the swatches, unlike on the grid, a double-click event on a neighbour has to count as a
    // choice. Otherwise someone who quickly clicks 21 and then 22 would store 21.
    void quickSecondPressOnNeighbourSwatch()
    {
        Fixture f;
        f.open(bytesOf(PickerRom));
        QString shown;
        f.pick(4, [&](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(0x21), Qt::LeftButton);
            // The default point (4, 4) lies inside a swatch, which is 16 pixels wide and high.
            quickSecondPress(p.swatch(0x22));
            shown = p.previewValue()->text();
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        QCOMPARE(shown, QStringLiteral("22"));
        QCOMPARE(f.buffer()[4], '\x22');
    }

    // The picker from the keyboard. Cells of PickerRom: 0 shows 30, 4 shows 0F,
    // 8 "X". Keys go to the widget holding the focus; "swatchNN" clicks swatch NN.
    // In the test palette swatches 00-2A are framed black, 2B-3F white.
    void pickerKeys_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("focus");  // preview, swatch, ok
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("stored");     // what Enter then stores; -1: nothing
        // The marker column is decimal and the stored column hexadecimal: 15 and 0x0F are the same
        // swatch.
        QTest::newRow("opens marked on its value") << 4 << "preview" << "" << "15 black" << 0x0F;
        // 0F is the last swatch of the top row and 10 the first of the next, so Right runs on
        // across the end of a row.
        QTest::newRow("Right") << 4 << "preview" << "Right" << "16 black" << 0x10;
        QTest::newRow("Left") << 4 << "preview" << "Left" << "14 black" << 0x0E;
        // A row has 16 swatches, so Down adds 16 and Up takes 16 away: 15 becomes 31, and 48
        // becomes 32 two rows below here.
        QTest::newRow("Down") << 4 << "preview" << "Down" << "31 black" << 0x1F;
        QTest::newRow("Up from the top row does nothing") << 4 << "preview" << "Up" << "15 black" << 0x0F;
        QTest::newRow("Down from the bottom row does nothing") << 0 << "preview" << "Down" << "48 white" << 0x30;
        QTest::newRow("Up from the bottom row") << 0 << "preview" << "Up" << "32 black" << 0x20;
        // Fifteen steps lead from 48 to 63, the last colour number. A further Right must neither
        // wrap round to 00 nor leave the range.
        QTest::newRow("Right stops at 3F")
            << 0 << "preview" << "Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right"
            << "63 white" << 0x3F;
        // The two zeros choose 00 first, which is the quickest way to the lower end; Left then has
        // nowhere to go.
        QTest::newRow("Left stops at 00") << 4 << "preview" << "0 0 Left" << "0 black" << 0x00;
        QTest::newRow("two hex digits") << 4 << "preview" << "2 A" << "42 black" << 0x2A;
        QTest::newRow("an upper-case digit") << 4 << "preview" << "3 Shift+D" << "61 white" << 0x3D;
        QTest::newRow("keypad digits") << 4 << "preview" << "Num+2 Num+1" << "33 black" << 0x21;
        // 40 is 64, one past the last swatch, so the pair is dropped and the marker and the choice
        // stay on 0F.
        QTest::newRow("40 is no colour number") << 4 << "preview" << "4 0" << "15 black" << 0x0F;
        // Both digits of the refused pair must go. Were the 0 kept waiting, the next keys would
        // make 01 and leave the 5 over, instead of 15, which is 21 in decimal.
        QTest::newRow("after a refused pair, a fresh one") << 4 << "preview" << "4 0 1 5" << "21 black" << 0x15;
        QTest::newRow("one digit alone chooses nothing") << 4 << "preview" << "2" << "15 black" << 0x0F;
        // G and Space neither complete the number nor drop the waiting 2, so the A still makes 2A,
        // which is 42.
        QTest::newRow("other characters are ignored") << 4 << "preview" << "2 G Space A" << "42 black" << 0x2A;
        // Right moves to 16 and forgets the 2, so 1 and 5 make a new pair. With the 2 still
        // waiting, 2 and 1 would have chosen 33.
        QTest::newRow("an arrow drops a waiting digit") << 4 << "preview" << "2 Right 1 5" << "21 black" << 0x15;
        QTest::newRow("arrows from a clicked swatch") << 4 << "preview" << "swatch2C Right" << "45 white" << 0x2D;
        // On an X cell the marker needs a place to start from, but standing on 00 is no choice:
        // Enter stores nothing and the dialog stays open.
        QTest::newRow("X: marked on 00, nothing chosen") << 8 << "preview" << "" << "0 black" << -1;
        // The arrow cannot move the marker, so it chooses nothing either, and Enter is still
        // refused.
        QTest::newRow("X: Left at 00 chooses nothing") << 8 << "preview" << "Left" << "0 black" << -1;
        QTest::newRow("X: Right chooses 01") << 8 << "preview" << "Right" << "1 black" << 0x01;
        QTest::newRow("X: two digits") << 8 << "preview" << "3 0" << "48 white" << 0x30;
        QTest::newRow("focus on OK: the arrow still moves the marker") << 4 << "ok" << "Right" << "16 black" << 0x10;
        // Down leads to 1F, then the pair 11 replaces it, since the last choice counts whichever
        // way it was made.
        QTest::newRow("focus on a swatch") << 4 << "swatch" << "Down 1 1" << "17 black" << 0x11;
        QTest::newRow("focus on OK: C is a digit, not Cancel") << 4 << "ok" << "2 C" << "44 white" << 0x2C;
    }
    void pickerKeys()
    {
        QFETCH(int, cell);
        QFETCH(QString, focus);
        QFETCH(QString, keys);
        QFETCH(QString, marked);
        QFETCH(int, stored);
        Fixture f;
        const QByteArray rom = bytesOf(PickerRom);
        f.open(rom);
        f.allowXEditing();
        QString shownMark;
        QWidget* focused = nullptr;
        f.pick(cell, [&](ColorPickerDialog& p) {
            // The casts give the three branches one common type, without which the conditional
            // expression would not compile. Swatch 3 stands for any swatch that can hold the
            // focus.
            focused = focus == QLatin1String("ok")       ? static_cast<QWidget*>(p.okButton())
                      : focus == QLatin1String("swatch") ? static_cast<QWidget*>(p.swatch(3))
                                                         : static_cast<QWidget*>(p.preview());
            focused->setFocus();
            // An empty key list must give no keys at all; without SkipEmptyParts it would give one
            // empty entry.
            for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // What follows the six letters is the swatch number in hexadecimal, so swatch2C is
                // number 44.
                if (key.startsWith(QLatin1String("swatch")))
                    QTest::mouseClick(p.swatch(int(key.mid(6).toUInt(nullptr, 16))), Qt::LeftButton);
                else
                    pressKeys(focused, key);
            }
            QCOMPARE(p.focusWidget(), focused);  // the arrows moved no focus
            // Read before Return is pressed, while the dialog is still open.
            shownMark = Marked(p);
            QTest::keyClick(focused, Qt::Key_Return);
        });
        QCOMPARE(shownMark, marked);
        // Enter closes the dialog when there is a value to store and leaves it open when there is
        // none, so one column answers both questions.
        QCOMPARE(f.closed, stored >= 0);
        QByteArray expected = rom;
        if (stored >= 0)
            expected[cell] = char(stored);
        QCOMPARE(f.buffer(), expected);
    }

    // Choices made by keys are as provisional as clicked ones: after Right and the pair 21, Escape
    // leaves the byte at 0F.
    void pickerKeysThenEscape()
    {
        Fixture f;
        const QByteArray rom = bytesOf(PickerRom);
        f.open(rom);
        f.pick(4, [&](ColorPickerDialog& p) {
            QTest::keyClick(p.preview(), Qt::Key_Right);
            QTest::keyClicks(p.preview(), QStringLiteral("21"));
            QTest::keyClick(p.preview(), Qt::Key_Escape);
        });
        QVERIFY(f.closed);
        QCOMPARE(f.buffer(), rom);
    }

    // Tab visits the controls in their set order; the markers take no focus.
    void tabOrders()
    {
        Fixture f;
        f.open(bytesOf(PickerRom));
        // Lists rather than plain strings, so that a dialog that did not open, or opened twice,
        // also fails the comparison.
        QStringList picker, find;
        // Walks the focus chain from the dialog once round until it is back, and writes down where
        // each control that Tab can reach stands in the given list. A control that is not in the
        // list shows as -1, so an unexpected Tab stop fails the test as well as a wrong order.
        const auto chain = [](QDialog& d, const QList<QWidget*>& named) {
            QStringList out;
            QWidget* w = &d;
            do {
                w = w->nextInFocusChain();
                // Visibility is asked relative to the dialog, so the answer concerns the control's
                // own state and not whether the dialog is on the screen.
                if (w != &d && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&d))
                    out << QString::number(named.indexOf(w));
            } while (w != &d);
            return out.join(QLatin1Char(' '));
        };
        f.pick(4, [&](ColorPickerDialog& p) {
            QList<QWidget*> named{p.preview()};
            // Just the top row, 00 to 0F, is listed. The swatches of the lower rows take no Tab
            // stop, as each would show up as -1.
            for (int n = 0; n < 16; ++n)
                named << p.swatch(n);
            named << p.okButton() << p.cancelButton();
            picker << chain(p, named);
            QTest::keyClick(&p, Qt::Key_Escape);
        });
        f.find([&](FindDialog& d) {
            const QList<QWidget*> named{d.byteEdit(0), d.byteEdit(1), d.byteEdit(2), d.byteEdit(3),
                                        d.findButton(),   d.cancelButton(),  d.startButton(0),  d.startButton(1)};
            find << chain(d, named);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        // 0 is the preview, 1 to 16 are the swatches 00 to 0F, 17 is OK and 18 is Cancel.
        QCOMPARE(picker, QStringList{QStringLiteral("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18")});
        QCOMPARE(find, QStringList{QStringLiteral("0 1 2 3 4 5 6 7")});
    }

    void pickerWindow()
    {
        Fixture f;
        f.open(bytesOf(PickerRom));
        f.pick(4, [](ColorPickerDialog& p) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); });
        // The picker outlives its closing and is hidden, not deleted, so its window can be
        // measured afterwards.
        const ColorPickerDialog& p = *f.w().editCommands().colorPicker();
        QCOMPARE(p.windowTitle(), QStringLiteral("Palette Editor"));
        QCOMPARE(p.size(), QSize(347, 107));
        // The preview must not be a ColorCell, or this count would be one too high.
        QCOMPARE(p.findChildren<ColorCell*>().size(), ColorPickerDialog::SwatchCount);
        for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
            QCOMPARE(backColorOf(*p.swatch(n)), colour(n));
    }

    void swatchPlace_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QPoint>("place");
        // Sixteen swatches to a row, 16 pixels apart from (80, 8): x is 80 + 16 * (n % 16) and y
        // is 8 + 16 * (n / 16). For 3F that gives 80 + 240 = 320 and 8 + 48 = 56.
        QTest::newRow("00") << 0x00 << QPoint(80, 8);
        QTest::newRow("0F") << 0x0F << QPoint(320, 8);
        QTest::newRow("1F") << 0x1F << QPoint(320, 24);
        QTest::newRow("20") << 0x20 << QPoint(80, 40);
        QTest::newRow("3F") << 0x3F << QPoint(320, 56);
    }
    void swatchPlace()
    {
        QFETCH(int, n);
        QFETCH(QPoint, place);
        Fixture f;
        f.open(bytesOf(PickerRom));
        // Places are fixed when the dialog is made, so it is opened once and cancelled.
        f.pick(4, [](ColorPickerDialog& p) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); });
        QCOMPARE(f.w().editCommands().colorPicker()->swatch(n)->geometry(), QRect(place, QSize(16, 16)));
    }

    void swatchClick_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<uint>("fore");
        // 20 and 2F are in the same row and 30 and 3D in another, yet each pair differs in text
        // colour, so the rows alone do not decide it.
        QTest::newRow("20") << 0x20 << Black;
        QTest::newRow("30") << 0x30 << Black;
        QTest::newRow("3D") << 0x3D << White;
        QTest::newRow("00") << 0x00 << White;
        QTest::newRow("2F") << 0x2F << White;
    }
    void swatchClick()
    {
        QFETCH(int, n);
        QFETCH(uint, fore);
        Fixture f;
        f.open(bytesOf(PickerRom));
        // Opened on a cell in the other text colour, so the swatch has to change it.
        const int cell = fore == Black ? 4 : 0;
        QString shown;
        std::uint32_t shownFore = 0, shownBack = 0;
        const QByteArray before = f.buffer();
        f.pick(cell, [&](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(n), Qt::LeftButton);
            shown = p.previewValue()->text();
            shownFore = textColour(*p.previewValue());
            shownBack = backColorOf(*p.preview());
            QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
        });
        // The caption has two digits even for small numbers, so swatch 00 must read 00 and not 0.
        QCOMPARE(shown, padHex(hexText(static_cast<std::uint32_t>(n)), 2));
        QCOMPARE(shownFore, fore);
        QCOMPARE(shownBack, colour(n));
        QCOMPARE(f.buffer(), before);  // a swatch only chooses
    }

    void pickerOk_data()
    {
        QTest::addColumn<QString>("gotoText");  // where the view starts before; empty: page 0
        QTest::addColumn<bool>("allowX");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QList<int>>("swatches");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("firstTag");  // of the page shown after: the one shown before
        // The page starts at 5, so cell 10 is offset 15. No swatch is clicked, and OK writes the
        // 0F that is there already, which leaves the buffer as it was.
        QTest::newRow("no swatch keeps the byte and the page") << "5" << false << 10 << QList<int>{} << "ok" << 15 << 0x0F << "5";
        QTest::newRow("swatch, OK button") << "" << false << 20 << QList<int>{0x21} << "ok" << 20 << 0x21 << "0";
        QTest::newRow("swatch, Enter") << "" << false << 20 << QList<int>{0x30} << "enter" << 20 << 0x30 << "0";
        // Three swatches in turn, with the last one neither the highest nor the lowest, so the
        // result cannot come from the first click or from a maximum.
        QTest::newRow("the last swatch counts") << "" << false << 20 << QList<int>{0x10, 0x3F, 0x05} << "ok" << 20 << 0x05 << "0";
        QTest::newRow("X cell given a colour") << "" << true << 8 << QList<int>{0x2A} << "ok" << 8 << 0x2A << "0";
        // 1F4 is 500, which is no multiple of 160. A page moved back to a scroll step would start
        // at 480, and the first tag would show it.
        QTest::newRow("after a go-to: the page gone to stays") << "1F4" << false << 0 << QList<int>{0x11} << "ok" << 500 << 0x11 << "1F4";
    }
    void pickerOk()
    {
        QFETCH(QString, gotoText);
        QFETCH(bool, allowX);
        QFETCH(int, cell);
        QFETCH(QList<int>, swatches);
        QFETCH(QString, how);
        QFETCH(int, offset);
        QFETCH(int, value);
        QFETCH(QString, firstTag);
        Fixture f;
        const QByteArray rom = bytesOf(PickerRom);
        f.open(rom);
        if (!gotoText.isEmpty())
            f.gotoOffset(gotoText);
        if (allowX)
            f.allowXEditing();
        QString selected;
        f.pick(cell, [&](ColorPickerDialog& p) {
            // Read while the picker is open: the double-click has to select the cell before the
            // dialog comes up, since the selection says where OK writes.
            selected = f.w().offsetLabel()->text();
            for (int n : swatches)
                QTest::mouseClick(p.swatch(n), Qt::LeftButton);
            leave(p, p.okButton(), p.cancelButton(), how);
        });
        QCOMPARE(f.runs, 1);
        QVERIFY(f.closed);
        QCOMPARE(selected, selectionText(static_cast<std::uint32_t>(offset)));
        QByteArray expected = rom;
        expected[offset] = static_cast<char>(value);
        QCOMPARE(f.buffer(), expected);

        QCOMPARE(cellTag(f.w(), 0), firstTag);
        // Turns the file offset back into a cell of the page shown: 15 less a page start of 5 is
        // cell 10. The checks below then look at the cell that was redrawn.
        const int edited = offset - static_cast<int>(firstTag.toUInt(nullptr, 16));
        QCOMPARE(cellCaption(f.w(), edited), padHex(hexText(static_cast<std::uint32_t>(value)), 2));
        QCOMPARE(cellBack(f.w(), edited), colour(value));
        // The status row keeps the selection and shows the byte's new value.
        QCOMPARE(f.w().offsetLabel()->text(), selected);
        QCOMPARE(f.w().valueLabel()->text(), QStringLiteral("0x") + padHex(hexText(static_cast<std::uint32_t>(value)), 2));
        QCOMPARE(backColorOf(*f.w().valueSwatch()), colour(value));
        // A successful edit is silent.
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The edited byte stays on the screen: the page a find put first stays.
    void okAfterFindKeepsThePage()
    {
        Fixture f;
        // The run begins at offset 500, after 500 bytes that are no colour numbers, so the search
        // can hit nothing earlier.
        const QByteArray rom = bytesOf(QStringLiteral("40*500 3C 3D 3E 3F 40*500"));
        f.open(rom);
        f.find([](FindDialog& d) {
            type(d, {QStringLiteral("3C"), QStringLiteral("3D"), QStringLiteral("3E"), QStringLiteral("3F")});
            QTest::mouseClick(d.findButton(), Qt::LeftButton);
        });
        QCOMPARE(cellTag(f.w(), 0), QStringLiteral("1F4"));
        f.pick(0, [](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(0x3B), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        QByteArray expected = rom;
        expected[500] = 0x3B;
        QCOMPARE(f.buffer(), expected);
        // The scroll bar counts whole pages, so it stands at 500 / 160 = 3 although the page shown
        // starts at 500 and not at 480.
        QCOMPARE(f.w().grid()->pageScrollBar()->value(), 3);
        QCOMPARE(cellTag(f.w(), 0), QStringLiteral("1F4"));
        QCOMPARE(f.w().grid()->offsetColumn().lines().front().text, QStringLiteral("000001F4"));
        QCOMPARE(cellCaption(f.w(), 0), QStringLiteral("3B"));
        QCOMPARE(f.w().offsetLabel()->text(), QStringLiteral("0x000001F4"));
        QCOMPARE(f.w().valueLabel()->text(), QStringLiteral("0x3B"));
        QCOMPARE(backColorOf(*f.w().valueSwatch()), colour(0x3B));
    }

    // Go to 2930, edit 2960: the page stays at 2930, where the edited byte is,
    // not the scroll bar's 160-byte page (28A0-293F), which would lose it.
    void okAfterGotoKeepsThePage()
    {
        Fixture f;
        // Large enough that 2960 lies well inside the file.
        const QByteArray rom(0x3000, '\x0F');
        f.open(rom);
        f.gotoOffset(QStringLiteral("2930"));
        f.w().show();
        // A window that is not exposed gets no paint events, and the check of the repainted region
        // further down would have nothing to look at.
        QVERIFY(QTest::qWaitForWindowExposed(&f.w()));
        PaintRecorder painted(*f.w().grid());
        // Throws away what was painted while the window came up, so that what follows comes from
        // the edit.
        painted.take();
        f.pick(0x30, [](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(0x16), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        // The page starts at 2930 and the cell is 30, which together make 2960.
        QCOMPARE(f.buffer()[0x2960], '\x16');
        QCOMPARE(f.w().grid()->viewStart(), 0x2930);
        QCOMPARE(f.w().grid()->offsetColumn().lines().front().text, QStringLiteral("00002930"));
        QCOMPARE(cellCaption(f.w(), 0x30), QStringLiteral("16"));
        QCOMPARE(cellBack(f.w(), 0x30), colour(0x16));
        // 2930 is 10544, and 10544 / 160 is 65 with a remainder. The scroll bar therefore stands
        // on the page that starts at 28A0, while the grid keeps its own start.
        QCOMPARE(f.w().grid()->pageScrollBar()->value(), 0x2930 / 160);
        QCOMPARE(f.w().offsetLabel()->text(), QStringLiteral("0x00002960"));
        // What the screen shows is what the grid built: the edited cell was repainted.
        QVERIFY((QRegion(PageGrid::cellRect(0x30)) - painted.take()).isEmpty());
        // Cell 30 is 48 in decimal, and it still carries the selection frame after the edit.
        QCOMPARE(framedCells(f.w()), QStringLiteral("48 black"));
    }

    // Covers two ways of writing nothing: leaving without OK, after which the dialog is closed,
    // and an OK or Enter that is refused, after which it stays open.
    void pickerWritesNothing_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<bool>("allowX");
        QTest::addColumn<int>("cell");  // of the page that starts at 5
        QTest::addColumn<QList<int>>("swatches");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("Cancel") << PickerRom << false << 10 << QList<int>{0x21} << "cancel" << true << true;
        QTest::newRow("Escape") << PickerRom << false << 10 << QList<int>{0x21} << "escape" << true << true;
        QTest::newRow("closed through the frame") << PickerRom << false << 10 << QList<int>{0x21} << "close" << true << true;
        // Cell 3 of the page at 5 is offset 8, the FF byte, and no swatch is chosen, so there is
        // no value to store.
        QTest::newRow("X value, OK button") << PickerRom << true << 3 << QList<int>{} << "ok" << false << false;
        QTest::newRow("X value, Enter") << PickerRom << true << 3 << QList<int>{} << "enter" << false << false;
        // Cell 25 stands for offset 30, past the last byte at 19.
        QTest::newRow("past the end, OK button") << "0F*20" << true << 25 << QList<int>{0x21} << "ok" << false << false;
        QTest::newRow("past the end, Enter") << "0F*20" << true << 25 << QList<int>{0x21} << "enter" << false << false;
    }
    void pickerWritesNothing()
    {
        QFETCH(QString, rom);
        QFETCH(bool, allowX);
        QFETCH(int, cell);
        QFETCH(QList<int>, swatches);
        QFETCH(QString, how);
        QFETCH(bool, closes);
        QFETCH(bool, okEnabled);
        Fixture f;
        f.open(bytesOf(rom));
        // A view off the page grid, so that a redraw would show.
        f.gotoOffset(QStringLiteral("5"));
        if (allowX)
            f.allowXEditing();
        const QByteArray before = f.buffer();
        QStringList screen;
        // Starts as true so that the rows expecting a disabled OK would fail if the callback did
        // not run.
        bool shownOk = true;
        f.pick(cell, [&](ColorPickerDialog& p) {
            // Taken after the opening, which has already moved the selection to the cell. From
            // here on neither the choices nor the way out may change the screen.
            screen = f.snap();
            for (int n : swatches)
                QTest::mouseClick(p.swatch(n), Qt::LeftButton);
            shownOk = p.okButton()->isEnabled();
            leave(p, p.okButton(), p.cancelButton(), how);
        });
        QCOMPARE(f.runs, 1);
        // The cell is selected even when it stands for an offset past the end, as with 5 + 25 = 30
        // in a file of 20 bytes.
        QCOMPARE(f.selection.offset(), 5 + cell);
        QCOMPARE(shownOk, okEnabled);
        QCOMPARE(f.closed, closes);
        QCOMPARE(f.buffer(), before);
        QCOMPARE(f.snap(), screen);
    }

    void pickerReused()
    {
        Fixture f;
        const QByteArray rom = bytesOf(PickerRom);
        f.open(rom);
        // Leaves a cancelled choice of 21 behind, which the later openings must not find.
        f.pick(0, [](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(0x21), Qt::LeftButton);
            QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
        });
        ColorPickerDialog* const first = f.w().editCommands().colorPicker();
        QVERIFY(first != nullptr);

        f.allowXEditing();
        QString shown;
        std::uint32_t shownFore = 0, shownBack = 0;
        bool shownOk = true;
        f.pick(8, [&](ColorPickerDialog& p) {
            shown = p.previewValue()->text();
            shownFore = textColour(*p.previewValue());
            shownBack = backColorOf(*p.preview());
            shownOk = p.okButton()->isEnabled();
            QTest::keyClick(&p, Qt::Key_Escape);
        });
        QCOMPARE(f.w().editCommands().colorPicker(), first);
        // Opening again must not build a second set of swatches on top of the first.
        QCOMPARE(first->findChildren<ColorCell*>().size(), ColorPickerDialog::SwatchCount);
        QCOMPARE(shown, QStringLiteral("X"));
        QCOMPARE(shownFore, White);  // the 30 cell opened before left black text
        QCOMPARE(shownBack, Black);
        QVERIFY(!shownOk);

        // OK without a swatch writes the value the picker was opened with. Had 21 survived from
        // the first opening, it would be written at offset 4 and the buffer would differ.
        f.pick(4, [&](ColorPickerDialog& p) {
            shown = p.previewValue()->text();
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        QCOMPARE(f.runs, 3);
        QCOMPARE(f.w().editCommands().colorPicker(), first);
        QCOMPARE(first->findChildren<ColorCell*>().size(), ColorPickerDialog::SwatchCount);
        QCOMPARE(shown, QStringLiteral("0F"));
        QCOMPARE(f.buffer(), rom);
        // The colours are still in place after three openings.
        for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
            QCOMPARE(backColorOf(*first->swatch(n)), colour(n));
    }

    void editSurvivesSave()
    {
        Fixture f;
        const QByteArray rom = bytesOf(QStringLiteral("0F*400"));
        f.open(rom);
        // Scroll position 1 starts at offset 160, so cell 7 is byte 167.
        f.w().grid()->pageScrollBar()->setValue(1);
        f.pick(7, [](ColorPickerDialog& p) {
            QTest::mouseClick(p.swatch(0x2C), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        f.w().action("save")->trigger();
        QByteArray expected = rom;
        expected[167] = 0x2C;
        // Compared with the file on disk and not with the buffer, so it shows that the save wrote
        // the edited byte and left the others alone.
        QCOMPARE(readFile(f.romPath), expected);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void findFirstOpening()
    {
        Fixture f;
        f.open(bytesOf(QStringLiteral("00*20")));
        // Like the picker, the find dialog is made when it is first needed.
        QCOMPARE(f.w().editCommands().findDialog(), nullptr);
        QStringList entries;
        // Both start as the opposite of what is expected, so the checks fail if the callback does
        // not run.
        bool fromStart = false, fromSelection = true;
        f.find([&](FindDialog& d) {
            entries = entriesOf(d);
            fromStart = d.startButton(0)->isChecked();
            fromSelection = d.startButton(1)->isChecked();
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        });
        const FindDialog& d = *f.w().editCommands().findDialog();
        QCOMPARE(d.windowTitle(), QStringLiteral("Find Palette (in hex)"));
        QCOMPARE(d.size(), QSize(209, 102));
        QCOMPARE(d.startButton(0)->text(), QStringLiteral("Beginning of file"));
        QCOMPARE(d.startButton(1)->text(), QStringLiteral("Actual Position"));
        QCOMPARE(entries, QStringList(4, QString()));
        QVERIFY(fromStart);
        QVERIFY(!fromSelection);
    }

    // Each box shows what is typed in upper case. Where a letter's upper case is
    // longer ("ß" is "SS"), the caret still ends after what was typed, so the
    // next key does not land inside it.
    // However the dialog was left, and wherever the caret was, it opens again
    // in "Color #1" with its text selected: typing replaces the first value.
    void findFocusOnReopening_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("lastBox");  // where the caret was when the dialog was left
        // Find and Enter run a search that misses, and Cancel and Escape run none, so the focus
        // rule is tried both with and without a message in between.
        QTest::newRow("Find, from the last box") << "ok" << 3;
        QTest::newRow("Enter, from the second box") << "enter" << 1;
        QTest::newRow("Cancel") << "cancel" << 3;
        QTest::newRow("Escape") << "escape" << 2;
    }
    void findFocusOnReopening()
    {
        QFETCH(QString, how);
        QFETCH(int, lastBox);
        Fixture f;
        f.open(bytesOf(QStringLiteral("00*200 3F 16 27 38 00*20")));
        // Differs in its first byte from the run in the file, so the first search finds nothing
        // and the corrected one finds offset 200.
        const QStringList typed{"0F", "16", "27", "38"};
        QWidget* firstFocus = nullptr;
        f.find([&](FindDialog& d) {
            firstFocus = d.focusWidget();
            type(d, typed);
            QTest::mouseClick(d.startButton(1), Qt::LeftButton);
            // Moves the caret away from the first box, so that finding it there at the next
            // opening is the dialog's doing.
            d.byteEdit(lastBox)->setFocus();
            leave(d, d.findButton(), d.cancelButton(), how);
        });
        // Drops the message of the first search, so that the last check speaks for the second one
        // alone.
        f.prompts.messages.clear();
        QWidget* focus = nullptr;
        QString selected;
        QStringList entries;
        bool fromSelection = false;
        f.find([&](FindDialog& d) {
            focus = d.focusWidget();
            selected = d.byteEdit(0)->selectedText();
            // Typed into whatever has the focus. With the old text selected 3f replaces it;
            // without the selection the box would end up holding both values.
            QTest::keyClicks(d.focusWidget(), QStringLiteral("3f"));
            entries = entriesOf(d);
            fromSelection = d.startButton(1)->isChecked();
            // Searches from the start of the file, whatever the selection is by then.
            QTest::mouseClick(d.startButton(0), Qt::LeftButton);
            QTest::mouseClick(d.findButton(), Qt::LeftButton);
        });
        const FindDialog& d = *f.w().editCommands().findDialog();
        QCOMPARE(firstFocus, d.byteEdit(0));
        QCOMPARE(focus, d.byteEdit(0));
        QCOMPARE(selected, QStringLiteral("0F"));
        QCOMPARE(entries, (QStringList{"3F", "16", "27", "38"}));
        QVERIFY(fromSelection);  // the start option keeps its state
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.selection.offset(), 200);
    }

    void findUpperCase_data()
    {
        QTest::addColumn<QString>("before");  // "|" marks the caret
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("3f") << "|" << "3f" << "3F|";
        QTest::newRow("mixed") << "|" << "aB" << "AB|";
        // Any character can be typed; whether it is hexadecimal is decided when Find is pressed.
        QTest::newRow("not hex") << "|" << "0x1g" << "0X1G|";
        QTest::newRow("inside") << "|F" << "3a" << "3A|F";
        // The first key adds two characters. A caret moved on by one would stand between the two
        // S, and the 1 would give S1S.
        QTest::newRow("sharp s, then a digit") << "|" << QString::fromUtf8("\u00DF1") << "SS1|";
        QTest::newRow("sharp s twice") << "|" << QString::fromUtf8("\u00DF\u00DF") << "SSSS|";
        QTest::newRow("sharp s inside") << "1|2" << QString::fromUtf8("\u00DF") << "1SS|2";
        QTest::newRow("sharp s, then a letter, inside") << "1|2" << QString::fromUtf8("\u00DFa") << "1SSA|2";
        // One character that becomes two in upper case, typed in front of existing text: the caret
        // must end between FF and the 0.
        QTest::newRow("ligature ff") << "|0" << QString::fromUtf8("\uFB00") << "FF|0";
    }
    void findUpperCase()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Fixture f;
        f.open(bytesOf(QStringLiteral("00*20")));
        QStringList shown;
        f.find([&](FindDialog& d) {
            // All four boxes are put through the same steps, so one that lacks the handling stands
            // out in the list.
            for (int k = 0; k < 4; ++k) {
                QLineEdit& box = *d.byteEdit(k);
                // Sets up the starting text without the caret mark. The characters are then sent
                // one by one as key events with their text, as letters such as these have no key
                // code of their own to press.
                box.setText(QString(before).remove(QLatin1Char('|')));
                box.setCursorPosition(int(before.indexOf(QLatin1Char('|'))));
                for (const QChar c : typed)
                    QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
                // Puts the mark back at the caret, so text and caret position are compared as one
                // string.
                shown << box.text().insert(box.cursorPosition(), QLatin1Char('|'));
            }
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(shown, QStringList(4, after));
    }

    void findInvalid_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("all empty") << QStringList{"", "", "", ""};
        QTest::newRow("one empty") << QStringList{"01", "02", "03", ""};
        QTest::newRow("G1") << QStringList{"01", "02", "03", "G1"};
        // 100 is 256, one more than a byte can hold.
        QTest::newRow("100") << QStringList{"01", "02", "03", "100"};
        QTest::newRow("first box") << QStringList{"G1", "02", "03", "04"};
        // Such a search would match at every place, so at least one box must hold a number.
        QTest::newRow("four wildcards") << QStringList{"??", "?", "??", "??"};
        QTest::newRow("three question marks") << QStringList{"???", "02", "03", "04"};
        // A wildcard stands for a whole byte, not for a single digit.
        QTest::newRow("a wildcard with a digit") << QStringList{"01", "?2", "03", "04"};
    }
    void findInvalid()
    {
        QFETCH(QStringList, entries);
        Fixture f;
        // Whatever a bad box might be misread as, a search would hit one of these.
        f.open(bytesOf(QStringLiteral("00*200 01 02 03 00 01 02 03 01 01 02 03 10 01 02 03 04 00*100")));
        // Sets a known selection and view, which the refused search must leave alone.
        f.click(3);
        const QStringList screen = f.snap();
        f.find([&](FindDialog& d) {
            type(d, entries);
            QTest::mouseClick(d.startButton(1), Qt::LeftButton);
            QTest::mouseClick(d.findButton(), Qt::LeftButton);
        });
        // Unlike the picker, which stays open when OK is refused, the find dialog closes first and
        // the message comes afterwards.
        QVERIFY(f.closed);
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].text, QStringLiteral("Invalid search criteria."));
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
        QCOMPARE(f.snap(), screen);

        // The refused entries have to be there at the next opening, so the user can correct one
        // box without typing the others again.
        QStringList kept;
        bool fromSelection = false;
        f.find([&](FindDialog& d) {
            kept = entriesOf(d);
            fromSelection = d.startButton(1)->isChecked();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QCOMPARE(kept, entries);
        QVERIFY(fromSelection);
        // Still the one message from before: leaving by Escape does not check the entries.
        QCOMPARE(f.prompts.messages.size(), 1);
    }

    void findRepeated_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QStringList>("run");
        QTest::addColumn<bool>("fromSelection");
        // Written as qint64(-1) in the rows, because the type must match the column exactly.
        QTest::addColumn<qint64>("selection");  // set before the first search; -1: as the open left it
        QTest::addColumn<QList<int>>("hits");   // one per search, -1 for a miss
        const QStringList one{"01", "02", "03", "04"};
        const QStringList oF{"0F", "0F", "0F", "0F"};
        // From the beginning each search starts anew at 0, so a repeat finds the same place.
        QTest::newRow("beginning: run at 0, and again")
            << "01 02 03 04 00*200" << one << false << qint64(-1) << QList<int>{0, 0};
        // The search from the selection begins one byte after it. Opening leaves the selection at
        // 0, so the run at 0 is passed over.
        QTest::newRow("actual after open: not at 0")
            << "01 02 03 04 00*200" << one << true << qint64(-1) << QList<int>{-1};
        QTest::newRow("actual after open: the next one")
            << "01 02 03 04 00*16 01 02 03 04 00*200" << one << true << qint64(-1) << QList<int>{20, -1};
        // The bytes 10 to 15 hold 0F. Runs of four begin at 10, 11 and 12, as overlapping hits
        // count; one from 13 would need byte 16, which is 00.
        QTest::newRow("actual walks through six 0F")
            << "00*10 0F*6 00*200" << oF << true << qint64(-1) << QList<int>{10, 11, 12, -1};
        // Starts at 12 because 11 itself is passed over, though a run begins there too.
        QTest::newRow("actual from a selection inside the run")
            << "00*10 0F*6 00*200" << oF << true << qint64(11) << QList<int>{12, -1};
        // Boxes are read as numbers, so neither the case nor zeros in front make a difference.
        QTest::newRow("lower case and leading zeros")
            << "00*10 0F*6 00*200" << QStringList{"0f", "00f", "f", "000F"} << false << qint64(-1) << QList<int>{10};
        // The file has 24 bytes and the selection is far behind it. The search has to end in a
        // plain miss and must neither read past the end nor begin again at 0.
        QTest::newRow("selection past the end")
            << "01 02 03 04 00*20" << one << true << qint64(0x1000) << QList<int>{-1};
        // Offsets 10 to 15 hold 0F 01 0F 02 0F 03. With wildcards in boxes 2 and 4 the run fits at
        // 10 and at 12, but not at 14, where the third byte is 00.
        const QString palettes = QStringLiteral("00*10 0F 01 0F 02 0F 03 00*200");
        QTest::newRow("wildcards in boxes 2 and 4")
            << palettes << QStringList{"0F", "??", "0F", "?"} << true << qint64(-1) << QList<int>{10, 12, -1};
        // The hit is where the first box falls, wildcard or not: byte 9 takes the wildcard, and 10
        // and 12 hold the two 0F.
        QTest::newRow("a wildcard first: the byte before counts")
            << palettes << QStringList{"??", "0F", "??", "0F"} << false << qint64(-1) << QList<int>{9, 9};
    }
    void findRepeated()
    {
        QFETCH(QString, rom);
        QFETCH(QStringList, run);
        QFETCH(bool, fromSelection);
        QFETCH(qint64, selection);
        QFETCH(QList<int>, hits);
        Fixture f;
        f.open(bytesOf(rom));
        if (selection >= 0)
            f.selection.setOffset(static_cast<std::int32_t>(selection));
        for (int i = 0; i < hits.size(); ++i) {
            // Taken before every search, since a miss must leave the view of the previous hit as
            // it is.
            const QStringList screen = f.snap();
            const qsizetype messages = f.prompts.messages.size();
            f.find([&](FindDialog& d) {
                // The entries and the start option are set for the first search alone; the later
                // ones rely on the dialog having kept them.
                if (i == 0) {
                    type(d, run);
                    QTest::mouseClick(d.startButton(fromSelection ? 1 : 0), Qt::LeftButton);
                    QTest::mouseClick(d.findButton(), Qt::LeftButton);
                } else {
                    QTest::keyClick(d.byteEdit(3), Qt::Key_Return);  // the entries are still there
                }
            });
            // Names the search in a failure, as all searches of a row run through the same checks.
            const QByteArray label = QByteArray("search ") + QByteArray::number(i + 1);
            QVERIFY2(f.closed, label);
            const int hit = hits[i];
            if (hit < 0) {
                QVERIFY2(f.prompts.messages.size() == messages + 1, label);
                QCOMPARE(f.prompts.messages.last().text, MissText);
                QCOMPARE(f.prompts.messages.last().title, QStringLiteral("Find..."));
                QCOMPARE(f.prompts.messages.last().icon, UserPrompts::Icon::Information);
                QCOMPARE(f.snap(), screen);
            } else {
                QVERIFY2(f.prompts.messages.size() == messages, label);
                QCOMPARE(f.w().offsetLabel()->text(), selectionText(static_cast<std::uint32_t>(hit)));
                // A hit becomes the first cell of the page, even where that is off the scroll
                // bar's steps.
                QCOMPARE(cellTag(f.w(), 0), hexText(static_cast<std::uint32_t>(hit)));
                QCOMPARE(f.w().grid()->pageScrollBar()->value(), hit / PageSize);
            }
        }
    }

    void findHitShown_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QStringList>("run");
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<QString>("topLine");
        QTest::addColumn<QString>("valueLabel");
        QTest::addColumn<uint>("valueSwatch");
        QTest::newRow("hit at 500") << "40*500 3C 3D 3E 3F 40*500" << QStringList{"3C", "3D", "3E", "3F"} << 500 << 3
                                    << "000001F4" << "0x3C" << colour(0x3C);
        // FF can be searched for although it is no colour number. The status row then shows N/A on
        // black in place of a value.
        QTest::newRow("FF run: N/A on black") << "3F*4 FF*8 00*200" << QStringList{"FF", "FF", "FF", "FF"} << 4 << 0
                                              << "00000004" << "N/A" << Black;
    }
    void findHitShown()
    {
        QFETCH(QString, rom);
        QFETCH(QStringList, run);
        QFETCH(int, hit);
        QFETCH(int, scroll);
        QFETCH(QString, topLine);
        QFETCH(QString, valueLabel);
        QFETCH(uint, valueSwatch);
        Fixture f;
        f.open(bytesOf(rom));
        // The status row has to change for the checks below to pass: cell 0 holds 40 in one row
        // and 3F in the other.
        f.click(0);  // something other than the hit's value in the status row
        f.find([&](FindDialog& d) {
            type(d, run);
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.w().grid()->pageScrollBar()->value(), scroll);
        QCOMPARE(cellTag(f.w(), 0), hexText(static_cast<std::uint32_t>(hit)));
        // 159 is the last cell of a page, so the whole page follows on from the hit: 500 + 159 is
        // 659.
        QCOMPARE(cellTag(f.w(), 159), hexText(static_cast<std::uint32_t>(hit + 159)));
        QCOMPARE(f.w().grid()->offsetColumn().lines().front().text, topLine);
        QCOMPARE(f.w().offsetLabel()->text(), selectionText(static_cast<std::uint32_t>(hit)));
        QCOMPARE(f.w().valueLabel()->text(), valueLabel);
        QCOMPARE(backColorOf(*f.w().valueSwatch()), valueSwatch);
    }

    void findCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("closed through the frame") << "close";
    }
    void findCancel()
    {
        QFETCH(QString, how);
        Fixture f;
        // The run that is typed does exist, at offset 300. A search started by mistake would move
        // the view and the selection and be noticed.
        f.open(bytesOf(QStringLiteral("00*300 01 02 03 04 00*10")));
        f.click(5);
        const QStringList screen = f.snap();
        const QStringList typed{"01", "02", "03", "04"};
        f.find([&](FindDialog& d) {
            type(d, typed);
            QTest::mouseClick(d.startButton(1), Qt::LeftButton);
            leave(d, d.findButton(), d.cancelButton(), how);
        });
        QVERIFY(f.closed);
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.snap(), screen);

        // Cancelling a search keeps what was typed, whereas a swatch chosen in a cancelled picker
        // is forgotten.
        QStringList kept;
        bool fromSelection = false;
        f.find([&](FindDialog& d) {
            kept = entriesOf(d);
            fromSelection = d.startButton(1)->isChecked();
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(kept, typed);
        QVERIFY(fromSelection);
    }
    // ---- through the main window: one step, one drawing ----

    void pickerOkIsOneStepDrawnOnce_data()
    {
        QTest::addColumn<int>("swatch");  // -1: none, OK keeps the value
        QTest::addColumn<int>("steps");
        QTest::newRow("a new value") << 0x21 << 1;
        QTest::newRow("the value the byte has") << -1 << 0;
    }
    // Counted in the grid's paint events: a new value paints once, on the page
    // shown; the value the byte has changes nothing and paints nothing.
    void pickerOkIsOneStepDrawnOnce()
    {
        QFETCH(int, swatch);
        QFETCH(int, steps);
        Fixture f;
        const QByteArray rom = bytesOf(PickerRom);
        f.open(rom);
        // Paint events are what is counted, and they come to a window that is on the screen.
        f.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w()));
        f.gotoOffset(QStringLiteral("5"));  // off the 160-byte pages: OK keeps the page at 5
        f.click(10);  // the picker's cell selected first: the frame's move is not OK's
        PaintRecorder painted(*f.w().grid());
        // Clears the paints of the go-to and the click, so that the count starts at the picker.
        painted.take();
        f.pick(10, [&](ColorPickerDialog& p) {
            if (swatch >= 0)
                QTest::mouseClick(p.swatch(swatch), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        // Counts the paint events that touch the page area, and the number is the same as that of
        // the undo steps: one for a change, none for the same value again.
        QCOMPARE(painted.takeCount(pageArea()), steps);
        QCOMPARE(f.w().grid()->viewStart(), 5);
        // Writing the value a byte already has must not leave an undo step that would seem to do
        // nothing.
        QCOMPARE(f.document.history().count(), steps);
        if (steps == 0)
            return;
        // Cell 10 of the page at 5 is offset 15.
        QCOMPARE(f.buffer()[15], char(swatch));
        QCOMPARE(cellCaption(f.w(), 10), QStringLiteral("21"));

        // Undo takes it back and shows it selected, again with one paint.
        f.click(0);
        // The click before this moved the selection to cell 0, so undo has to bring it back to the
        // byte it restores. The paints of that click are dropped here.
        painted.take();
        f.w().action("undo")->trigger();
        QCOMPARE(f.buffer(), rom);
        QCOMPARE(painted.takeCount(pageArea()), 1);
        QCOMPARE(cellCaption(f.w(), 10), QStringLiteral("0F"));
        QCOMPARE(f.w().offsetLabel()->text(), selectionText(15));
        QCOMPARE(f.w().valueLabel()->text(), QStringLiteral("0x0F"));
    }

    // ---- the keyboard alone ----

    // Open a file, find a colour, recolour it, save, undo and save again, with
    // keys only, each going where the focus is.
    void keyboardOnly()
    {
        Fixture f;
        MainWindow& w = f.w();
        w.show();
        // Keys go to the focused widget of the active window, so nothing may be pressed until the
        // window system has made this one active.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A null target means that the keys go to whatever has the focus, which is the point of
        // this test.
        const auto press = [](const QString& keys) { pressKeys(nullptr, keys); };
        // The window has to be made active again after a dialog. It returns a bool so that QVERIFY
        // can be used in the test itself, where a failure ends the test and not merely this
        // function.
        const auto backInMain = [&] {
            QApplication::setActiveWindow(&w);
            return QTest::qWaitForWindowActive(&w);
        };
        // Serves both dialogs and tells them apart by address. The find dialog gets 0F 16 27 38
        // with Tab between the boxes, and the picker moves one swatch to the right and confirms.
        f.act = [&](QDialog& d) {
            QApplication::setActiveWindow(&d);
            QVERIFY(QTest::qWaitForWindowActive(&d));
            if (&d == w.editCommands().findDialog())
                press(QStringLiteral("0 f Tab 1 6 Tab 2 7 Tab 3 8 Return"));
            else
                press(QStringLiteral("Right Return"));
        };
        const QByteArray rom = bytesOf(QStringLiteral("40*300 0F 16 27 38 40*100"));
        const QString path = f.writeFile(QStringLiteral("keys.nes"), rom);
        // The answer for the file prompt is put in place beforehand, because Ctrl+O asks for it
        // right away.
        f.prompts.files.append(path);

        press(QStringLiteral("Ctrl+O"));
        QCOMPARE(f.buffer(), rom);
        // One Tab has to reach the grid, as Return opens the picker from there.
        press(QStringLiteral("Tab"));
        QCOMPARE(QApplication::focusWidget(), w.grid());
        press(QStringLiteral("Ctrl+F"));
        QVERIFY(backInMain());
        QCOMPARE(w.offsetLabel()->text(), selectionText(300));
        // The find has selected offset 300, so Return edits that byte with no click in between.
        press(QStringLiteral("Return"));
        QVERIFY(backInMain());
        QCOMPARE(f.runs, 2);
        QByteArray edited = rom;
        // Right moves from 0F to 10.
        edited[300] = 0x10;
        QCOMPARE(f.buffer(), edited);
        press(QStringLiteral("Ctrl+S"));
        QCOMPARE(readFile(path), edited);
        // The second save has to write the file again, with the edit taken back, so it ends up as
        // it began.
        press(QStringLiteral("Ctrl+Z Ctrl+S"));
        QCOMPARE(readFile(path), rom);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // ---- through the edit commands, without a main window ----

    void findThroughCommands_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<bool>("fromSelection");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("missed");
        // The first run is at 500 and the second at 524, after the four bytes of the first and
        // twenty more. Both belong to scroll position 3, which covers 480 to 639.
        const QString rom = QStringLiteral("40*500 3C 3D 3E 3F 40*20 3C 3D 3E 3F 40*10");
        QTest::newRow("hit at 500") << rom << false << qint64(0)
                                    << QStringList{"select 500", "render 500 at scroll 3"} << false;
        QTest::newRow("after the selection: the next one")
            << rom << true << qint64(500) << QStringList{"select 524", "render 524 at scroll 3"} << false;
        QTest::newRow("after the last one: a miss") << rom << true << qint64(524) << QStringList{} << true;
    }
    void findThroughCommands()
    {
        QFETCH(QString, rom);
        QFETCH(bool, fromSelection);
        QFETCH(qint64, selected);
        QFETCH(QStringList, log);
        QFETCH(bool, missed);
        CommandsFixture c(bytesOf(rom));
        QVERIFY(c.opened);
        // The selection and its page are dealt with before the log is emptied, so what is left in
        // it comes from the command alone.
        c.selection.setOffset(static_cast<std::int32_t>(selected));
        c.shown();
        c.log.clear();
        c.commands.setModalRunner([&](QDialog& dialog) {
            // find() passes its own find dialog to the runner, so the cast holds. The dialog is
            // not shown here, and the option is set directly rather than clicked.
            auto& d = static_cast<FindDialog&>(dialog);
            type(d, {QStringLiteral("3C"), QStringLiteral("3D"), QStringLiteral("3E"), QStringLiteral("3F")});
            d.startButton(fromSelection ? 1 : 0)->setChecked(true);
            QTest::mouseClick(d.findButton(), Qt::LeftButton);
        });
        c.commands.find();
        // shown() makes the page due after the hit be built. The order in the log shows that the
        // selection was in place before the page that draws it; a miss adds neither.
        QCOMPARE(c.shown(), log);
        const QList<FakePrompts::Message> none;
        const QList<FakePrompts::Message> miss{{MissText, QStringLiteral("Find..."), UserPrompts::Icon::Information}};
        QCOMPARE(c.fake.messages, missed ? miss : none);
    }

    void pickerThroughCommands_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<int>("cell");         // on the page at 320
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<int>("swatch");       // -1: none
        QTest::addColumn<QString>("after");    // the buffer afterwards
        QTest::addColumn<QStringList>("log");
        // The page is built again at the start and scroll position it had. There is no select
        // entry, as storing a value does not move the selection.
        const QStringList drawn{"render 320 at scroll 2"};
        QTest::newRow("a swatch, stored and drawn again on its page")
            << "0F*400" << 5 << qint64(325) << 0x21 << "0F*325 21 0F*74" << drawn;
        QTest::newRow("the cell's own value: no step, nothing to draw")
            << "0F*400" << 5 << qint64(325) << -1 << "0F*400" << QStringList{};
        // 40 is past the last colour number 3F, so the cell is an X and OK has no value to store.
        QTest::newRow("an X cell and no swatch: nothing")
            << "0F*325 40 0F*74" << 5 << qint64(325) << -1 << "0F*325 40 0F*74" << QStringList{};
        QTest::newRow("an X cell given a swatch")
            << "0F*325 40 0F*74" << 5 << qint64(325) << 0x30 << "0F*325 30 0F*74" << drawn;
        // Cell 5 is offset 325, inside the file of 330 bytes, but the selection is at 340. Nothing
        // is written, so it is the selection and not the cell that says where a value goes.
        QTest::newRow("the selection past the end: nothing")
            << "0F*330" << 5 << qint64(340) << 0x21 << "0F*330" << QStringList{};
    }
    void pickerThroughCommands()
    {
        QFETCH(QString, rom);
        QFETCH(int, cell);
        QFETCH(qint64, selected);
        QFETCH(int, swatch);
        QFETCH(QString, after);
        QFETCH(QStringList, log);
        CommandsFixture c(bytesOf(rom));
        QVERIFY(c.opened);
        // Takes effect although the commands exist already, as they ask for the options anew.
        c.options.disableXEditing = false;
        // Shows the scroll step that holds 325, which starts at 320, and not a page that begins at
        // 325.
        c.grid.showOffset(325, PageGrid::PageStart::PageOfOffset);
        // In a window the double-click selects the cell first. Here pickColor() is called alone,
        // so the selection has to be set by hand.
        c.selection.setOffset(static_cast<std::int32_t>(selected));
        c.shown();
        c.log.clear();
        int runs = 0;
        c.commands.setModalRunner([&](QDialog& dialog) {
            ++runs;
            auto& p = static_cast<ColorPickerDialog&>(dialog);
            for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
                QCOMPARE(backColorOf(*p.swatch(n)), colour(n));
            if (swatch >= 0)
                QTest::mouseClick(p.swatch(swatch), Qt::LeftButton);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        c.commands.pickColor(cell);
        // The picker opens in every row, even past the end, so an unchanged buffer comes from OK
        // storing nothing and not from a picker that stayed shut.
        QCOMPARE(runs, 1);
        QCOMPARE(bufferBytes(c.document), bytesOf(after));
        QCOMPARE(c.shown(), log);
        // An undo step is expected exactly when the bytes differ.
        QCOMPARE(c.document.history().count(), bytesOf(after) == bytesOf(rom) ? 0 : 1);
        QVERIFY(c.fake.messages.isEmpty());
    }
};

// Supplies main() with a QApplication, which widgets need. The generated moc code is included
// after it because a class with Q_OBJECT that is declared in a source file is not compiled in from
// a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
