// Knowing what changed, through the main window: the marks on changed cells,
// Edit > Next and Previous Change, File > Compare With Original, and the status
// row that shows the selected byte as it is now.
#include "colorpickerdialog.h"
#include "fakeprompts.h"
#include "ipsbytes.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace testsupport;
using namespace ipsbytes;

namespace {

using Message = FakePrompts::Message;

const QString OriginalDialog = QStringLiteral("Original ROM|Nes roms (*.nes);;All files (*.*)|");

// Colour k is the grey of level 4k: dark (marked and framed white) up to 1D,
// light (marked and framed black) from 1E on.
std::uint32_t grey(int k)
{
    return static_cast<std::uint32_t>(4 * k) * 0x010101u;
}

QByteArray changedAt(QByteArray bytes, const QList<QPair<int, char>>& changes)
{
    for (const auto& [at, value] : changes)
        bytes[at] = value;
    return bytes;
}

// The files a step can open or compare with, beside the 2000-byte ramp opened first.
QByteArray namedFile(const QString& name)
{
    const QByteArray rom = ramp(2000);
    if (name == QLatin1String("diff3"))  // differs from the ramp in three places
        return changedAt(rom, {{7, char(0x30)}, {50, char(0x01)}, {100, char(0xFF)}});
    if (name == QLatin1String("short"))
        return ramp(1996);
    if (name == QLatin1String("long"))
        return ramp(2100);
    if (name == QLatin1String("header.nes"))  // begins with "NES": 4E is no colour number
        return QByteArray("NES\x1A") + rom.mid(4);
    if (name == QLatin1String("other.nes"))
        return rom.mid(10) + rom.left(10);
    return rom;
}

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes(grey))
    {
        window->editCommands().setModalRunner([this](QDialog& d) {
            d.show();
            ColorPickerDialog& picker = *window->editCommands().colorPicker();
            QTest::mouseClick(picker.swatch(pickedValue), Qt::LeftButton);
            QTest::mouseClick(picker.okButton(), Qt::LeftButton);
            d.hide();
        });
    }

    void openFile(const QString& name)
    {
        baseline = namedFile(name);
        openBytes(baseline, name);
    }

    // The picker on the byte at offset, reached as the keys reach it, storing value.
    void pick(int offset, int value)
    {
        grid().showOffset(offset, PageGrid::PageStart::PageOfOffset);
        pickedValue = value;
        doubleClick(offset - grid().viewStart());
    }

    // File > Compare With Original with name chosen ("-": cancelled; "missing",
    // "folder", "huge": files that cannot be compared with).
    void compare(const QString& name)
    {
        std::optional<QString> path;
        if (name == QLatin1String("missing"))
            path = pathOf(QStringLiteral("missing.nes"));
        else if (name == QLatin1String("folder"))
            path = dir.path();
        else if (name == QLatin1String("huge")) {
            path = writeFile(QStringLiteral("huge.nes"), QByteArray());
            // Sparse: one byte past the 64 MiB Compare reads, without writing them.
            QFile(*path).resize(64LL * 1024 * 1024 + 1);
        } else if (name != QLatin1String("-"))
            path = writeFile(name + QStringLiteral(".nes"), namedFile(name));
        prompts.files.append(path);
        window->action("compare")->trigger();
        if (document.hasComparedOriginal())
            baseline = namedFile(name);
    }

    // Runs steps separated by ";": "pick OFFSET=VALUE" (hex, through the
    // picker), "set OFFSET=VALUE" (through the document alone),
    // "undo", "redo", "scroll N", "click K", "select OFFSET" (as a key moves
    // there), "goto HEX", "find HEX" (the four bytes there, searched from
    // there), "grow N V" (a patch adding N bytes of V), "cut N", "patch
    // OFFSET=VALUE", "compare NAME", "open NAME", "open huge", "hide" and
    // "marks" (toggle the options).
    void run(const QString& script)
    {
        runScript(script, windowSteps() + StepActions{
            {QStringLiteral("pick"), [this](const Step& step) { pick(std::int32_t(step.offset()), step.value()); }},
            {QStringLiteral("select"), [this](const Step& step) {
                 const auto offset = std::int32_t(step.offset());
                 grid().showOffset(offset, PageGrid::PageStart::PageOfOffset);
                 grid().selectOffset(offset);
             }},
            {QStringLiteral("find"), [this](const Step& step) {
                 const auto offset = std::int32_t(step.offset());
                 const QByteArray b = buffer().mid(offset, 4);
                 const std::array<PatternItem, 4> items{std::uint8_t(b[0]), std::uint8_t(b[1]), std::uint8_t(b[2]),
                                                        std::uint8_t(b[3])};
                 window->editCommands().findFrom(*BytePattern::fromItems(items), offset);
             }},
            {QStringLiteral("compare"), [this](const Step& step) { compare(step.arg()); }},
            {QStringLiteral("open"), [this](const Step& step) {
                 // Edits before it are let go: the user answers Discard.
                 prompts.answers = {1};
                 if (step.arg() == QLatin1String("huge"))
                     openBytes(QByteArray(5242721, char(0x0F)), QStringLiteral("huge.nes"));
                 else
                     openFile(step.arg());
                 prompts.answers.clear();
             }},
            {QStringLiteral("hide"), [this](const Step&) { window->action("hideUnlikelyValues")->trigger(); }},
            {QStringLiteral("marks"), [this](const Step&) { window->action("markChangedBytes")->trigger(); }},
        });
    }

    // Whether the byte at offset differs from the baseline, by a plain comparison.
    bool differs(std::int64_t offset) const
    {
        const QByteArray now = buffer();
        if (offset < 0 || offset >= now.size())
            return false;
        const auto at = static_cast<qsizetype>(offset);
        return at >= baseline.size() || now[at] != baseline[at];
    }

    QByteArray baseline;  // the file as opened, or the original compared with
    int pickedValue = 0;
};

// The cells of the page shown whose bytes differ, as "k white" or "k black": the mark each should carry.
QString cellsToMark(const Fixture& f)
{
    QStringList out;
    if (!f.w().action("markChangedBytes")->isChecked())
        return {};
    for (int k = 0; k < PageGrid::CellCount; ++k)
        if (f.differs(std::int64_t{f.grid().viewStart()} + k)) {
            const std::uint32_t back = shownCell(f.grid(), k).back;
            out << QStringLiteral("%1 %2").arg(k).arg(frameColorFor(back) == White ? QLatin1String("white")
                                                                                    : QLatin1String("black"));
        }
    return out.join(QStringLiteral(", "));
}

// Cell k as it should look: as a label draws it, with the mark when its byte
// differs, and the selection frame over that.
QImage expectedCell(const Fixture& f, int k)
{
    const PageCell cell = shownCell(f.grid(), k);
    QImage image = cellAsLabel(cell).convertToFormat(QImage::Format_RGB32);
    const QRgb ink = toQColor(frameColorFor(cell.back)).rgb();
    const bool marked = f.w().action("markChangedBytes")->isChecked() && f.differs(std::int64_t{f.grid().viewStart()} + k);
    const bool framed = f.grid().isEnabled() && std::int64_t{f.selection.offset()} - f.grid().viewStart() == k;
    for (int y = 0; y < CellSize; ++y)
        for (int x = 0; x < CellSize; ++x) {
            const int fromRight = CellSize - 1 - x;
            const bool onMark = marked && fromRight + y <= 5;
            const bool onFrame = framed && (x < 2 || y < 2 || x >= CellSize - 2 || y >= CellSize - 2);
            if (onMark || onFrame)
                image.setPixel(x, y, ink);
        }
    return image;
}

// The first cell of a grab of the grid that is not as it should be, or -1.
int firstWrongCell(const Fixture& f)
{
    const QImage grab = f.grid().grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int k = 0; k < PageGrid::CellCount; ++k)
        if (grab.copy(PageGrid::cellRect(k)) != expectedCell(f, k))
            return k;
    return -1;
}

Message noMoreChanges(const QString& title)
{
    return {QStringLiteral("No more changes."), title, UserPrompts::Icon::Information};
}

}  // namespace

class TestChanges : public QObject {
    Q_OBJECT

private slots:
    // ---- the marks ----

    // Each row opens the 2000-byte ramp (byte k is k mod 64), runs steps and
    // checks the grid pixel for pixel against the cells as they should look.
    void marks_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("marked");  // the cells of the page shown that carry a mark
        QTest::newRow("nothing changed") << "" << "";
        QTest::newRow("a dark cell edited") << "pick 5=06; click 0" << "5 white";
        QTest::newRow("a light cell edited") << "pick 28=31; click 0" << "40 black";
        QTest::newRow("selected: the frame over a white mark") << "pick 5=06" << "5 white";
        QTest::newRow("selected: the frame over a black mark") << "pick 28=31" << "40 black";
        QTest::newRow("a byte made X") << "set 3=FF" << "3 white";
        QTest::newRow("set back to its own value") << "pick 5=06; pick 5=05" << "";
        QTest::newRow("an undo takes its mark away") << "pick 5=06; pick 28=31; undo" << "5 white";
        QTest::newRow("a redo brings it back") << "pick 5=06; pick 28=31; undo; redo" << "5 white, 40 black";
        QTest::newRow("the option off") << "pick 5=06; pick 28=31; marks" << "";
        QTest::newRow("the option on again") << "pick 5=06; pick 28=31; marks; marks" << "5 white, 40 black";
        QTest::newRow("an edit on another page") << "pick 5=06; scroll 1" << "";
        QTest::newRow("a growing patch: the new bytes") << "grow 3 30" << "80 black, 81 black, 82 black";
        QTest::newRow("a cutting patch: no byte to mark") << "cut 1990" << "";
        QTest::newRow("compared with a copy that differs in 3 places") << "compare diff3" << "7 white, 50 black, 100 black";
        QTest::newRow("compared: the view stays") << "goto 5; compare diff3" << "2 white, 45 black, 95 black";
        QTest::newRow("compared with a shorter original") << "compare short; scroll 12"
                                                          << "76 white, 77 white, 78 white, 79 white";
        QTest::newRow("compared with a longer original: a cut") << "compare long; scroll 12" << "";
        QTest::newRow("an edit after a compare") << "compare same; pick 5=06" << "5 white";
        QTest::newRow("an edit back to the compared byte") << "compare diff3; pick 7=30; click 0" << "50 black, 100 black";
        QTest::newRow("another open: the file as opened again") << "compare diff3; open other.nes" << "";
        QTest::newRow("a cancelled compare") << "pick 5=06; compare -" << "5 white";
        QTest::newRow("a failed compare") << "pick 5=06; compare missing" << "5 white";
    }
    void marks()
    {
        QFETCH(QString, steps);
        QFETCH(QString, marked);
        Fixture f;
        f.openFile(QStringLiteral("rom.nes"));
        f.run(steps);
        QCOMPARE(cellsToMark(f), marked);
        QCOMPARE(firstWrongCell(f), -1);
        // The rest of the page is drawn as the page model says.
        QCOMPARE(pageShown(f.w()), pageExpected(f.w(), f.document, f.colors, f.grid().viewStart()));
        if (!steps.contains(QLatin1String("missing")))
            QVERIFY(f.prompts.messages.isEmpty());
    }

    // Toggling the marks draws once, from the scroll value, as Hide unlikely values does.
    void marksToggleDrawsTheScrollPage()
    {
        Fixture f;
        f.openFile(QStringLiteral("rom.nes"));
        f.run(QStringLiteral("pick 1F5=06; goto 1F4"));
        QCOMPARE(f.grid().viewStart(), 500);
        f.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w()));
        PaintRecorder painted(f.grid());
        painted.take();
        f.w().action("markChangedBytes")->trigger();
        QCOMPARE(painted.takeCount(pageArea()), 1);
        QCOMPARE(f.grid().viewStart(), 480);
        QVERIFY(!f.w().options().markChangedBytes);
        QCOMPARE(firstWrongCell(f), -1);
        f.w().action("markChangedBytes")->trigger();
        QVERIFY(f.w().options().markChangedBytes);
        QCOMPARE(cellsToMark(f), QStringLiteral("21 white"));
        QCOMPARE(firstWrongCell(f), -1);
    }

    // ---- Next and Previous Change ----

    // Each move is "next" or "previous"; each lands on "OFFSET/VIEW START" or
    // "-" (none, told in a box). Offsets are decimal here.
    void nextPrevious_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("landed");
        QTest::newRow("forward to the end") << "set 5=20; set 2BC=21" << "next next next" << "5/0 700/640 -";
        QTest::newRow("back to the start") << "set 5=20; set 2BC=21; select 7CF" << "previous previous previous"
                                           << "700/640 5/0 -";
        QTest::newRow("the selected byte never counts, forward") << "set 5=20; set 2BC=21; select 2BC" << "next" << "-";
        QTest::newRow("the selected byte never counts, back") << "set 5=20; set 2BC=21; select 5" << "previous next"
                                                              << "- 700/640";
        QTest::newRow("no changes") << "" << "next previous" << "- -";
        QTest::newRow("the first and the last byte") << "set 0=20; set 7CF=21" << "next next previous previous"
                                                     << "1999/1920 - 0/0 -";
        QTest::newRow("from past the end") << "set 7CF=21; scroll 12; click 100" << "next previous" << "- 1999/1920";
        QTest::newRow("within a go-to's view, the view stays") << "set 1FE=20; goto 1F4" << "next" << "510/500";
        QTest::newRow("off a go-to's view, to the byte's page") << "set 1E0=21; goto 1F4" << "previous" << "480/480";
        QTest::newRow("an undone edit is no change") << "set 5=20; set 2BC=21; undo" << "previous next" << "5/0 -";
        QTest::newRow("against a compared original") << "compare diff3" << "next next next next" << "7/0 50/0 100/0 -";
        QTest::newRow("grown bytes") << "grow 3 30; select 0" << "next next" << "2000/1920 2001/1920";
        QTest::newRow("a cut leaves no byte to visit") << "cut 1990; select 0" << "next" << "-";
    }
    void nextPrevious()
    {
        QFETCH(QString, steps);
        QFETCH(QString, moves);
        QFETCH(QString, landed);
        Fixture f;
        f.openFile(QStringLiteral("rom.nes"));
        f.run(steps);
        f.prompts.messages.clear();
        QStringList trail;
        QList<Message> told;
        for (const QString& move : moves.split(QLatin1Char(' '))) {
            const bool next = move == QLatin1String("next");
            const std::int32_t before = f.selection.offset();
            const QStringList screen = f.snap();
            (next ? f.w().action("nextChange") : f.w().action("previousChange"))->trigger();
            if (f.prompts.messages.size() > told.size()) {
                told << noMoreChanges(next ? QStringLiteral("Next Change") : QStringLiteral("Previous Change"));
                trail << QStringLiteral("-");
                // Nothing moves when there is no change to go to.
                QCOMPARE(f.selection.offset(), before);
                QCOMPARE(f.snap(), screen);
                continue;
            }
            trail << QStringLiteral("%1/%2").arg(f.selection.offset()).arg(f.grid().viewStart());
            QCOMPARE(f.w().offsetLabel()->text(), selectionText(std::uint32_t(f.selection.offset())));
            QCOMPARE(f.scrollBar().value(), f.selection.offset() / PageSize);
            QCOMPARE(pageShown(f.w()), pageExpected(f.w(), f.document, f.colors, f.grid().viewStart()));
            QCOMPARE(firstWrongCell(f), -1);
        }
        QCOMPARE(trail.join(QLatin1Char(' ')), landed);
        QCOMPARE(f.prompts.messages, told);
        // Copy Offset gives the byte landed on.
        f.w().action("copyOffset")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), selectionText(std::uint32_t(f.selection.offset())));
    }

    // F9 and Shift+F9 wait for the first successful open, with their items.
    void nextPreviousKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("F9") << "F9" << "Next Change";
        QTest::newRow("Shift+F9") << "Shift+F9" << "Previous Change";
    }
    void nextPreviousKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        Fixture f;
        f.w().show();
        QApplication::setActiveWindow(&f.w());
        QVERIFY(QTest::qWaitForWindowActive(&f.w()));
        pressKeys(&f.w(), key);
        QVERIFY(f.prompts.messages.isEmpty());
        f.run(QStringLiteral("open huge"));
        f.prompts.messages.clear();
        pressKeys(&f.w(), key);
        QVERIFY(f.prompts.messages.isEmpty());
        f.openFile(QStringLiteral("rom.nes"));
        pressKeys(&f.w(), key);
        QCOMPARE(f.prompts.messages, QList<Message>{noMoreChanges(title)});
        QVERIFY(f.document.setByte(key == QLatin1String("F9") ? 700 : 0, 0x21));
        f.run(QStringLiteral("select 5"));
        pressKeys(&f.w(), key);
        QCOMPARE(f.selection.offset(), key == QLatin1String("F9") ? 700 : 0);
    }

    // ---- Compare With Original ----

    void compareCancelled()
    {
        Fixture f;
        f.openFile(QStringLiteral("rom.nes"));
        f.run(QStringLiteral("pick 5=06"));
        const QStringList before = f.snap();
        f.prompts.fileDialogs.clear();
        f.compare(QStringLiteral("-"));
        QCOMPARE(f.prompts.fileDialogs, QStringList{OriginalDialog});
        QVERIFY(f.prompts.messages.isEmpty());
        QVERIFY(!f.document.hasComparedOriginal());
        QCOMPARE(f.snap(), before);
    }

    // A file that cannot be compared with is told as the export tells it, and
    // the baseline stays: the export still asks for an original.
    void compareRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "missing" << "The original ROM could not be read: No such file or directory";
        QTest::newRow("a folder") << "folder" << "The original ROM could not be read: Is a directory";
        QTest::newRow("larger than 64 MiB") << "huge" << "The original ROM is larger than 64 MiB.";
    }
    void compareRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        Fixture f;
        f.openFile(QStringLiteral("rom.nes"));
        f.run(QStringLiteral("compare diff3; open rom.nes; pick 5=06"));
        const QStringList before = f.snap();
        f.prompts.fileDialogs.clear();
        f.compare(file);
        QCOMPARE(f.prompts.fileDialogs, QStringList{OriginalDialog});
        QCOMPARE(f.prompts.messages, (QList<Message>{{text, QStringLiteral("Error"), UserPrompts::Icon::Error}}));
        QVERIFY(!f.document.hasComparedOriginal());
        QCOMPARE(f.document.changes().changedCount(), 1);
        QCOMPARE(f.snap(), before);
        QCOMPARE(firstWrongCell(f), -1);

        f.prompts.fileDialogs.clear();
        f.w().action("exportPatch")->trigger();  // the dialog cancelled: nothing queued
        QCOMPARE(f.prompts.fileDialogs, QStringList{OriginalDialog});
    }

    // ---- the status row ----

    // The value label and swatch show the selected byte as it is now; the
    // offset label stays the selection.
    void statusRow_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown");  // offset label and value label
        QTest::newRow("after an open: the byte at 0") << "click 5; open other.nes" << "0x00000000 0x0A";
        QTest::newRow("after an open, with 0 selected already") << "open other.nes" << "0x00000000 0x0A";
        QTest::newRow("after an open: a header's N") << "click 5; open header.nes" << "0x00000000 N/A";
        QTest::newRow("after a refused open: the old file's byte at 0") << "pick 0=2A; click 5; open huge"
                                                                       << "0x00000000 0x2A";
        QTest::newRow("after OK in the picker") << "pick 5=2A" << "0x00000005 0x2A";
        QTest::newRow("after an undo") << "pick 5=2A; click 9; undo" << "0x00000005 0x05";
        QTest::newRow("after a redo") << "pick 5=2A; undo; click 9; redo" << "0x00000005 0x2A";
        QTest::newRow("an edit elsewhere hides the selected byte") << "click 1; set 3=FF" << "0x00000001 N/A";
        QTest::newRow("after a patch") << "click 9; patch 5=3F" << "0x00000005 0x3F";
        QTest::newRow("after a patch that cuts") << "scroll 12; click 30; cut 1900" << "0x0000076B 0x2B";
        QTest::newRow("after the undo of a growth") << "grow 3 30; undo" << "0x000007CF 0x0F";
        QTest::newRow("after paging: the selection off the page shown") << "click 5; set 5=2A; scroll 6"
                                                                       << "0x00000005 0x2A";
        QTest::newRow("after a go-to, which selects") << "click 5; set 5=2A; goto 3E8" << "0x000003E8 0x28";
        QTest::newRow("after a find") << "click 5; find 1F4" << "0x000001F4 0x34";
        QTest::newRow("a lone colour number") << "set 1=FF; set 3=FF; click 2" << "0x00000002 N/A";
        QTest::newRow("a lone colour number, Hide unlikely values off") << "set 1=FF; set 3=FF; click 2; hide"
                                                                       << "0x00000002 0x02";
        QTest::newRow("and on again") << "set 1=FF; set 3=FF; click 2; hide; hide" << "0x00000002 N/A";
        QTest::newRow("a byte that is no colour number") << "set 9=FF; click 9" << "0x00000009 N/A";
        QTest::newRow("past the end, on the page shown") << "scroll 12; click 100" << "0x000007E4 N/A";
        QTest::newRow("past the end, off the page shown") << "scroll 12; click 100; scroll 0" << "0x000007E4 N/A";
        QTest::newRow("the marks toggled") << "pick 5=2A; marks" << "0x00000005 0x2A";
    }
    void statusRow()
    {
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        Fixture f;
        f.openFile(QStringLiteral("rom.nes"));
        f.run(steps);
        QCOMPARE(f.w().offsetLabel()->text() + QLatin1Char(' ') + f.w().valueLabel()->text(), shown);
        QCOMPARE(f.w().offsetLabel()->text(), selectionText(std::uint32_t(f.selection.offset())));
        const QString value = shown.section(QLatin1Char(' '), 1);
        QCOMPARE(backColorOf(*f.w().valueSwatch()),
                 value == QLatin1String("N/A") ? Black : grey(int(value.mid(2).toUInt(nullptr, 16))));
        QCOMPARE(f.w().valueLabel()->width(), f.w().valueLabel()->sizeHint().width());
    }
};

QTEST_MAIN(TestChanges)
#include "tst_changes.moc"
