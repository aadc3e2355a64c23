/*
 * Drives a real main window through its menus, keys, mouse and wheel, and compares what it then
 * shows and stores with values worked out from known bytes. Tests build a fresh fixture, open
 * generated data, take steps directly or through a small script language, and read back labels,
 * cells, scroll bar, buffer, clipboard and disk. Dialogs are answered by scripted prompts, so a
 * test that expects a question must queue its answer before triggering the command. Paired
 * functions ending in _data supply the rows. Much of the arithmetic rests on two facts: a page is
 * 160 cells in rows of 16, and byte k of a ramp is k mod 64.
 */
#include "colorcell.h"
#include "fakeprompts.h"
#include "finddialog.h"
#include "hextext.h"
#include "mainwindow.h"
#include "offsetcolumn.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <qtestspontaneevent.h>

#include <array>
#include <memory>
#include <optional>

using namespace testsupport;

namespace {

// The kinds of palette file a fixture can start with. Short and Long miss the required 192 bytes
// by one on either side, None leaves the file out, and Grey makes the brightness of a cell follow
// directly from its colour number.
enum class PaletteFile { None, Good, Short, Long, Grey };

// Every channel differs from entry to entry and none is 0, so a wrong index
// or an unread palette shows.
std::uint32_t paletteColor(int k)
{
    // Red sits in the low byte, then green, then blue, the order the colour helpers compare in.
    // For k = 1 the parts are 41, BF and 04, giving 04BF41; at k = 3F blue reaches 190, so no
    // channel overflows its byte.
    const auto r = static_cast<std::uint32_t>(0x40 + k);
    const auto g = static_cast<std::uint32_t>(0xC0 - k);
    const auto b = static_cast<std::uint32_t>(3 * k + 1);
    return r + g * 256 + b * 65536;
}

// Colour k is the grey of level 4k: dark (framed white) up to 1D, light
// (framed black) from 1E on.
std::uint32_t greyColor(int k)
{
    // Multiplying by 010101 copies the level into the three channels. Colour 1D becomes 116 in
    // each and 1E becomes 120, the two neighbours between which the frame colour changes; 3F gives
    // 252, still within a byte.
    return static_cast<std::uint32_t>(4 * k) * 0x010101u;
}

// Turns the chosen kind into the content of the palette file. No value means that no file is to
// exist, which differs from a file of the wrong length: the first starts quietly, the second
// brings up an error.
std::optional<QByteArray> paletteOf(PaletteFile palette)
{
    if (palette == PaletteFile::None)
        return std::nullopt;
    if (palette == PaletteFile::Grey)
        return paletteFileBytes(greyColor);
    // Only the length differs between these three; the colours come from the same function, so a
    // refused palette is refused for its size and not for its content.
    const int size = palette == PaletteFile::Short ? 191 : palette == PaletteFile::Long ? 193 : 192;
    return paletteFileBytes(paletteColor, size);
}

// Colour numbers 0..3F over and over: every byte lies in a long run, so every
// cell shows its colour, and pages at different offsets look different.
QString hex8(qint64 offset)
{
    // Eight digits, as the lines of the offset column are written: 8000 becomes 00001F40.
    return padHex(hexText(static_cast<std::uint32_t>(offset)), 8);
}

// The document's bytes in memory. Tests set them against fileBytes to tell an edit that is only in
// the buffer from one that has reached the disk.
QByteArray romBytes(const RomDocument& document)
{
    return bufferBytes(document);
}

// Reads the file anew on each call, so a result kept from before a command can be compared with
// the state after it.
QByteArray fileBytes(const QString& path)
{
    return readFile(path);
}

// Compared as a whole, so text, title and icon must match together. The text holds an acute
// accent, U+00B4, where an apostrophe might be expected, which is why it is built from UTF-8 and
// not from Latin-1.
const FakePrompts::Message TooLargeMessage{
    QString::fromUtf8("The file is too large, the program can\u00B4t read it due to scrollbar limits."),
    QStringLiteral("File too large"), UserPrompts::Icon::Error};

// The shared window fixture with the palette chosen by kind. The palette content goes to the base
// constructor because the window reads it while it is being built; setting it afterwards would be
// too late.
struct Fixture : WindowFixture {
    explicit Fixture(PaletteFile palette = PaletteFile::Good) : WindowFixture(paletteOf(palette)) {}

    // A file open, scrolled to page 2 and cell 7 selected: a state every command could disturb.
    QString openBusyFile()
    {
        // Page 2, cell 7 is offset 2 * 160 + 7 = 327. Scroll value, view and selection then all
        // differ from what an open leaves behind, so a command that resets one of them is noticed.
        const QString path = openBytes(ramp(10000), QStringLiteral("busy.nes"));
        window->grid()->pageScrollBar()->setValue(2);
        click(7);
        return path;
    }

    // Shortcuts reach the window only while it is the active one.
    bool activate()
    {
        // The window has to be shown before it can be made active. The result tells whether
        // activation arrived in time; callers check it, since key presses sent to an inactive
        // window would make a shortcut look dead.
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }
};

// Runs a script of user steps separated by ";": "scroll N", "click K",
// "goto HEX", "find HEX" (a hit there: the four bytes from that offset, searched
// from it), "set OFFSET=VALUE" (hex, through the document, as the picker
// stores), "undo", "redo", "save", "open NAME" (a 2000-byte ramp) and
// "open huge" (a file too large).
void runSteps(Fixture& f, const QString& script)
{
    // The steps common to window tests come from the fixture, and the two added here need this
    // file's own data. The actions hold f by reference and run before this function returns.
    runScript(script, f.windowSteps() + StepActions{
        {QStringLiteral("find"), [&f](const Step& step) {
             // The offset is read as hex, so "find 1F4" starts at 500, where a ramp holds 34 35 36
             // 37. The pattern comes back every 64 bytes, but the search starts at the offset
             // itself and so hits there first.
             const int at = int(step.arg().toUInt(nullptr, 16));
             const QByteArray bytes = f.buffer().mid(at, 4);
             // At least four bytes must follow the offset; nearer the end the pattern would be
             // short. A failed comparison leaves only this action, not the test function that
             // called the script.
             QCOMPARE(bytes.size(), 4);
             const std::array<PatternItem, 4> items{std::uint8_t(bytes[0]), std::uint8_t(bytes[1]),
                                                    std::uint8_t(bytes[2]), std::uint8_t(bytes[3])};
             f.w().editCommands().findFrom(*BytePattern::fromItems(items), at);
         }},
        {QStringLiteral("open"), [&f](const Step& step) {
             // Edits before it are let go: the user answers Discard.
             f.prompts.answers = {1};
             // 5242721 bytes is one more than 32767 pages of 160, the smallest size that is
             // refused. The other files are 2000 bytes long, which gives pages 0 to 12.
             if (step.arg() == QLatin1String("huge"))
                 f.openBytes(QByteArray(5242721, char(0x0F)), QStringLiteral("huge.nes"));
             else
                 f.openBytes(ramp(2000), step.arg());
             // An open with no unsaved edit asks nothing and leaves the answer in the queue.
             // Emptying it keeps that answer from being given to a later, unrelated question.
             f.prompts.answers.clear();
         }},
    });
}

// Turns the wheel over widget as a mouse does: the event comes from the window
// system, so a child that ignores it passes it on to its parent.
void wheel(QWidget* widget, int angle, QPointF at = QPointF(4, 4))
{
    // The turn goes into the vertical angle, 120 for a notch and negative for downwards. The pixel
    // distance stays empty, as with a plain mouse wheel, so the receiver has only the angle to
    // work from.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The mark must be set before the event is delivered. Delivery through notify is immediate, so
    // the event can live on the stack and its effect can be checked as soon as this function
    // returns.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// Writes a menu item as one line that can be compared: text with its access key mark, first
// shortcut in brackets, then the check state. The item for F7 reads: &Disable editing "X" bytes
// [F7] (checked).
QString menuText(const QAction* action)
{
    // Separators are handled first because they have no text to show; without this they would come
    // out as empty strings and their place in the menu would be hard to read in a failure.
    if (action->isSeparator())
        return QStringLiteral("-");
    QString text = action->text();
    if (!action->shortcut().isEmpty())
        text += QStringLiteral(" [") + action->shortcut().toString() + QLatin1Char(']');
    if (action->isCheckable())
        text += action->isChecked() ? QStringLiteral(" (checked)") : QStringLiteral(" (unchecked)");
    return text;
}

}  // namespace

// The test runner calls the private slots in turn and runs a slot once for each row of its _data
// partner. State lives in the local fixture, so rows don't depend on one another or on their
// order.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // ---- start-up ----

    void startupWindow()
    {
        Fixture f;
        MainWindow& w = f.w();
        QCOMPARE(w.windowTitle(), QStringLiteral("Chromawick"));
        // The width follows from the layout checked further down: the scroll bar starts at 584, is
        // 17 wide and leaves a margin of 8, which makes 609.
        QCOMPARE(w.centralWidget()->size(), QSize(609, 355));
        QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // An empty list means that none of the controls that need a file is enabled. The commands
        // checked next must work without one, or there would be no way to get a file open.
        QCOMPARE(enabled(w), QString());
        QVERIFY(w.action("open")->isEnabled());
        QVERIFY(w.action("quit")->isEnabled());
        QVERIFY(w.action("about")->isEnabled());
        QVERIFY(w.action("hideUnlikelyValues")->isEnabled());
        QVERIFY(w.action("disableXEditing")->isEnabled());
        // The options and the check marks of their menu items are two separate states. Both are
        // checked, since a window could start with the right rule and the wrong mark.
        QVERIFY(w.options().hideUnlikelyValues);
        QVERIFY(w.options().disableXEditing);
        QVERIFY(w.action("hideUnlikelyValues")->isChecked());
        QVERIFY(w.action("disableXEditing")->isChecked());
        QCOMPARE(w.saveTarget(), QString());
        QCOMPARE(w.grid()->pageScrollBar()->minimum(), 0);
        QCOMPARE(w.grid()->pageScrollBar()->maximum(), 0);
        QCOMPARE(w.grid()->pageScrollBar()->value(), 0);
        QVERIFY(f.prompts.messages.isEmpty());
        // The swatch keeps the window's face colour until something is selected.
        QCOMPARE(backColorOf(*w.valueSwatch()), fromQColor(w.palette().color(QPalette::Window)));

        // Nothing is drawn: black cells without text, an empty offset column.
        QVERIFY(w.grid()->offsetColumn().lines().empty());
        // The state before the first page is drawn differs from page 0 of an empty buffer: here
        // the cells have no caption, while an empty buffer shows X in them.
        for (int k = 0; k < PageGrid::CellCount; ++k) {
            QCOMPARE(cellCaption(w, k), QString());
            QCOMPARE(cellBack(w, k), Black);
            QCOMPARE(cellFore(w, k), White);
        }

        // Fixed size, centred on the screen when first shown.
        w.show();
        // Position and frame are only meaningful once the window system has shown the window, so
        // the checks of size and centre wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Equal minimum and maximum are what keeps the user from resizing the window; the next
        // check makes sure that it also has that one size.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.size(), w.minimumSize());
        QCOMPARE(w.centralWidget()->size(), QSize(609, 355));
        const QPoint centre = w.screen()->availableGeometry().center();
        // Two pixels of slack, horizontal and vertical together, leave room for centres rounded to
        // whole pixels. The message names both points, because a bare false would say nothing
        // about how far off the window is.
        QVERIFY2((w.frameGeometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("window centre %1,%2, screen centre %3,%4")
                                .arg(w.frameGeometry().center().x())
                                .arg(w.frameGeometry().center().y())
                                .arg(centre.x())
                                .arg(centre.y())));
    }

    void startupControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        // The places are in the coordinates of the central widget. The offset column covers x from
        // 8 to 72, so its last pixel column is also the first of the cells; the cells end at 584,
        // where the scroll bar begins.
        QTest::newRow("offset column") << "offsetColumn" << QRect(8, 8, 65, 320);
        QTest::newRow("cells") << "cells" << QRect(72, 8, 512, 320);
        QTest::newRow("pageScrollBar") << "pageScrollBar" << QRect(584, 8, 17, 321);
        QTest::newRow("saveButton") << "saveButton" << QRect(272, 336, 41, 17);
        QTest::newRow("valueSwatch") << "valueSwatch" << QRect(200, 336, 16, 16);
    }
    void startupControls()
    {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        Fixture f;
        MainWindow& w = f.w();
        // The grid draws the offset column and the cells itself, in its own coordinates.
        const PageGrid& grid = *w.grid();
        QCOMPARE(grid.parentWidget(), w.centralWidget());
        // Rectangles from the grid count from the grid's own corner. Shifting them by its position
        // gives numbers that can be compared with the button and the swatch, which stand directly
        // in the central widget.
        const auto inClient = [&grid](const QRect& r) { return r.translated(grid.pos()); };
        // The cells have no widget of their own to ask, so their area is the rectangle around the
        // first and the last cell. A control name not listed here falls through to the swatch.
        const QRect place = control == QLatin1String("offsetColumn") ? inClient(PageGrid::offsetColumnRect())
                            : control == QLatin1String("cells")
                                ? inClient(PageGrid::cellRect(0).united(PageGrid::cellRect(PageGrid::CellCount - 1)))
                            : control == QLatin1String("pageScrollBar") ? inClient(grid.pageScrollBar()->geometry())
                            : control == QLatin1String("saveButton")    ? w.saveButton()->geometry()
                                                                        : w.valueSwatch()->geometry();
        QCOMPARE(place, geometry);
        // Geometry is relative to the parent. Without this check a button inside some other
        // container could have the expected numbers and still stand elsewhere in the window.
        if (control == QLatin1String("saveButton") || control == QLatin1String("valueSwatch"))
            QCOMPARE((control == QLatin1String("saveButton") ? static_cast<QWidget*>(w.saveButton()) : w.valueSwatch())
                         ->parentWidget(),
                     w.centralWidget());
    }

    void startupCells()
    {
        Fixture f;
        MainWindow& w = f.w();
        // Before a page is drawn the offset column and every cell are plain black.
        const QImage shown = w.grid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The offset column starts at the top left and the last cell ends at the bottom right, so
        // the rectangle around these two covers the cells between them as well.
        const QRect black = PageGrid::offsetColumnRect().united(PageGrid::cellRect(PageGrid::CellCount - 1));
        for (int y = black.top(); y <= black.bottom(); ++y)
            for (int x = black.left(); x <= black.right(); ++x)
                QCOMPARE(shown.pixel(x, y), qRgb(0, 0, 0));
        // Cell k stands in row k / 16, column k % 16, and takes the clicks there.
        for (int k = 0; k < PageGrid::CellCount; ++k) {
            // Cell 37, for example, stands in row 2, column 5, at 72 + 160 = 232 across and 8 + 64
            // = 72 down.
            const QRect r = PageGrid::cellRect(k);
            QCOMPARE(r.translated(w.grid()->pos()), QRect(72 + 32 * (k % 16), 8 + 32 * (k / 16), 32, 32));
            // Both extreme corners must map back to the cell. The bottom right corner of a QRect
            // is the last pixel inside it, so an error of one pixel at a border would return a
            // neighbour here.
            QCOMPARE(PageGrid::cellAt(r.topLeft()), k);
            QCOMPARE(PageGrid::cellAt(r.bottomRight()), k);
        }
        // The offset column belongs to no cell: a point there gives -1, which must not be used as
        // an index.
        QCOMPARE(PageGrid::cellAt(PageGrid::offsetColumnRect().topLeft()), -1);
    }

    void startupStatusRow_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QPoint>("position");
        // The places leave room for the text at 7 pixels a character. "Offset:" takes 49 pixels
        // from 8 and ends at 57, before the offset at 64; the hint has 28 characters, takes 196
        // from 408 and ends at 604, inside the width of 609.
        QTest::newRow("Offset:") << "Offset:" << QPoint(8, 336);
        QTest::newRow("lblOffset") << "0x00000000" << QPoint(64, 336);
        QTest::newRow("Color:") << "Color:" << QPoint(152, 336);
        QTest::newRow("lblHex") << "0x00" << QPoint(224, 336);
        QTest::newRow("hint") << "Double-click a color to edit" << QPoint(408, 336);
    }
    void startupStatusRow()
    {
        QFETCH(QString, caption);
        QFETCH(QPoint, position);
        Fixture f;
        QList<QLabel*> found;
        // Only labels placed directly in the central widget count, since the expected positions
        // are relative to it.
        for (QLabel* label : f.w().centralWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->text() == caption)
                found << label;
        // Exactly one label must carry the text. The checks below take the first one found, so
        // none would be an access out of range and two would leave open which of them is meant.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0]->pos(), position);
        // The row is laid out for 7 pixels a character.
        QCOMPARE(found[0]->width(), 7 * int(caption.size()));
        QCOMPARE(found[0]->height(), 16);
    }

    void startupMenus()
    {
        Fixture f;
        MainWindow& w = f.w();
        QCOMPARE(w.saveButton()->text(), QStringLiteral("&Save"));

        QStringList shown;
        // Walks two levels. A top entry without a menu, such as About, gives a single line, and
        // items within a menu are indented by two spaces so that the nesting is part of the
        // comparison.
        for (const QAction* top : w.menuBar()->actions()) {
            shown << menuText(top);
            if (const QMenu* menu = top->menu())
                for (const QAction* item : menu->actions())
                    shown << QStringLiteral("  ") + menuText(item);
        }
        // Order, separators, access keys, first shortcuts and check marks are all compared here,
        // so adding or moving a menu item means changing this list as well as the positions in the
        // Edit and View menus checked below.
        const QStringList expected = {
            QStringLiteral("&File"),
            QStringLiteral("  &Open... [Ctrl+O]"),
            QStringLiteral("  &Save... [Ctrl+S]"),
            QStringLiteral("  Sa&ve As... [Ctrl+Shift+S]"),
            QStringLiteral("  -"),
            QStringLiteral("  &Apply Patch..."),
            QStringLiteral("  &Export IPS Patch..."),
            QStringLiteral("  Export &BPS Patch..."),
            QStringLiteral("  &Compare With Original..."),
            QStringLiteral("  -"),
            QStringLiteral("  &Run in Emulator [Ctrl+R]"),
            QStringLiteral("  -"),
            QStringLiteral("  &Quit"),
            QStringLiteral("&Edit"),
            QStringLiteral("  &Undo [Ctrl+Z]"),
            QStringLiteral("  &Redo [Ctrl+Shift+Z]"),
            QStringLiteral("  -"),
            QStringLiteral("  &Goto [F5]"),
            QStringLiteral("  &Find [F3]"),
            QStringLiteral("  Find &Next [F4]"),
            QStringLiteral("  Find &Previous [Shift+F4]"),
            QStringLiteral("  Find &All... [Ctrl+Shift+F]"),
            QStringLiteral("  -"),
            QStringLiteral("  Next C&hange [F9]"),
            QStringLiteral("  Pre&vious Change [Shift+F9]"),
            QStringLiteral("  -"),
            QStringLiteral("  &Copy Value [Ctrl+C]"),
            QStringLiteral("  Copy &Offset [Ctrl+Shift+C]"),
            QStringLiteral("  Copy Game Genie Co&des"),
            QStringLiteral("&View"),
            QStringLiteral("  &Tile Preview [F6]"),
            QStringLiteral("  ROM &Information [Ctrl+I]"),
            QStringLiteral("  &Game [F12]"),
            QStringLiteral("  &Screen [Shift+F12]"),
            QStringLiteral("O&ptions"),
            QStringLiteral("  &Disable editing \"X\" bytes [F7] (checked)"),
            QStringLiteral("  &Hide unlikely values [F8] (checked)"),
            QStringLiteral("  &Mark changed bytes (checked)"),
            QStringLiteral("  -"),
            QStringLiteral("  Color &Table..."),
            QStringLiteral("  Def&ault Colors"),
            QStringLiteral("&About"),
        };
        QCOMPARE(shown, expected);

        // The text list can't tell whether an item is the action that a command id returns. These
        // checks tie positions in the menus to ids.
        QCOMPARE(w.menuBar()->actions().last(), w.action("about"));
        QCOMPARE(w.editMenu()->menuAction(), w.menuBar()->actions().at(1));
        QCOMPARE(w.viewMenu()->menuAction(), w.menuBar()->actions().at(2));
        QCOMPARE(w.viewMenu()->actions().last(), w.action("screen"));
        QCOMPARE(w.viewMenu()->actions().at(2), w.action("game"));
        // Until a capture there is no screen to show.
        QVERIFY(!w.action("screen")->isEnabled());
        const QList<QAction*> edit = w.editMenu()->actions();
        // The count includes the separators at positions 2, 8 and 11; that is why the groups below
        // start at 3, 9 and 12.
        QCOMPARE(edit.size(), 15);
        QCOMPARE(edit[0], w.action("undo"));
        QCOMPARE(edit[1], w.action("redo"));
        QCOMPARE(edit.mid(3, 5), (QList<QAction*>{w.action("goto"), w.action("find"), w.action("findNext"),
                                                  w.action("findPrevious"), w.action("findAll")}));
        QCOMPARE(edit.mid(9, 2), (QList<QAction*>{w.action("nextChange"), w.action("previousChange")}));
        QCOMPARE(edit.mid(12),
                 (QList<QAction*>{w.action("copyValue"), w.action("copyOffset"), w.action("copyGameGenieCodes")}));
        // This command has no shortcut, and its object name is checked as well as its place in the
        // menu.
        QCOMPARE(w.action("copyGameGenieCodes")->objectName(), QStringLiteral("copyGameGenieCodes"));
        QVERIFY(w.action("copyGameGenieCodes")->shortcuts().isEmpty());
        // Ctrl+Y is a second Redo key; the menu shows the first.
        QCOMPARE(w.action("redo")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
        QVERIFY(!w.action("undo")->isEnabled());
        QVERIFY(!w.action("redo")->isEnabled());
        // Goto and Find take a second key after the one they show; Quit has none.
        QCOMPARE(w.action("goto")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("F5")), QKeySequence(QStringLiteral("Ctrl+G"))}));
        QCOMPARE(w.action("find")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("F3")), QKeySequence(QStringLiteral("Ctrl+F"))}));
        QCOMPARE(w.action("quit")->shortcuts(), QList<QKeySequence>{});
    }

    // Every command is reached by its id, each its own action; another id finds nothing.
    void commandIds()
    {
        Fixture f;
        const QStringList ids = {
            "open",       "save",           "saveAs",         "applyPatch",      "exportPatch",
            "runInEmulator", "compare",     "quit",           "undo",            "redo",
            "goto",       "find",           "findNext",       "findPrevious",    "findAll",
            "nextChange", "previousChange", "copyValue",      "copyOffset",      "romInformation",
            "tilePreview", "disableXEditing", "hideUnlikelyValues", "markChangedBytes", "about",
            "colorTable", "defaultColors",
        };
        // A set keeps one entry for an action that comes up twice, so its size equals the number
        // of ids only if no two ids lead to the same action.
        QSet<QAction*> actions;
        for (const QString& id : ids) {
            QAction* a = f.w().action(id);
            QVERIFY2(a != nullptr, qPrintable(id));
            actions.insert(a);
        }
        QCOMPARE(actions.size(), ids.size());
        // Neither an unknown name nor the empty one may fall back to some action; callers get a
        // null pointer and have to expect it.
        QCOMPARE(f.w().action(QStringLiteral("openAction")), nullptr);
        QCOMPARE(f.w().action(QString()), nullptr);
    }

    void startupPalette_data()
    {
        // The kind travels as a plain int, a type the test table can store without registering the
        // enum, and is cast back when the fixture is built.
        QTest::addColumn<int>("palette");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::addColumn<bool>("coloured");
        QTest::newRow("192 bytes") << int(PaletteFile::Good) << QString() << true;
        QTest::newRow("191 bytes") << int(PaletteFile::Short) << "The palette file must be 192 bytes" << false;
        QTest::newRow("193 bytes") << int(PaletteFile::Long) << "The palette file must be 192 bytes" << false;
        QTest::newRow("no palette file") << int(PaletteFile::None) << QString() << false;
    }
    void startupPalette()
    {
        QFETCH(int, palette);
        QFETCH(QString, message);
        QFETCH(bool, coloured);
        Fixture f(static_cast<PaletteFile>(palette));

        // The palette is read while the window is built, before it is shown.
        QCOMPARE(f.prompts.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(f.prompts.messages[0].text, message);
            QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
            QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
        }

        // 160 ramp bytes fill one page with the 64 colour numbers two and a half times, so in the
        // first 64 cells the cell index equals its colour number.
        f.openBytes(ramp(160));
        for (int k : {0x00, 0x0F, 0x20, 0x3F}) {
            // The captions come from the bytes and must be right even without a palette; only the
            // background depends on it and stays black when the file was missing or refused.
            QCOMPARE(cellCaption(f.w(), k), padHex(hexText(std::uint32_t(k)), 2));
            QCOMPARE(cellBack(f.w(), k), coloured ? paletteColor(k) : Black);
        }
    }

    // Before a file is open the grid takes no clicks.
    void startupGridTakesNoClicks()
    {
        Fixture f;
        // The labels must keep their starting text. Had the click been taken, the offset would
        // read 0x00000005.
        f.click(5);
        QCOMPARE(f.w().offsetLabel()->text(), QStringLiteral("0x00000000"));
        QCOMPARE(f.w().valueLabel()->text(), QStringLiteral("0x00"));
    }

    // ---- Open ----

    void openCancelled_data()
    {
        QTest::addColumn<bool>("fileOpen");
        QTest::newRow("no file open") << false;
        QTest::newRow("a file open") << true;
    }
    void openCancelled()
    {
        QFETCH(bool, fileOpen);
        Fixture f;
        if (fileOpen)
            f.openBusyFile();
        // The snapshot is compared as a whole before and after. With the busy file open it starts
        // from a scrolled view and a selected cell, so a cancelled dialog can't quietly reset
        // either.
        const QStringList before = f.snap();
        // No value stands for a dialog that was closed without choosing a file.
        f.open(std::nullopt);
        QCOMPARE(f.snap(), before);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // A path that cannot be read ends the command quietly.
    void openUnreadable_data()
    {
        QTest::addColumn<bool>("fileOpen");
        QTest::newRow("no file open") << false;
        QTest::newRow("a file open") << true;
    }
    void openUnreadable()
    {
        QFETCH(bool, fileOpen);
        Fixture f;
        if (fileOpen)
            f.openBusyFile();
        const QString directory = f.pathOf(QStringLiteral("folder.nes"));
        // A folder exists but can't be read as a file, which makes the open fail without depending
        // on file permissions.
        QVERIFY(QDir().mkdir(directory));
        const QStringList before = f.snap();
        f.open(directory);
        QCOMPARE(f.snap(), before);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void openLoaded_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("lastPage");
        // The last page is (size - 1) / 160, and 0 for an empty file: 160 bytes still fit on page
        // 0, while byte 161 starts page 1. The largest size, 5242720, is 32767 pages, so the last
        // one is 32766.
        QTest::newRow("empty file") << 0 << 0;
        QTest::newRow("1 byte") << 1 << 0;
        QTest::newRow("one full page") << 160 << 0;
        QTest::newRow("one byte on page 1") << 161 << 1;
        QTest::newRow("10000 bytes") << 10000 << 62;
        QTest::newRow("largest file") << 5242720 << 32766;
    }
    void openLoaded()
    {
        QFETCH(int, size);
        QFETCH(int, lastPage);
        Fixture f;
        MainWindow& w = f.w();
        // A previous file, scrolled, with a colour cell selected (3F at offset 0x17F).
        f.openBytes(ramp(20000), QStringLiteral("previous.nes"));
        w.grid()->pageScrollBar()->setValue(2);
        f.click(63);
        QCOMPARE(w.offsetLabel()->text(), QStringLiteral("0x0000017F"));
        QCOMPARE(w.valueLabel()->text(), QStringLiteral("0x3F"));

        const QByteArray bytes = ramp(size);
        const QString path = f.openBytes(bytes);

        QVERIFY(f.prompts.messages.isEmpty());
        // The bytes are compared first, because the expected pages below are computed from the
        // document itself and would agree with a wrongly loaded buffer.
        QCOMPARE(romBytes(f.document), bytes);
        // The range of the bar has to shrink or grow with the new file; the previous 20000 bytes
        // had 124 as their last page.
        QCOMPARE(w.grid()->pageScrollBar()->maximum(), lastPage);
        QCOMPARE(w.grid()->pageScrollBar()->value(), 0);
        QCOMPARE(w.offsetLabel()->text(), QStringLiteral("0x00000000"));
        QCOMPARE(enabled(w), AllFileControls);
        QCOMPARE(w.saveTarget(), path);
        QCOMPARE(f.topLine(), QStringLiteral("00000000"));
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, 0));
        // The value display shows the new file's byte at 0: 00, or "X" when no run of four fits.
        const bool coloured = size >= 4;
        QCOMPARE(w.valueLabel()->text(), coloured ? QStringLiteral("0x00") : QStringLiteral("N/A"));
        QCOMPARE(backColorOf(*w.valueSwatch()), coloured ? paletteColor(0) : Black);

        // The last page is reachable and shows the last byte.
        w.grid()->pageScrollBar()->setValue(w.grid()->pageScrollBar()->maximum());
        // The page is drawn from lastPage * 160. In the 161-byte file that is offset 160, with a
        // single byte and 159 cells past the end.
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, lastPage * 160));
    }

    void openTooLargeAfterLoaded()
    {
        Fixture f;
        MainWindow& w = f.w();
        const QByteArray loaded = ramp(10000);
        const QString loadedPath = f.openBytes(loaded, QStringLiteral("loaded.nes"));
        w.grid()->pageScrollBar()->setValue(5);
        f.click(9);
        // 5 * 160 + 9 = 809, hex 329.
        QCOMPARE(w.offsetLabel()->text(), QStringLiteral("0x00000329"));

        const QByteArray huge(5242721, char(0x0F));
        QString topLineWhileShown;
        // The box is modal to the user, so what the window shows behind it matters. The callback
        // runs while the message is raised and notes the top line, which must still be that of
        // page 5: 800, hex 320.
        f.prompts.onMessage = [&](const FakePrompts::Message&) { topLineWhileShown = f.topLine(); };
        const QString hugePath = f.openBytes(huge, QStringLiteral("huge.nes"));

        // The window shows the box the load's refusal calls for, before page 0 is drawn.
        QCOMPARE(f.prompts.messages, QList<FakePrompts::Message>{TooLargeMessage});
        QCOMPARE(topLineWhileShown, QStringLiteral("00000320"));
        // A refused load keeps the old buffer, its scroll range and its save target. View and
        // selection go back to offset 0 all the same, so this path is not the same as a cancelled
        // open.
        QCOMPARE(romBytes(f.document), loaded);
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, 0));
        QCOMPARE(f.topLine(), QStringLiteral("00000000"));
        QCOMPARE(w.offsetLabel()->text(), QStringLiteral("0x00000000"));
        QCOMPARE(w.grid()->pageScrollBar()->value(), 0);
        QCOMPARE(w.grid()->pageScrollBar()->maximum(), 62);
        QCOMPARE(w.saveTarget(), loadedPath);
        QCOMPARE(enabled(w), AllFileControls);

        // Save goes to the file the buffer came from, never to the refused one.
        QVERIFY(f.document.setByte(3, 0x2A));
        w.action("save")->trigger();
        // Still the one message from the refused open, so the save itself raised none.
        QCOMPARE(f.prompts.messages.size(), 1);
        QByteArray edited = loaded;
        edited[3] = char(0x2A);
        QCOMPARE(fileBytes(loadedPath), edited);
        QCOMPARE(fileBytes(hugePath), huge);
    }

    void openTooLargeFirst()
    {
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(QByteArray(5242721, char(0x0F)), QStringLiteral("huge.nes"));

        QCOMPARE(f.prompts.messages, QList<FakePrompts::Message>{TooLargeMessage});
        // With no earlier file the buffer stays empty, and the commands that need a file stay
        // disabled although page 0 has been drawn.
        QCOMPARE(f.document.size(), 0);
        QCOMPARE(enabled(w), QString());
        QCOMPARE(w.saveTarget(), QString());
        QCOMPARE(w.grid()->pageScrollBar()->maximum(), 0);
        // Page 0 of the empty buffer.
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, 0));
        // Offset 0 already lies past the end of an empty buffer, hence X. The blank cells of a
        // window that has just started are gone at this point.
        QCOMPARE(cellCaption(w, 0), QStringLiteral("X"));

        // The grid still takes no clicks.
        f.click(5);
        QCOMPARE(w.offsetLabel()->text(), QStringLiteral("0x00000000"));
        QCOMPARE(w.valueLabel()->text(), QStringLiteral("0x00"));
    }

    // ---- paging ----

    void paging_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("value set") << "value";
        QTest::newRow("thumb dragged") << "drag";
        QTest::newRow("arrow click") << "single step";
        QTest::newRow("track click") << "page step";
        QTest::newRow("arrow key after clicking the bar") << "arrow key";
    }
    void paging()
    {
        QFETCH(QString, how);
        Fixture f;
        MainWindow& w = f.w();
        QScrollBar& bar = *w.grid()->pageScrollBar();
        f.openBytes(ramp(10000));
        f.click(4);
        // Offset and value joined into one string, to be compared again after paging: the
        // selection belongs to a byte and stays with it when the view moves on.
        const QString selection = w.offsetLabel()->text() + w.valueLabel()->text();

        if (how == QLatin1String("value")) {
            bar.setValue(3);
        } else if (how == QLatin1String("drag")) {
            // Setting the slider down and then its position imitates a drag. The view follows the
            // position at once, to A0 for page 1, while the bar's value is settled only when the
            // slider is let go.
            bar.setSliderDown(true);
            bar.setSliderPosition(1);
            QCOMPARE(f.topLine(), QStringLiteral("000000A0"));
            bar.setSliderPosition(3);
            // Each step of the drag draws; the value follows on release.
            QCOMPARE(f.topLine(), QStringLiteral("000001E0"));
            QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, 480));
            bar.setSliderDown(false);
        } else if (how == QLatin1String("arrow key")) {
            // A click on the bar's down arrow pages once and gives the bar the
            // keyboard, so the arrow keys page on from there.
            QVERIFY(f.activate());
            // Three pixels above the lower edge lies within the down arrow. A real click is
            // needed, since calling setValue would not give the bar the keyboard focus that the
            // two key presses rely on.
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, bar.height() - 3));
            QCOMPARE(bar.value(), 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        } else {
            // Starting from 2, one step must lead to 3. A single step and a page step both move by
            // one page, so the two rows share their expected end.
            bar.setValue(2);
            bar.triggerAction(how == QLatin1String("single step") ? QAbstractSlider::SliderSingleStepAdd
                                                                  : QAbstractSlider::SliderPageStepAdd);
        }

        // The ways of paging all end on page 3, which starts at 3 * 160 = 480, hex 1E0, so one set
        // of checks serves them all.
        QCOMPARE(bar.value(), 3);
        QCOMPARE(f.topLine(), QStringLiteral("000001E0"));
        QCOMPARE(cellTag(w, 0), QStringLiteral("1E0"));
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, 480));
        QCOMPARE(w.offsetLabel()->text() + w.valueLabel()->text(), selection);
    }

    // ---- selection ----

    void selection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("value");
        QTest::addColumn<uint>("swatch");

        QByteArray patched = ramp(10000);
        // The marker FF is above 3F and so is no colour number. Placed at 199 and 201 it cuts the
        // byte at 200 off from its neighbours, a run of one, which hides that byte although its
        // own value would be valid.
        patched[100] = char(0xFF);  // not a colour number
        patched[199] = char(0xFF);  // a colour number on its own at 200, hidden
        patched[201] = char(0xFF);

        // The offset is page * 160 + cell: 2 * 160 + 21 = 341, hex 155. The ramp holds 341 mod 64
        // = 21 there, hex 15.
        QTest::newRow("cell 21 of the page at 320")
            << ramp(10000) << 2 << 21 << "0x00000155" << "0x15" << uint(paletteColor(0x15));
        QTest::newRow("colour 3F") << ramp(10000) << 0 << 63 << "0x0000003F" << "0x3F" << uint(paletteColor(0x3F));
        QTest::newRow("colour 00") << ramp(10000) << 0 << 0 << "0x00000000" << "0x00" << uint(paletteColor(0));
        QTest::newRow("X: not a colour number") << patched << 0 << 100 << "0x00000064" << "N/A" << uint(Black);
        QTest::newRow("X: hidden colour number") << patched << 1 << 40 << "0x000000C8" << "N/A" << uint(Black);
        // A file of 1000 bytes ends on page 6, which starts at 960. Cell 39 is the last byte, 999,
        // and cell 50 stands for 1010, an offset with no byte behind it that can still be
        // selected.
        QTest::newRow("last byte") << ramp(1000) << 6 << 39 << "0x000003E7" << "0x27" << uint(paletteColor(0x27));
        QTest::newRow("past the end") << ramp(1000) << 6 << 50 << "0x000003F2" << "N/A" << uint(Black);
        QTest::newRow("past the end of an empty file") << QByteArray() << 0 << 159 << "0x0000009F" << "N/A" << uint(Black);
    }
    void selection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, page);
        QFETCH(int, cell);
        QFETCH(QString, offset);
        QFETCH(QString, value);
        QFETCH(uint, swatch);
        Fixture f;
        MainWindow& w = f.w();
        // Measured before the file is opened, while the label still shows its first text, so it
        // serves as the reference width for any value of four characters.
        const int fourCharacters = w.valueLabel()->width();  // "0x" and two digits, before any file
        f.openBytes(bytes);
        w.grid()->pageScrollBar()->setValue(page);
        // A different selection first, so every part of the display has to change.
        if (cell != 5 && cellCaption(w, 5) != QLatin1String("X")) {
            f.click(5);
            QVERIFY(w.offsetLabel()->text() != offset);
        }
        f.click(cell);
        QCOMPARE(w.offsetLabel()->text(), offset);
        QCOMPARE(w.valueLabel()->text(), value);
        QCOMPARE(backColorOf(*w.valueSwatch()), std::uint32_t(swatch));
        // The selection object is checked as well as the label. The text is read back as hex after
        // dropping "0x".
        QCOMPARE(f.selection.offset(), std::int32_t(offset.mid(2).toUInt(nullptr, 16)));
        // The labels size themselves to their new text ("N/A" is narrower than "0x3F").
        QCOMPARE(w.valueLabel()->width(), w.valueLabel()->sizeHint().width());
        QCOMPARE(w.offsetLabel()->width(), w.offsetLabel()->sizeHint().width());
        // The label has to shrink for the three characters of N/A and return to the reference
        // width for a value such as 0x3F; a width kept from the earlier text would fail one of the
        // two.
        if (value == QLatin1String("N/A"))
            QVERIFY(w.valueLabel()->width() < fourCharacters);
        else
            QCOMPARE(w.valueLabel()->width(), fourCharacters);
        // Selecting draws nothing.
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, page * 160));
    }

    // The selected cell is framed while it is on the page shown, in whichever of
    // black and white stands out on it (grey palette: 00-1D dark, 1E-3F light).
    void selectionFrame_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("framed");  // "cell colour", or empty: no frame
        // With the grey palette the frame colour can be read from the byte: cell 5 holds 05, dark,
        // so white; cell 40 holds 28, light, so black.
        QTest::newRow("before the first open") << "" << "";
        QTest::newRow("a refused first open") << "open huge" << "";
        QTest::newRow("after an open: offset 0") << "open a.nes" << "0 white";
        QTest::newRow("a dark cell clicked") << "open a.nes; click 5" << "5 white";
        QTest::newRow("a light cell clicked") << "open a.nes; click 40" << "40 black";
        // Page 12 of the 2000-byte file starts at 1920 and has 80 bytes, so cell 100 is past the
        // end. Its background is black and its frame therefore white.
        QTest::newRow("a cell past the end") << "open a.nes; scroll 12; click 100" << "100 white";
        QTest::newRow("paged away") << "open a.nes; click 5; scroll 1" << "";
        QTest::newRow("paged back") << "open a.nes; click 5; scroll 1; scroll 0" << "5 white";
        // Offset 1F4 is 500 and holds 34, a light grey. The view starts at the hit, so the frame
        // is on cell 0.
        QTest::newRow("a find: its hit in cell 0") << "open a.nes; click 5; find 1F4" << "0 black";
        QTest::newRow("a go-to: the byte gone to in cell 0") << "open a.nes; click 5; goto 1F4" << "0 black";
        QTest::newRow("a go-to onto a dark byte") << "open a.nes; click 40; goto 1D" << "0 white";
        // Offset 28 is cell 40. Undo brings back the light 28 and the frame is black; with redo
        // the byte is the dark 05 again and the frame has to turn white on the same cell.
        QTest::newRow("an undo: the byte it takes back") << "open a.nes; click 5; set 28=05; undo" << "40 black";
        QTest::newRow("a redo: the byte's new colour") << "open a.nes; click 5; set 28=05; undo; redo" << "40 white";
        // Undo returns to the page that starts at 480, where offset 500 is cell 20. The frame must
        // be on the byte that changed, not on the cell selected before.
        QTest::newRow("an undo on another page") << "open a.nes; scroll 3; set 1F4=05; scroll 0; undo" << "20 black";
        QTest::newRow("another open: offset 0 again") << "open a.nes; click 40; open b.nes" << "0 white";
    }
    void selectionFrame()
    {
        QFETCH(QString, steps);
        QFETCH(QString, framed);
        // The grey palette is essential: the expected frame colours are worked out from its
        // brightness.
        Fixture f(PaletteFile::Grey);
        runSteps(f, steps);
        QCOMPARE(framedCells(f.w()), framed);
    }

    // ---- keys on the grid ----

    // Each row opens a ramp of size bytes (byte k is k mod 64), runs steps, then
    // presses keys on the grid.
    void gridKeys_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("scroll");

        QTest::newRow("Right from the first byte") << 1000 << "" << "Right" << 1 << 0 << 0;
        QTest::newRow("Left at the first byte does nothing") << 1000 << "" << "Left" << 0 << 0 << 0;
        QTest::newRow("Up at the first byte does nothing") << 1000 << "" << "Up" << 0 << 0 << 0;
        // Right and Left move by 1, Down and Up by 16. A move that would leave the file does
        // nothing at all; it does not go to the nearest byte.
        QTest::newRow("Down: 16 on") << 1000 << "click 5" << "Down" << 21 << 0 << 0;
        QTest::newRow("three moves") << 1000 << "" << "Right Right Down" << 18 << 0 << 0;
        // Offset 160 is not in the view that starts at 0, so the view changes to the page holding
        // it: 160 / 160 = 1, start 160.
        QTest::newRow("Right off the page's last cell") << 1000 << "click 159" << "Right" << 160 << 160 << 1;
        QTest::newRow("Left off the page's first cell") << 1000 << "scroll 1; click 0" << "Left" << 159 << 0 << 0;
        QTest::newRow("Down off the page's last row") << 1000 << "click 150" << "Down" << 166 << 160 << 1;
        QTest::newRow("Up off the page's first row") << 1000 << "scroll 1; click 3" << "Up" << 147 << 0 << 0;
        QTest::newRow("Right at the last byte does nothing") << 1000 << "scroll 6; click 39" << "Right" << 999 << 960 << 6;
        // 990 + 16 = 1006 is beyond 999, so the selection stays. From 983 the same key lands
        // exactly on the last byte, as the next row shows.
        QTest::newRow("Down in the last 16 bytes does nothing") << 1000 << "scroll 6; click 30" << "Down" << 990 << 960 << 6;
        QTest::newRow("Down onto the last byte") << 1000 << "scroll 6; click 23" << "Down" << 999 << 960 << 6;

        // A find leaves the view at 500, scroll value 3: moves within 500..659 keep that start.
        QTest::newRow("find, Right: same start") << 1000 << "find 1F4" << "Right" << 501 << 500 << 3;
        // 499 lies just above the view. The page that holds it starts at 480, whose scroll value
        // is 3 as before, so the view must move although the bar does not.
        QTest::newRow("find, Left: to the page of 499") << 1000 << "find 1F4" << "Left" << 499 << 480 << 3;
        QTest::newRow("find, Up: to the page of 484") << 1000 << "find 1F4" << "Up" << 484 << 480 << 3;
        QTest::newRow("find, Right off the view") << 1000 << "find 1F4; click 159" << "Right" << 660 << 640 << 4;
        QTest::newRow("find, Down off the view") << 1000 << "find 1F4; click 150" << "Down" << 666 << 640 << 4;
        QTest::newRow("find, Down within the view") << 1000 << "find 1F4; click 140" << "Down" << 656 << 500 << 3;
        // Home and End use the rows as drawn, counted from the view start. Offset 505 is in the
        // row from 500 to 515, not in the row from 496 that a count from the start of the file
        // would give.
        QTest::newRow("find, Home: the view's row") << 1000 << "find 1F4; click 5" << "Home" << 500 << 500 << 3;
        QTest::newRow("find, End: the view's row") << 1000 << "find 1F4; click 5" << "End" << 515 << 500 << 3;
        QTest::newRow("find, PgDown") << 1000 << "find 1F4" << "PgDown" << 660 << 640 << 4;
        QTest::newRow("find, PgUp") << 1000 << "find 1F4" << "PgUp" << 340 << 320 << 2;

        QTest::newRow("Home") << 1000 << "click 21" << "Home" << 16 << 0 << 0;
        QTest::newRow("End") << 1000 << "click 21" << "End" << 31 << 0 << 0;
        QTest::newRow("Home on a row's first cell") << 1000 << "click 16" << "Home" << 16 << 0 << 0;
        // Cell 33 is offset 993 in the row that starts at 992. That row would end at 1007, but the
        // file stops at 999.
        QTest::newRow("End in the last, short row") << 1000 << "scroll 6; click 33" << "End" << 999 << 960 << 6;
        QTest::newRow("PgDown") << 1000 << "click 5" << "PgDown" << 165 << 160 << 1;
        // Unlike the arrow keys, the page keys stop at the border instead of doing nothing: 960 +
        // 160 = 1120 becomes 999, and 100 - 160 becomes 0.
        QTest::newRow("PgDown stops at the last byte") << 1000 << "scroll 6; click 0" << "PgDown" << 999 << 960 << 6;
        QTest::newRow("PgUp") << 1000 << "scroll 1; click 10" << "PgUp" << 10 << 0 << 0;
        QTest::newRow("PgUp stops at the first byte") << 1000 << "click 100" << "PgUp" << 0 << 0 << 0;
        QTest::newRow("Ctrl+End") << 1000 << "" << "Ctrl+End" << 999 << 960 << 6;
        QTest::newRow("Ctrl+End, Ctrl+Home") << 1000 << "" << "Ctrl+End Ctrl+Home" << 0 << 0 << 0;

        // A go-to selects the byte it goes to, as a find does: the keys go on from there.
        QTest::newRow("go-to, Right: on from the byte gone to") << 1000 << "click 7; goto 1F4" << "Right" << 501 << 500 << 3;
        QTest::newRow("go-to, Up: to the page of 484") << 1000 << "click 7; goto 1F4" << "Up" << 484 << 480 << 3;

        // Cells past the end stand for offsets there; keys lead back into the buffer only.
        QTest::newRow("past the end, Left does nothing") << 1000 << "scroll 6; click 50" << "Left" << 1010 << 960 << 6;
        QTest::newRow("past the end, PgDown does nothing") << 1000 << "scroll 6; click 50" << "PgDown" << 1010 << 960 << 6;
        QTest::newRow("past the end, PgUp") << 1000 << "scroll 6; click 50" << "PgUp" << 850 << 800 << 5;
        QTest::newRow("just past the end, Left") << 1000 << "scroll 6; click 40" << "Left" << 999 << 960 << 6;
        // An empty file has no byte to move to. The selection stays at 0, and keys that aim at the
        // last byte must not arrive at -1.
        QTest::newRow("empty file, Right") << 0 << "" << "Right" << 0 << 0 << 0;
        QTest::newRow("empty file, Ctrl+End") << 0 << "" << "Ctrl+End" << 0 << 0 << 0;
        QTest::newRow("one byte, Ctrl+End") << 1 << "" << "Ctrl+End" << 0 << 0 << 0;
        QTest::newRow("one byte, Right") << 1 << "" << "Right" << 0 << 0 << 0;
    }
    void gridKeys()
    {
        QFETCH(int, size);
        QFETCH(QString, steps);
        QFETCH(QString, keys);
        QFETCH(int, selection);
        QFETCH(int, start);
        QFETCH(int, scroll);
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(ramp(size));
        runSteps(f, steps);
        // Taken after the steps, since those move the selection themselves; only a change made by
        // the keys should lead to the checks at the end.
        const std::int32_t before = f.selection.offset();

        pressKeys(w.grid(), keys);

        QCOMPARE(w.offsetLabel()->text(), selectionText(std::uint32_t(selection)));
        QCOMPARE(w.grid()->viewStart(), start);
        QCOMPARE(w.grid()->pageScrollBar()->value(), scroll);
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, start));
        QVERIFY(f.prompts.messages.isEmpty());
        // Rows in which the keys do nothing may rest on a cell past the end or in an empty file,
        // where no "0x" value is shown. The remaining checks hold only for a selection that has
        // moved onto a byte.
        if (f.selection.offset() == before)
            return;
        // The status row shows the new cell as a click on it would, and it is framed.
        QCOMPARE(w.valueLabel()->text(), QStringLiteral("0x") + cellCaption(w, selection - start));
        QCOMPARE(backColorOf(*w.valueSwatch()), cellBack(w, selection - start));
        QVERIFY2(framedCells(w).startsWith(QString::number(selection - start) + QLatin1Char(' ')), qPrintable(framedCells(w)));
    }

    // A click on a cell and Tab give the grid the keys; the scroll bar keeps its own.
    void gridFocus()
    {
        Fixture f;
        MainWindow& w = f.w();
        QVERIFY(f.activate());
        f.openBytes(ramp(1000));
        // Nothing may have the focus yet, in which case the key goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.grid());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(w.offsetLabel()->text(), selectionText(1));

        // From the scroll bar, whose arrow keys page, a click on a cell brings the keys back.
        w.grid()->pageScrollBar()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The same Down key pages when the bar has the focus and leaves the selection at 1; in the
        // grid it moves the selection by a row.
        QCOMPARE(w.grid()->pageScrollBar()->value(), 1);
        QCOMPARE(w.offsetLabel()->text(), selectionText(1));
        f.click(20);
        QCOMPARE(QApplication::focusWidget(), w.grid());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // On page 1 cell 20 is offset 180, and Down adds 16 to give 196. The scroll value stays 1,
        // so the key did not reach the bar.
        QCOMPARE(w.offsetLabel()->text(), selectionText(196));
        QCOMPARE(w.grid()->pageScrollBar()->value(), 1);
    }

    // ---- copy ----

    void copy_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("item");  // value or offset
        QTest::addColumn<bool>("key");      // Ctrl+C / Ctrl+Shift+C instead of the menu item
        QTest::addColumn<QString>("copied"); // empty: the clipboard keeps what it held

        QTest::newRow("a colour cell's value") << "click 42" << "value" << false << "2A";
        // Copying takes the byte itself, not the text shown: these cells read X and their value
        // N/A, yet A3 and 05 must reach the clipboard.
        QTest::newRow("an X cell's byte") << "click 3" << "value" << false << "A3";
        QTest::newRow("a hidden colour number's byte") << "scroll 1; click 40" << "value" << false << "05";
        QTest::newRow("the value by its key") << "click 42" << "value" << true << "2A";
        // Offset 1010 has no byte, so nothing is copied and the clipboard must not be emptied
        // either. Its offset can still be copied, as the last row shows.
        QTest::newRow("past the end: no value") << "scroll 6; click 50" << "value" << false << "";
        QTest::newRow("after a go-to, the byte gone to") << "click 42; goto 1F4" << "value" << false << "34";
        QTest::newRow("an offset") << "scroll 5; click 0" << "offset" << false << "0x00000320";
        QTest::newRow("the offset by its key") << "scroll 5; click 0" << "offset" << true << "0x00000320";
        QTest::newRow("an offset past the end") << "scroll 6; click 50" << "offset" << false << "0x000003F2";
    }
    void copy()
    {
        QFETCH(QString, steps);
        QFETCH(QString, item);
        QFETCH(bool, key);
        QFETCH(QString, copied);
        Fixture f;
        MainWindow& w = f.w();
        // A ramp with A3 at 3, and 05 alone at 200 among FF bytes.
        QByteArray bytes = ramp(1000);
        // A3 is above 3F and so no colour number. The 05 at 200 is one, but the FF on both sides
        // leave it in a run of one, so it is hidden.
        bytes[3] = char(0xA3);
        bytes[199] = char(0xFF);
        bytes[201] = char(0xFF);
        bytes[200] = char(0x05);
        f.openBytes(bytes);
        runSteps(f, steps);
        // A known text is put there first, so that a command which copies nothing can be told from
        // one that copies an empty string.
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        const QStringList before = f.snap();
        const bool value = item == QLatin1String("value");
        if (key) {
            // Only the rows that use a key need the active window; a triggered action works
            // without it.
            QVERIFY(f.activate());
            QTest::keyClick(&w, Qt::Key_C, value ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            (value ? w.action("copyValue") : w.action("copyOffset"))->trigger();
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("held before") : copied);
        // The steps were taken before the snapshot, so the comparison covers the copy alone: it
        // must not move the view or the selection.
        QCOMPARE(f.snap(), before);
    }

    // ---- the wheel ----

    void wheelPages_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QList<int>>("angles");  // one event each; 120 a notch, negative downwards
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // One notch is one page. Qt turns a notch into three single steps by default, but limits a
        // single event to one page step, which is one page here.
        QTest::newRow("the scroll bar itself, a notch down") << "bar" << QList<int>{-120} << 0 << 1;
        QTest::newRow("a cell, a notch down") << "cell" << QList<int>{-120} << 0 << 1;
        QTest::newRow("a cell, a notch up") << "cell" << QList<int>{120} << 2 << 1;
        QTest::newRow("a cell, up on the first page") << "cell" << QList<int>{120} << 0 << 0;
        QTest::newRow("a cell, down on the last page") << "cell" << QList<int>{-120} << 6 << 6;
        // A fine wheel turns the bar by whole pages only, once its turns add up to one.
        QTest::newRow("the scroll bar, a sixth of a notch") << "bar" << QList<int>{-20} << 0 << 0;
        QTest::newRow("the scroll bar, two sixths of a notch") << "bar" << QList<int>{-20, -20} << 0 << 1;
        QTest::newRow("a cell, a sixth of a notch") << "cell" << QList<int>{-20} << 0 << 0;
        QTest::newRow("a cell, two sixths of a notch") << "cell" << QList<int>{-20, -20} << 0 << 1;
        // Three separate events make three pages, from 1 to 4; the limit of one page applies to an
        // event and not to the whole turn.
        QTest::newRow("the offset column, three notches") << "offsets" << QList<int>{-120, -120, -120} << 1 << 4;
    }
    void wheelPages()
    {
        QFETCH(QString, over);
        QFETCH(QList<int>, angles);
        QFETCH(int, from);
        QFETCH(int, to);
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(ramp(1000));
        w.grid()->pageScrollBar()->setValue(from);
        // Clicked after scrolling, so that the selection is on the page shown at the start and has
        // to survive the turn of the wheel.
        f.click(37);
        const QString selection = w.offsetLabel()->text() + w.valueLabel()->text();
        // Cells and offset column are both drawn by the grid, so the event goes to the same widget
        // and only the point tells the two apart. The bar gets its events directly.
        QWidget* target = over == QLatin1String("bar") ? static_cast<QWidget*>(w.grid()->pageScrollBar()) : w.grid();
        const QPointF at = over == QLatin1String("cell") ? QPointF(PageGrid::cellRect(37).topLeft() + QPoint(4, 4))
                                                         : QPointF(4, 4);
        for (int angle : angles)
            wheel(target, angle, at);
        QCOMPARE(w.grid()->pageScrollBar()->value(), to);
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, to * 160));
        QCOMPARE(w.offsetLabel()->text() + w.valueLabel()->text(), selection);
    }

    // What a command changes on the page reaches the screen: the grid repaints
    // the cells and lines it drew anew, and the frame's old and new cell.
    void repaintsWhatChanged_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("wholePage");  // otherwise cells 7 and 40 (the frame moving)
        QTest::newRow("paging") << "scroll 3" << true;
        QTest::newRow("a go-to") << "goto 1F4" << true;
        // The busy file shows page 2, and offset 20 is on page 0. The undo brings that page into
        // view, so the whole page has to be painted.
        QTest::newRow("an edit and its undo") << "set 20=30; undo" << true;
        QTest::newRow("Hide unlikely values") << "hide" << true;
        QTest::newRow("a click") << "click 40" << false;
    }
    void repaintsWhatChanged()
    {
        QFETCH(QString, steps);
        QFETCH(bool, wholePage);
        Fixture f;
        MainWindow& w = f.w();
        // Hidden widgets receive no paint events, so the window must be on the screen before
        // anything can be recorded.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.openBusyFile();
        PaintRecorder painted(*w.grid());
        // Throws away the painting caused by opening and scrolling; what is taken later comes from
        // the step alone.
        painted.take();
        // The option is not a step of the script language, so it is triggered through its action.
        if (steps == QLatin1String("hide"))
            w.action("hideUnlikelyValues")->trigger();
        else
            runSteps(f, steps);
        const QRegion region = painted.take();
        const QRect page = PageGrid::offsetColumnRect().united(PageGrid::cellRect(PageGrid::CellCount - 1));
        if (wholePage) {
            // For a rectangle, QRegion::contains already answers true on an overlap. Full cover is
            // shown by the second part: taking the painted region away from the page must leave
            // nothing.
            QVERIFY2(region.contains(page) && (QRegion(page) - region).isEmpty(), qPrintable(QString::number(region.rectCount())));
        } else {
            // The old frame is on cell 7 and the new one on cell 40. Missing the first would leave
            // a stale frame on the screen. This checks that both were painted, not that nothing
            // else was.
            QVERIFY((QRegion(PageGrid::cellRect(7)) - region).isEmpty());
            QVERIFY((QRegion(PageGrid::cellRect(40)) - region).isEmpty());
        }
    }

    void wheelBeforeTheFirstOpen()
    {
        Fixture f;
        // Once over a cell and once at the default point. Neither may page, and neither may cause
        // a first drawing, which would fill the offset column.
        wheel(f.w().grid(), -120, PageGrid::cellRect(37).topLeft() + QPoint(4, 4));
        wheel(f.w().grid(), -120);
        QCOMPARE(f.w().grid()->pageScrollBar()->value(), 0);
        QVERIFY(f.w().grid()->offsetColumn().lines().empty());
    }

    // ---- options ----

    void optionToggles_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fileOpen");
        QTest::newRow("F7, a file open") << int(Qt::Key_F7) << true;
        QTest::newRow("F7, no file") << int(Qt::Key_F7) << false;
        QTest::newRow("F8, a file open") << int(Qt::Key_F8) << true;
        QTest::newRow("F8, no file") << int(Qt::Key_F8) << false;
    }
    void optionToggles()
    {
        QFETCH(int, key);
        QFETCH(bool, fileOpen);
        Fixture f;
        MainWindow& w = f.w();
        QVERIFY(f.activate());
        const bool hide = key == Qt::Key_F8;
        QAction* item = hide ? w.action("hideUnlikelyValues") : w.action("disableXEditing");
        // Both options start switched on. The two helpers read the option under test and the one
        // beside it, so the loop can check that a key changes its own and leaves the other alone.
        const auto flag = [&w, hide] { return hide ? w.options().hideUnlikelyValues : w.options().disableXEditing; };
        const auto other = [&w, hide] { return hide ? w.options().disableXEditing : w.options().hideUnlikelyValues; };

        if (fileOpen) {
            // A colour number alone at 508 shows only while the option is off;
            // the go-to leaves the view at 500, off the 160-byte grid.
            QByteArray bytes = ramp(1000);
            // Offset 508 holds 508 mod 64 = 60, hex 3C. The FF on either side cut it off, and with
            // the view at 500 it is cell 8.
            bytes[507] = char(0xFF);
            bytes[509] = char(0xFF);
            f.openBytes(bytes);
            f.gotoOffset(QStringLiteral("1F4"));
            QCOMPARE(f.topLine(), QStringLiteral("000001F4"));
            f.click(8);
            QCOMPARE(w.valueLabel()->text(), QStringLiteral("N/A"));
        }

        // Two presses: the first switches the option off, the second on again. Each pass takes its
        // own snapshot, since the first may have changed the page and the value.
        for (const bool expected : {false, true}) {
            const QStringList before = pageShown(w);
            const QString selection = w.offsetLabel()->text() + w.valueLabel()->text();
            QTest::keyClick(&w, Qt::Key(key));
            QCOMPARE(flag(), expected);
            QCOMPARE(item->isChecked(), expected);
            QVERIFY(other());
            // The value follows the rule: the lone 3C selected shows only while nothing is hidden.
            const QString value = !hide || !fileOpen ? selection.mid(10)
                                  : expected         ? QStringLiteral("N/A")
                                                     : QStringLiteral("0x3C");
            QCOMPARE(w.offsetLabel()->text() + w.valueLabel()->text(), selection.left(10) + value);
            // F7 governs editing, not display, so the page must be exactly as before, even the odd
            // view start at 500.
            if (!hide) {
                QCOMPARE(pageShown(w), before);
                continue;
            }
            // Redrawn from the scroll value: the page at 480, not 500.
            QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, w.grid()->pageScrollBar()->value() * 160));
            if (fileOpen) {
                QCOMPARE(f.topLine(), QStringLiteral("000001E0"));
                // After the redraw the view starts at 480, and offset 508 moves from cell 8 to
                // cell 28. The selection keeps its offset.
                QCOMPARE(cellCaption(w, 28), expected ? QStringLiteral("X") : QStringLiteral("3C"));
            } else {
                QStringList lines;
                for (const OffsetColumn::Line& line : w.grid()->offsetColumn().lines())
                    lines << line.text;
                // Without a file the key still causes a drawing: page 0 of the empty buffer, with
                // ten offset lines where there were none and X in the cells.
                QCOMPARE(lines.join(QLatin1Char(' ')),
                         QStringLiteral("00000000 00000010 00000020 00000030 00000040 00000050 00000060 "
                                        "00000070 00000080 00000090"));
                for (int k = 0; k < PageGrid::CellCount; ++k) {
                    QCOMPARE(cellCaption(w, k), QStringLiteral("X"));
                    QCOMPARE(cellBack(w, k), Black);
                    QCOMPARE(cellFore(w, k), White);
                }
            }
        }
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // F5 and F3 wait for the first successful open.
    void editShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("F5 Goto") << int(Qt::Key_F5);
        QTest::newRow("F3 Find") << int(Qt::Key_F3);
    }
    void editShortcuts()
    {
        QFETCH(int, key);
        Fixture f;
        MainWindow& w = f.w();
        QList<QDialog*> shown;
        // Find would open a modal dialog and wait for a user. The replacement only notes which
        // dialog was to be run and returns at once.
        w.editCommands().setModalRunner([&shown](QDialog& dialog) { shown << &dialog; });
        QVERIFY(f.activate());
        // Goto asks through the prompts and Find through the dialog runner, so each key is counted
        // where it leaves its trace.
        const auto ran = [&] { return key == Qt::Key_F5 ? int(f.prompts.inputPrompts.size()) : int(shown.size()); };

        QTest::keyClick(&w, Qt::Key(key));
        QCOMPARE(ran(), 0);
        // A refused file must not count as an open one: the keys stay without effect until the
        // load of 1000 bytes succeeds.
        f.openBytes(QByteArray(5242721, char(0x0F)), QStringLiteral("huge.nes"));
        QTest::keyClick(&w, Qt::Key(key));
        QCOMPARE(ran(), 0);

        f.openBytes(ramp(1000));
        QTest::keyClick(&w, Qt::Key(key));
        QCOMPARE(ran(), 1);
        if (key == Qt::Key_F3) {
            QCOMPARE(shown[0], static_cast<QDialog*>(w.editCommands().findDialog()));
            // Being a child of the window ties the dialog's lifetime to it.
            QCOMPARE(shown[0]->parent(), &w);
        }
    }

    // The Ctrl keys: Open's from the start, the others only once a file is open,
    // with their items.
    void ctrlKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fromStart");
        QTest::newRow("Ctrl+O Open") << "Ctrl+O" << true;
        QTest::newRow("Ctrl+S Save") << "Ctrl+S" << false;
        QTest::newRow("Ctrl+G Goto") << "Ctrl+G" << false;
        QTest::newRow("Ctrl+F Find") << "Ctrl+F" << false;
        QTest::newRow("Ctrl+C Copy Value") << "Ctrl+C" << false;
        QTest::newRow("Ctrl+Shift+C Copy Offset") << "Ctrl+Shift+C" << false;
    }
    void ctrlKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, fromStart);
        Fixture f;
        MainWindow& w = f.w();
        int dialogs = 0;
        // Counts dialogs instead of running them; a real modal dialog would hold up the test.
        w.editCommands().setModalRunner([&dialogs](QDialog&) { ++dialogs; });
        QVERIFY(f.activate());
        QString path;
        // Whether the key ran its command: each command leaves its own trace.
        const auto acts = [&] {
            // One cancelled answer is queued. If the queue is empty afterwards, the key asked for
            // a file.
            f.prompts.files = {std::nullopt};
            const qsizetype asked = f.prompts.inputPrompts.size();
            const qsizetype messages = f.prompts.messages.size();
            const qsizetype questions = f.prompts.questions.size();
            const int shown = dialogs;
            QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
            // Changing byte 0 makes the buffer differ from the disk, so the two can only agree
            // again if the key saved. The edit also means that Open first has a question to ask,
            // which counts as a trace too.
            if (!path.isEmpty())
                f.document.setByte(0, std::uint8_t(f.buffer()[0] + 1));
            pressKeys(&w, key);
            const bool saved = !path.isEmpty() && readFile(path) == f.buffer();
            const bool ran = f.prompts.files.isEmpty() || f.prompts.inputPrompts.size() > asked ||
                             f.prompts.messages.size() > messages || f.prompts.questions.size() > questions ||
                             dialogs > shown || saved ||
                             QGuiApplication::clipboard()->text() != QLatin1String("held before");
            // Most of the keys don't ask for a file and leave the queued answer behind; it is
            // removed so that the next call starts clean.
            f.prompts.files.clear();
            return ran;
        };

        QCOMPARE(acts(), fromStart);
        f.openBytes(QByteArray(5242721, char(0x0F)), QStringLiteral("huge.nes"));
        // The refusal raised its own message. It is removed so that the last check sees only
        // messages from the keys.
        f.prompts.messages.clear();
        QCOMPARE(acts(), fromStart);
        // The path stays empty until here, which keeps the helper from editing or reading a file
        // that was not opened.
        path = f.openBytes(ramp(1000));
        QCOMPARE(acts(), true);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // ---- Save ----

    void save_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("menu item") << false;
        QTest::newRow("button") << true;
    }
    void save()
    {
        QFETCH(bool, button);
        Fixture f;
        MainWindow& w = f.w();
        const QString path = f.openBusyFile();
        // First and last byte of the file are changed while page 2 is shown, so a save that wrote
        // only the visible page would be caught.
        QVERIFY(f.document.setByte(0, 0x21));
        QVERIFY(f.document.setByte(9999, 0x3E));
        // Taken after the edits and before the save: saving must leave the scrolled view and the
        // selection alone.
        const QStringList before = f.snap();

        if (button)
            QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        else
            w.action("save")->trigger();

        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(fileBytes(path), romBytes(f.document));
        QCOMPARE(f.snap(), before);
    }

    void saveFails()
    {
        Fixture f;
        MainWindow& w = f.w();
        const QString path = f.openBusyFile();
        QVERIFY(f.document.setByte(0, 0x21));
        // A folder now stands at the path of the file, so it can't be opened for writing. This
        // needs no change of permissions and is easily undone below.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        const QStringList before = f.snap();

        w.action("save")->trigger();

        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
        QVERIFY2(f.prompts.messages[0].text.startsWith(QLatin1String("The file could not be saved")),
                 qPrintable(f.prompts.messages[0].text));
        // The failure is reported once and the state of the window is as before, so the user can
        // try again.
        QCOMPARE(f.snap(), before);

        // The program goes on: once the path is free again, Save works.
        QVERIFY(QDir().rmdir(path));
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        // The count stays at one, so the second save raised no message, and the edit made before
        // the failure is now on the disk.
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(fileBytes(path), romBytes(f.document));
    }

    // Save As writes the whole buffer to the file named, as typed, which is
    // the save target from then on; a failed one changes nothing.
    void saveAs_data()
    {
        QTest::addColumn<QString>("name");  // "" cancels; "no/folder/..." cannot be written
        QTest::addColumn<bool>("written");
        QTest::newRow("a new file") << "copy.nes" << true;
        QTest::newRow("a name without extension, kept as typed") << "copy" << true;
        QTest::newRow("an existing file, replaced whole") << "old.nes" << true;
        QTest::newRow("cancelled") << "" << false;
        QTest::newRow("a folder that does not exist") << "no/folder/copy.nes" << false;
    }
    void saveAs()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        Fixture f;
        MainWindow& w = f.w();
        const QString path = f.openBusyFile();
        const QByteArray opened = fileBytes(path);
        QVERIFY(f.document.setByte(0, 0x21));
        // The existing file is twice as long as the buffer's 10000 bytes. Writing over it without
        // cutting it off would leave 10000 letters at the end, and the comparison with the buffer
        // would fail.
        f.writeFile(QStringLiteral("old.nes"), QByteArray(20000, 'o'));
        const QStringList before = f.snap();
        const QString target = f.pathOf(name);
        if (name.isEmpty())
            f.prompts.files.append(std::nullopt);
        else
            f.prompts.files.append(target);

        w.action("saveAs")->trigger();

        // The recorded dialog joins title, filters and suggested path. The suggestion is the
        // current save target.
        QCOMPARE(f.prompts.fileDialogs,
                 QStringList{QStringLiteral("Save As|Nes roms (*.nes);;All files (*.*)|") + path});
        QCOMPARE(fileBytes(path), opened);
        if (!written) {
            if (!name.isEmpty()) {
                QCOMPARE(f.prompts.messages.size(), 1);
                // The fixed part of the text is 29 characters long, counting the blank after the
                // colon, so a longer text means that a reason follows it.
                QVERIFY2(f.prompts.messages[0].text.startsWith(QLatin1String("The file could not be saved: ")) &&
                             f.prompts.messages[0].text.size() > 29,
                         qPrintable(f.prompts.messages[0].text));
                QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
            }
            QCOMPARE(f.snap(), before);
            return;
        }
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(fileBytes(target), romBytes(f.document));
        // The target changes only after a successful write. A cancelled or failed attempt returned
        // above with the snapshot unchanged.
        QCOMPARE(w.saveTarget(), target);
        // Save now writes there, and the first file stays as it was opened.
        QVERIFY(f.document.setByte(1, 0x22));
        w.action("save")->trigger();
        QCOMPARE(fileBytes(target), romBytes(f.document));
        QCOMPARE(fileBytes(path), opened);
    }

    // ---- About ----

    void about()
    {
        Fixture f;
        f.w().action("about")->trigger();
        QCOMPARE(f.prompts.messages.size(), 1);
        const FakePrompts::Message& m = f.prompts.messages[0];
        QCOMPARE(m.title, QStringLiteral("About..."));
        QCOMPARE(m.icon, UserPrompts::Icon::Information);
        // The lines are joined by CR LF. Splitting at the pair leaves a lone CR or LF inside a
        // line, which the loop below would find.
        const QStringList lines = m.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        // Only the form of the version is checked, three numbers with dots, so a new version needs
        // no change here.
        QVERIFY2(QRegularExpression(QStringLiteral("^Chromawick v\\d+\\.\\d+\\.\\d+$")).match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        for (const QString& line : lines) {
            QVERIFY(!line.trimmed().isEmpty());
            QVERIFY(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        }
    }

    // ---- Go-to ----

    void gotoOffset_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start");  // -1: refused; -2: nothing at all
        QTest::addColumn<int>("scroll");

        // 1F40 is 8000, and 8000 / 160 = 50. For 1F41 the view starts at 8001 although the scroll
        // value is again 50.
        QTest::newRow("1F40") << 10000 << "1F40" << 8000 << 50;
        QTest::newRow("0x1F41") << 10000 << "0x1F41" << 8001 << 50;
        QTest::newRow("&H10") << 10000 << "&H10" << 16 << 0;
        QTest::newRow("&H1F40") << 10000 << "&H1F40" << 8000 << 50;
        QTest::newRow("lower-case digits") << 10000 << "1f4a" << 8010 << 50;
        // The length of the text does not matter, only its value: eleven digits with leading zeros
        // are still A1, 161.
        QTest::newRow("leading zeros") << 10000 << "000000000A1" << 161 << 1;
        QTest::newRow("0") << 10000 << "0" << 0 << 0;
        QTest::newRow("last byte, 10000") << 10000 << "270F" << 9999 << 62;
        QTest::newRow("last byte, 1000") << 1000 << "3E7" << 999 << 6;
        // The valid range ends at size - 1. In 1000 bytes 3E7 is accepted and 3E8, equal to the
        // size, is refused.
        QTest::newRow("first byte past the end") << 1000 << "3E8" << -1 << 0;
        QTest::newRow("FFFFFFFF") << 10000 << "FFFFFFFF" << -1 << 0;
        // A number that doesn't fit 32 bits must be refused. Cut down to its low part, it could
        // pass for some other offset.
        QTest::newRow("more than 32 bits") << 10000 << "123456789" << -1 << 0;
        // The prefixes are taken only as &H and 0x, in just that case, while the digits may be in
        // either. A prefix without digits is no number.
        QTest::newRow("lower-case &h") << 10000 << "&h10" << -1 << 0;
        QTest::newRow("upper-case 0X") << 10000 << "0X10" << -1 << 0;
        QTest::newRow("not hex") << 10000 << "1G" << -1 << 0;
        QTest::newRow("&H alone") << 10000 << "&H" << -1 << 0;
        QTest::newRow("0x alone") << 10000 << "0x" << -1 << 0;
        QTest::newRow("a blank") << 10000 << " " << -1 << 0;
        QTest::newRow("blank among digits") << 10000 << "1F 40" << -1 << 0;
        QTest::newRow("negative") << 10000 << "-1" << -1 << 0;
        QTest::newRow("cancelled") << 10000 << "" << -2 << 0;
    }
    void gotoOffset()
    {
        QFETCH(int, size);
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, scroll);
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(ramp(size));
        // Page 2 with cell 7 selected differs from the expected results, so a refused or cancelled
        // entry that moved anything would show in the snapshot.
        w.grid()->pageScrollBar()->setValue(2);
        f.click(7);
        const QStringList before = f.snap();

        f.gotoOffset(typed);

        QCOMPARE(f.prompts.inputPrompts, QStringList{QStringLiteral("Enter an offset in hex:|Goto")});
        // An empty entry counts as a cancel and ends without a message, unlike a single blank,
        // which is refused as an invalid address.
        if (start == -2) {
            QVERIFY(f.prompts.messages.isEmpty());
            QCOMPARE(f.snap(), before);
            return;
        }
        if (start == -1) {
            QCOMPARE(f.prompts.messages.size(), 1);
            QCOMPARE(f.prompts.messages[0].text, QStringLiteral("Invalid address!"));
            QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
            QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
            QCOMPARE(f.snap(), before);
            return;
        }
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(w.grid()->pageScrollBar()->value(), scroll);
        QCOMPARE(f.topLine(), hex8(start));
        QCOMPARE(cellTag(w, 0), hexText(std::uint32_t(start)));
        QCOMPARE(cellCaption(w, 0), padHex(hexText(std::uint32_t(start % 64)), 2));
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, start));
        // For a start of 9999 in 10000 bytes the loop begins at cell 1 and checks 159 cells. Where
        // more than a page of bytes follows, it does not run.
        for (int k = size - start; k < PageGrid::CellCount; ++k) {
            QCOMPARE(cellCaption(w, k), QStringLiteral("X"));
            QCOMPARE(cellBack(w, k), Black);
        }
        // The byte gone to is selected as a click on cell 0 would select it.
        QCOMPARE(f.selection.offset(), start);
        QCOMPARE(w.offsetLabel()->text(), selectionText(std::uint32_t(start)));
        QCOMPARE(w.valueLabel()->text(), QStringLiteral("0x") + cellCaption(w, 0));
        QCOMPARE(backColorOf(*w.valueSwatch()), cellBack(w, 0));

        // The next drawing from the scroll bar goes back to the start of the 160-byte page.
        w.grid()->pageScrollBar()->setValue(scroll == 0 ? 1 : scroll - 1);
        w.grid()->pageScrollBar()->setValue(scroll);
        // The odd start is not remembered: after going to 8001 the bar's page 50 is drawn from
        // 8000 again.
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, scroll * 160));
    }

    // Go-to with the scroll value already on the target page still moves the view.
    void gotoWithinCurrentPage()
    {
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(ramp(10000));
        // Page 50 starts at 8000 and already holds offset 8001. The bar's value doesn't change, so
        // no signal from it can cause the drawing; the go-to has to draw the view itself.
        w.grid()->pageScrollBar()->setValue(50);
        f.gotoOffset(QStringLiteral("1F41"));
        QCOMPARE(w.grid()->pageScrollBar()->value(), 50);
        QCOMPARE(f.topLine(), QStringLiteral("00001F41"));
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, 8001));
    }

    // ---- Undo and redo ----

    // Each row starts from a 1000-byte ramp (byte k is k mod 64), opened.
    void undoRedo_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("bytes");      // "OFFSET=VALUE ..." expected afterwards (hex)
        QTest::addColumn<int>("start");         // view start afterwards
        QTest::addColumn<int>("scroll");
        QTest::addColumn<QString>("selection"); // offset label + value label afterwards
        QTest::addColumn<QString>("menu");      // "undo", "redo", both or neither enabled

        // AA is offset 170, cell 10 of page 1, and the ramp holds 170 mod 64 = 42 there, hex 2A.
        // Cell 3 is clicked in between so that the undo has to move the selection.
        QTest::newRow("undo on the page shown")
            << "scroll 1; set AA=11; click 3; undo" << "AA=2A" << 160 << 1 << "0x000000AA 0x2A" << "redo";
        QTest::newRow("redo on the page shown")
            << "scroll 1; set AA=11; undo; click 3; redo" << "AA=11" << 160 << 1 << "0x000000AA 0x11" << "undo";
        // 384 is 900, which lies on page 5 from 800 on. Page 0 is shown when the undo comes, so
        // the view has to go there by itself.
        QTest::newRow("undo moves to the byte's page")
            << "scroll 5; set 384=11; scroll 0; undo" << "384=04" << 800 << 5 << "0x00000384 0x04" << "redo";
        QTest::newRow("redo moves to the byte's page")
            << "scroll 5; set 384=11; undo; scroll 0; redo" << "384=11" << 800 << 5 << "0x00000384 0x11" << "undo";
        // 1FE is 510, inside the view from 500 to 659, so the start stays at 500 and does not snap
        // back to 480.
        QTest::newRow("after a go-to, within the view: same start")
            << "goto 1F4; set 1FE=11; undo" << "1FE=3E" << 500 << 3 << "0x000001FE 0x3E" << "redo";
        // 1EA is 490, just above the view that starts at 500. Its page starts at 480 with scroll
        // value 3, the value the bar already has, so the view must be redrawn without any change
        // of the bar.
        QTest::newRow("after a go-to, off the view on the same scroll page")
            << "goto 1F4; set 1EA=11; undo" << "1EA=2A" << 480 << 3 << "0x000001EA 0x2A" << "redo";
        // The steps come back last one first: 3E7 on page 6, then 5 on page 0. With both undone,
        // only Redo is left.
        QTest::newRow("two edits taken back in turn")
            << "set 5=20; set 3E7=30; undo; undo" << "5=05 3E7=27" << 0 << 0 << "0x00000005 0x05" << "redo";
        // The edit at 6 replaces the undone step at 5. The single redo restores 21 at 6 and leaves
        // 5 as it was, with nothing more to redo.
        QTest::newRow("a new edit drops what could be redone")
            << "set 5=20; undo; set 6=21; undo; redo" << "5=05 6=21" << 0 << 0 << "0x00000006 0x21" << "undo";
        QTest::newRow("the value it has records nothing")
            << "set 5=05" << "5=05" << 0 << 0 << "0x00000000 0x00" << "";
        QTest::newRow("undo after a save") << "set 5=20; save; undo" << "5=05" << 0 << 0 << "0x00000005 0x05" << "redo";
        QTest::newRow("a successful open clears the history")
            << "set 5=20; open other.nes" << "5=05" << 0 << 0 << "0x00000000 0x00" << "";
        QTest::newRow("a refused open keeps the history")
            << "set 5=20; open huge; undo" << "5=05" << 0 << 0 << "0x00000005 0x05" << "redo";
    }
    void undoRedo()
    {
        QFETCH(QString, steps);
        QFETCH(QString, bytes);
        QFETCH(int, start);
        QFETCH(int, scroll);
        QFETCH(QString, selection);
        QFETCH(QString, menu);
        Fixture f;
        MainWindow& w = f.w();
        f.openBytes(ramp(1000));
        QVERIFY(!w.action("undo")->isEnabled());

        runSteps(f, steps);

        for (const QString& item : bytes.split(QLatin1Char(' '))) {
            // The offset is taken from before the equals sign and read as hex; the value after it
            // is compared as text, two digits in upper case.
            const int offset = int(item.section(QLatin1Char('='), 0, 0).toUInt(nullptr, 16));
            QCOMPARE(padHex(hexText(std::uint8_t(f.buffer()[offset])), 2), item.section(QLatin1Char('='), 1));
        }
        // Start and scroll value are checked separately, because after a go-to the start need not
        // be a multiple of 160.
        QCOMPARE(w.grid()->viewStart(), start);
        QCOMPARE(w.grid()->pageScrollBar()->value(), scroll);
        QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, start));
        QCOMPARE(w.offsetLabel()->text() + QLatin1Char(' ') + w.valueLabel()->text(), selection);
        // The swatch is looked up from the value shown, so label and colour must agree with each
        // other as well as with the byte.
        if (w.valueLabel()->text() != QLatin1String("0x00"))
            QCOMPARE(backColorOf(*w.valueSwatch()), paletteColor(int(w.valueLabel()->text().mid(2).toUInt(nullptr, 16))));
        QCOMPARE(w.action("undo")->isEnabled(), menu.contains(QLatin1String("undo")));
        QCOMPARE(w.action("redo")->isEnabled(), menu.contains(QLatin1String("redo")));
        // One row opens a file that is too large and gets that single message; no other text is
        // accepted.
        QVERIFY(f.prompts.messages.isEmpty() || f.prompts.messages == QList<FakePrompts::Message>{TooLargeMessage});
    }

    // The history names its step, and the access keys stay U and R.
    void undoRedoCaptions()
    {
        Fixture f;
        f.openBytes(ramp(100));
        // The edit goes through the document and not through the window, so the captions have to
        // follow the document's history.
        QVERIFY(f.document.setByte(3, 0x21));
        QCOMPARE(f.w().action("undo")->text(), QStringLiteral("&Undo Colour Change"));
        QCOMPARE(f.w().action("redo")->text(), QStringLiteral("&Redo"));
        // The single step moves from one side to the other: Undo loses its description and Redo
        // gains it.
        f.w().action("undo")->trigger();
        QCOMPARE(f.w().action("undo")->text(), QStringLiteral("&Undo"));
        QCOMPARE(f.w().action("redo")->text(), QStringLiteral("&Redo Colour Change"));
    }

    // Save writes what the buffer holds at that moment, whatever was undone before it.
    void undoAfterSaveThenSave()
    {
        Fixture f;
        const QByteArray original = ramp(1000);
        const QString path = f.openBytes(original);
        runSteps(f, QStringLiteral("set 5=20; set 6=21; save"));
        QByteArray edited = original;
        edited[5] = 0x20;
        edited[6] = 0x21;
        QCOMPARE(fileBytes(path), edited);
        // Both steps were made before the save, so the undo has to reach back beyond it, and the
        // second save must write the old bytes again.
        runSteps(f, QStringLiteral("undo; undo; save"));
        QCOMPARE(fileBytes(path), original);
        // One redo brings back the older of the two edits only: 20 at offset 5. Offset 6 keeps the
        // ramp's 06, so the expected bytes are changed to match.
        runSteps(f, QStringLiteral("redo; save"));
        edited[6] = 0x06;
        QCOMPARE(fileBytes(path), edited);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The keys reach the history once there is a step; Ctrl+Y is a second Redo key.
    void undoRedoKeys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("redo");
        QTest::newRow("Ctrl+Z undoes") << int(Qt::ControlModifier) << int(Qt::Key_Z) << false;
        QTest::newRow("Ctrl+Shift+Z redoes") << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_Z) << true;
        QTest::newRow("Ctrl+Y redoes") << int(Qt::ControlModifier) << int(Qt::Key_Y) << true;
    }
    void undoRedoKeys()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(bool, redo);
        Fixture f;
        QVERIFY(f.activate());
        // A refused first file leaves no step: both items stay disabled.
        f.openBytes(QByteArray(5242721, char(0x0F)), QStringLiteral("huge.nes"));
        QVERIFY(!f.w().action("undo")->isEnabled());
        QVERIFY(!f.w().action("redo")->isEnabled());
        f.openBytes(ramp(100));
        QVERIFY(f.document.setByte(3, 0x21));
        // There is something to redo only after an undo, so the redo rows take the step back
        // first. The undo row leaves the edit in place.
        if (redo)
            f.w().action("undo")->trigger();
        QTest::keyClick(&f.w(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Byte 3 of the ramp is 03 and the edit makes it 21; undo must end with the first value
        // and redo with the second.
        QCOMPARE(f.buffer()[3], redo ? char(0x21) : char(0x03));
    }

    // An undo or redo draws the page once, whichever way it comes into view.
    void undoDrawsOnce_data()
    {
        QTest::addColumn<QString>("steps");
        // The rows cover three ways into view: no move at all, a move with a new scroll value, and
        // a move from 500 to 480 while the scroll value stays 3.
        QTest::newRow("on the page shown") << "scroll 1; set AA=11";
        QTest::newRow("on another page") << "scroll 5; set 384=11; scroll 0";
        QTest::newRow("off a go-to view, same scroll page") << "goto 1F4; set 1EA=11";
    }
    void undoDrawsOnce()
    {
        QFETCH(QString, steps);
        Fixture f;
        f.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w()));
        f.openBytes(ramp(1000));
        runSteps(f, steps);
        PaintRecorder painted(*f.w().grid());
        // Empties the record, so the paint events of the open and the steps aren't counted with
        // those of the undo.
        painted.take();
        f.w().action("undo")->trigger();
        // Two would mean that moving the view and showing the changed byte each painted the page;
        // none would leave the old byte on the screen.
        QCOMPARE(painted.takeCount(pageArea()), 1);
        // The view start is taken from the grid because it differs between the rows. Where it
        // should be is checked by undoRedo; here only the drawing has to agree with it.
        QCOMPARE(pageShown(f.w()), pageExpected(f.w(), f.document, f.colors, f.grid().viewStart()));
        f.w().action("redo")->trigger();
        QCOMPARE(painted.takeCount(pageArea()), 1);
        QCOMPARE(pageShown(f.w()), pageExpected(f.w(), f.document, f.colors, f.grid().viewStart()));
    }

    // ---- Quit ----

    void quit()
    {
        Fixture f;
        MainWindow& w = f.w();
        const QString path = f.openBusyFile();
        const QByteArray onDisk = fileBytes(path);
        // Without an unsaved edit there would be nothing to ask about, and the question counted
        // below would not come.
        QVERIFY(f.document.setByte(0, 0x21));  // an unsaved edit
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.prompts.answers = {1};  // Discard

        w.action("quit")->trigger();

        QVERIFY(!w.isVisible());
        // Closing this window is what ends the program's event loop.
        QVERIFY(w.testAttribute(Qt::WA_QuitOnClose));
        // One question for one quit: closing the window must not ask a second time. The bytes on
        // the disk are then still the ones from before the edit.
        QCOMPARE(f.prompts.questions.size(), 1);
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(fileBytes(path), onDisk);
    }
};

// Supplies main with an application object and runs the class. The class is declared in this
// source file and not in a header, so the moc output has to be included below for its slots and
// meta-object to exist.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
