// File > Apply Patch, File > Export IPS Patch and File > Export BPS Patch,
// also after Compare With Original, driven through the prompts fake, and Save
// after a patch.
#include "bps.h"
#include "bpsbytes.h"
#include "fakeprompts.h"
#include "faults.h"
#include "ipsbytes.h"
#include "nesroms.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <span>

using namespace testsupport;
using namespace ipsbytes;

namespace {

using Message = FakePrompts::Message;

// The prompts fake notes a dialog as title, filters and proposed path joined by bars. Nothing is
// proposed when a file is opened, so the text ends with the bar.
const QString ApplyDialog = QStringLiteral(
    "Apply Patch|Patches (*.ips *.bps);;IPS patches (*.ips);;BPS patches (*.bps);;All files (*)|");
const QString OriginalDialog = QStringLiteral("Original ROM|Nes roms (*.nes);;All files (*.*)|");

// Colour numbers 0..3F over and over, so every cell shows its colour.
std::vector<std::uint8_t> toVector(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}

QByteArray toArray(const std::vector<std::uint8_t>& bytes)
{
    // The length is passed along, so zero bytes inside a ROM do not end the array, and the bytes
    // are copied, so the result may outlive the vector.
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

Message applyError(const QString& reason)
{
    // The prefix is the same for a bad patch and for a file that cannot be read, so
    // applyRefused_data() lists the reason alone.
    return {QStringLiteral("The patch could not be applied: ") + reason, QStringLiteral("Error"), UserPrompts::Icon::Error};
}

Message exportNote(const QString& text)
{
    return {text, QStringLiteral("Export IPS Patch"), UserPrompts::Icon::Information};
}

struct Fixture : WindowFixture {
    // Colour k is k + 1 times 010203, from 010203 for 0 to 4080C0 for 3F, with no carry between
    // the parts. The colours differ from one another, so a cell drawn with the wrong number shows.
    Fixture() : WindowFixture(paletteFileBytes([](int k) { return 0x010203u * static_cast<std::uint32_t>(k + 1); })) {}

    // The Apply command with the patch file chosen (nothing: cancelled).
    void applyFile(const std::optional<QString>& path)
    {
        // The answer is queued before the command is triggered, because the command runs its
        // dialog inside trigger() and takes the answer then. An empty optional is a cancelled
        // dialog.
        prompts.files.append(path);
        window->action("applyPatch")->trigger();
    }

    void apply(const QByteArray& patch) { applyFile(writeFile(QStringLiteral("patch.ips"), patch)); }

    // The Export command with the original and the patch file chosen.
    void exportPatch(const std::optional<QString>& original, const std::optional<QString>& target)
    {
        prompts.files.append(original);
        // After a cancelled original no second dialog opens. An answer for it would stay in the
        // queue and be taken by a later dialog, so it is left out.
        if (original)
            prompts.files.append(target);
        window->action("exportPatch")->trigger();
    }

    // Export BPS Patch with the original (when none is compared) and the patch file chosen.
    void exportBps(const std::optional<QString>& original, const std::optional<QString>& target, bool compared = false)
    {
        // With an original already compared the command skips the first question; an answer queued
        // for it would be taken as the patch file.
        if (!compared)
            prompts.files.append(original);
        if (original || compared)
            prompts.files.append(target);
        window->action("exportBpsPatch")->trigger();
    }

    // A state every command could disturb: page 2 shown, cell 7 selected, one edit made.
    void busy()
    {
        // The edit turns byte 5 from 05 into 21 and is the one history entry the tests expect to
        // find afterwards. A check that fails in here ends this helper, not the test calling it.
        window->grid()->pageScrollBar()->setValue(2);
        click(7);
        QVERIFY(document.setByte(5, 0x21));
    }
};

}  // namespace

// The tests build a Fixture of their own, so window, document, prompts and folder start fresh.
// Answers are queued before a command, and the dialogs and messages it made are compared after it.
class TestPatchCommands : public QObject {
    Q_OBJECT

private slots:
    void applyCancelled()
    {
        Fixture f;
        f.openBytes(ramp(2000));
        f.busy();
        const QStringList before = f.snap();
        f.applyFile(std::nullopt);
        QCOMPARE(f.prompts.fileDialogs, QStringList{ApplyDialog});
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.snap(), before);
        // The count of 1 is the edit from busy(): a cancelled dialog leaves no undo step.
        QCOMPARE(f.document.history().count(), 1);
    }

    // A patch that cannot be applied says why and leaves the buffer, the view
    // and the history as they were.
    void applyRefused_data()
    {
        QTest::addColumn<QByteArray>("patch");  // "<folder>", "<missing>" and "<huge>" stand for files
        QTest::addColumn<QString>("reason");
        // The text contains PATCH but does not begin with it, and the format is told by the first
        // bytes.
        QTest::newRow("neither PATCH nor BPS1") << QByteArray("IPS PATCH" "EOF")
                                                << QStringLiteral("the file is neither an IPS nor a BPS patch.");
        // The record announces four bytes and two follow. There is no EOF either, but the record
        // is met first, so its error is the one told.
        QTest::newRow("a record past the end of the file")
            << QByteArray("PATCH") + number(0x10, 3) + number(4, 2) + "AB"
            << QStringLiteral("The record for offset 0x000010 runs past the end of the file");
        // A good record comes before the bad one, so a patch applied record by record straight
        // into the buffer would leave byte 1 changed.
        QTest::newRow("a run count of 0") << ipsPatch(rec(1, "\x30") + run(0x10, 0, '\x30'))
                                          << QStringLiteral("The run for offset 0x000010 has a count of 0");
        QTest::newRow("no EOF") << QByteArray("PATCH") + rec(1, "\x30") << QStringLiteral("The file ends before \"EOF\"");
        // After EOF an IPS patch may end or carry a 3-byte length to cut to; two bytes are
        // neither.
        QTest::newRow("bytes after EOF") << ipsPatch(rec(1, "\x30"), "\x01\x02")
                                         << QStringLiteral("Bytes follow \"EOF\" that are not a 3-byte length");
        // The second record puts one byte at offset 5,242,720, the largest size itself, so the ROM
        // would be one byte too long.
        QTest::newRow("larger than the largest ROM")
            << ipsPatch(rec(1, "\x30") + rec(MaxRomFileSize, "\x30"))
            << QStringLiteral("The patched ROM would be 5,242,721 bytes, more than the 5,242,720 the program can open");
        QTest::newRow("a folder") << QByteArray("<folder>") << QStringLiteral("Is a directory");
        QTest::newRow("a missing file") << QByteArray("<missing>") << QStringLiteral("No such file or directory");
        QTest::newRow("a file larger than 64 MiB") << QByteArray("<huge>") << QStringLiteral("The file is larger than 64 MiB");
    }
    void applyRefused()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, reason);
        Fixture f;
        f.openBytes(ramp(2000));
        f.busy();
        const QStringList before = f.snap();

        // The huge file is a valid patch followed by 64 MiB of zeros, a few bytes over the limit,
        // and the expected reason names the size, not the content.
        if (patch == "<folder>")
            f.applyFile(f.dir.path());
        else if (patch == "<missing>")
            f.applyFile(f.pathOf(QStringLiteral("missing.ips")));
        else if (patch == "<huge>")
            f.apply(ipsPatch(rec(1, "\x30")) + QByteArray(64 * 1024 * 1024, '\0'));
        else
            f.apply(patch);

        QCOMPARE(f.prompts.messages, QList<Message>{applyError(reason)});
        QCOMPARE(f.snap(), before);
        QCOMPARE(f.document.history().count(), 1);
        // The undo text shows that the step on top is still the edit, which a count of 1 alone
        // would not tell.
        QCOMPARE(f.w().action("undo")->text(), QStringLiteral("&Undo Colour Change"));
    }

    void applyChangingNothing()
    {
        Fixture f;
        f.openBytes(ramp(2000));
        f.busy();
        const QStringList before = f.snap();
        // The record writes bytes 100 to 149 with the values they already have, and the length
        // behind EOF is the 2,000 bytes the ROM has, so neither part changes anything. The edit at
        // 5 lies outside the record.
        f.apply(ipsPatch(rec(100, ramp(200).mid(100, 50)), number(2000, 3)));
        const Message nothing{QStringLiteral("The patch changes nothing in this ROM."), QStringLiteral("Apply Patch"),
                              UserPrompts::Icon::Information};
        QCOMPARE(f.prompts.messages, QList<Message>{nothing});
        QCOMPARE(f.snap(), before);
        QCOMPARE(f.document.history().count(), 1);
    }

    // Applying moves the view to the page of the first changed byte and selects
    // it; its undo and redo show the same page. The scroll bar follows the length.
    void applyShowsTheChange_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("shown");  // the byte selected, whose page is shown

        const QByteArray rom = ramp(2000);
        // Builds the expected ROM. A change past the end first fills the gap with zeros, so
        // with(2100, "\x30") is 2,101 bytes long with zeros at 2000 to 2099.
        const auto with = [&rom](int at, const QByteArray& bytes) {
            QByteArray out = rom;
            if (out.size() < at + bytes.size())
                out.resize(at + bytes.size(), '\0');
            out.replace(at, bytes.size(), bytes);
            return out;
        };
        QTest::newRow("a change on the page shown") << ipsPatch(rec(330, "\x30")) << with(330, "\x30") << 330;
        QTest::newRow("a change on another page") << ipsPatch(rec(1700, "\x30\x31")) << with(1700, "\x30\x31") << 1700;
        // The record at 1700 comes first in the patch, yet 40 is shown: the first change is the
        // one with the lowest offset.
        QTest::newRow("the first of two changes") << ipsPatch(rec(1700, "\x30") + rec(40, "\x31"))
                                                  << with(40, "\x31").replace(1700, 1, "\x30") << 40;
        // Byte 2000 is shown, not 2100, because the zeros filled in before the record are new
        // bytes too.
        QTest::newRow("growth") << ipsPatch(rec(2100, "\x30")) << with(2100, "\x30") << 2000;
        QTest::newRow("growth by two pages") << ipsPatch(run(2000, 320, '\x30')) << with(2000, QByteArray(320, '\x30'))
                                             << 2000;
        // A cut changes no byte that stays, so the last byte left, 999, is selected.
        QTest::newRow("a cut") << cut(1000) << rom.left(1000) << 999;
        QTest::newRow("a cut to part of a page") << cut(100) << rom.left(100) << 99;
        QTest::newRow("a cut to nothing") << cut(0) << QByteArray() << 0;
    }
    void applyShowsTheChange()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, after);
        QFETCH(int, shown);
        Fixture f;
        MainWindow& w = f.w();
        const QByteArray before = ramp(2000);
        f.openBytes(before);
        w.grid()->pageScrollBar()->setValue(2);
        f.click(7);
        // The spy is made after the page was set and the cell clicked, so it counts the draws of
        // the patch, its undo and its redo alone.
        QSignalSpy drawn(w.grid(), &PageGrid::pageShown);
        const int page = shown / PageSize;
        // The number of draws adds up over the three calls: 1, 2 and 3 mean one draw per command,
        // so a command that draws the page twice fails.
        const auto check = [&](const QByteArray& bytes, int draws) {
            // Taken back, a growth's first new byte is gone: the last byte before it is selected.
            const int selected = std::min(shown, std::max(0, int(bytes.size()) - 1));
            // For the growth, shown is 2000. Once undone, the ROM has 2,000 bytes and min(2000,
            // 1999) selects 1999, while the page must still be that of 2000; this works because
            // both offsets lie on the same page.
            QCOMPARE(f.buffer(), bytes);
            QCOMPARE(w.grid()->pageScrollBar()->maximum(), bytes.isEmpty() ? 0 : (bytes.size() - 1) / PageSize);
            QCOMPARE(w.grid()->pageScrollBar()->value(), page);
            QCOMPARE(w.grid()->viewStart(), page * PageSize);
            QCOMPARE(pageShown(w), pageExpected(f.w(), f.document, f.colors, page * PageSize));
            QCOMPARE(w.offsetLabel()->text(), selectionText(static_cast<std::uint32_t>(selected)));
            QCOMPARE(drawn.count(), draws);
        };

        f.apply(patch);
        QVERIFY(f.prompts.messages.isEmpty());
        check(after, 1);
        QCOMPARE(w.action("undo")->text(), QStringLiteral("&Undo Apply Patch"));
        w.action("undo")->trigger();
        check(before, 2);
        w.action("redo")->trigger();
        check(after, 3);
    }

    // The patch holds the buffer as it is, unsaved edits included; the ROM file
    // is not saved. Steps: "set OFFSET=VALUE" (hex), "grow N" and "cut N" (patches).
    void exportWritesThePatch_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("one edit") << "set 5=20" << "The patch holds 1 changed bytes in 1 records.";
        QTest::newRow("edits on two pages") << "set 5=20; set 2BC=21" << "The patch holds 2 changed bytes in 2 records.";
        QTest::newRow("a grown ROM") << "grow 100" << "The patch holds 100 changed bytes in 1 records.";
        // 7CE is 1998 and the growth starts at 2000. The unchanged byte 1999 between them is not
        // bridged: two records, 1 + 100 changed bytes.
        QTest::newRow("an edit and a grown ROM") << "set 7CE=20; grow 100"
                                                 << "The patch holds 101 changed bytes in 2 records.";
        // The cut is held by the length after EOF, not by a record, so both counts are 0.
        QTest::newRow("a cut ROM") << "cut 1500" << "The patch holds 0 changed bytes in 0 records.";
        // The edit at 5 is taken back before the export. The patch follows the buffer as it
        // differs from the original, not the history.
        QTest::newRow("an edit undone and another made") << "set 5=20; undo; set 6=21"
                                                         << "The patch holds 1 changed bytes in 1 records.";
    }
    void exportWritesThePatch()
    {
        QFETCH(QString, steps);
        QFETCH(QString, text);
        Fixture f;
        const QByteArray original = ramp(2000);
        // The name has two dots; the last part alone is replaced, which makes game.v1.ips the
        // proposed name.
        const QString rom = f.openBytes(original, QStringLiteral("game.v1.nes"));
        runScript(steps, f.windowSteps());
        // Grow and cut steps apply patches and open dialogs of their own, so the list is emptied
        // before the export's dialogs are compared.
        f.prompts.fileDialogs.clear();
        const int history = f.document.history().count();

        const QString target = f.pathOf(QStringLiteral("out.ips"));
        f.exportPatch(rom, target);

        QCOMPARE(f.prompts.fileDialogs,
                 (QStringList{OriginalDialog, QStringLiteral("Export IPS Patch|IPS patches (*.ips)|") +
                                                  f.pathOf(QStringLiteral("game.v1.ips"))}));
        QCOMPARE(f.prompts.messages, QList<Message>{exportNote(text)});
        // The patch is read back by the tests' own IPS reader, so a mistake shared by the
        // program's writer and reader would still show.
        const Decoded decoded = applyLikeAPatcher(toVector(readFile(target)), toVector(original));
        QVERIFY(decoded.ok);
        QCOMPARE(toArray(decoded.result), f.buffer());
        QCOMPARE(readFile(rom), original);
        QCOMPARE(f.document.history().count(), history);
    }

    // What keeps a patch from being written, and the questions asked up to then.
    void exportWritesNothing_data()
    {
        // A plus at the end means that a byte of the open ROM is edited first. Without it the
        // buffer equals a readable original and the export stops at that.
        QTest::addColumn<QString>("original");  // "rom", "missing", "folder", "huge" or "-" (cancelled)
        QTest::addColumn<QString>("target");    // "ok", "-" (cancelled), "no folder", "the rom", "the original", "a link to the rom"
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("text");      // "" for no message
        QTest::addColumn<bool>("error");
        // One dialog: the comparison comes before the question for the patch file, so no name has
        // to be chosen for a patch that is not written.
        QTest::newRow("nothing differs") << "rom" << "ok" << 1
                                         << "The ROM is the same as the original; no patch was written." << false;
        QTest::newRow("cancelled at the original") << "-" << "ok" << 1 << "" << false;
        QTest::newRow("cancelled at the patch") << "rom+" << "-" << 2 << "" << false;
        QTest::newRow("the original is missing") << "missing" << "ok" << 1
                                                 << "The original ROM could not be read: No such file or directory" << true;
        QTest::newRow("the original is a folder") << "folder" << "ok" << 1
                                                  << "The original ROM could not be read: Is a directory" << true;
        QTest::newRow("the original is larger than 16 MiB")
            << "huge" << "ok" << 1 << "The original ROM is larger than 16 MiB, the most an IPS patch can address." << true;
        QTest::newRow("the patch cannot be written") << "rom+" << "no folder" << 2
                                                     << "The patch could not be written: " << true;
        const QString over = QStringLiteral("The patch cannot be written over the ROM or its original.");
        // The original is a copy here, so the open ROM and its original are two files and either
        // can be tried as the target.
        QTest::newRow("over the open ROM") << "copy+" << "the rom" << 2 << over << true;
        QTest::newRow("over the original") << "copy+" << "the original" << 2 << over << true;
        QTest::newRow("over a link to the open ROM") << "copy+" << "a link to the rom" << 2 << over << true;
    }
    void exportWritesNothing()
    {
        QFETCH(QString, original);
        QFETCH(QString, target);
        QFETCH(int, dialogs);
        QFETCH(QString, text);
        QFETCH(bool, error);
        Fixture f;
        const QString rom = f.openBytes(ramp(2000));
        if (original.endsWith(QLatin1Char('+')))
            QVERIFY(f.document.setByte(5, 0x21));
        std::optional<QString> from;
        if (original.startsWith(QLatin1String("rom")))
            from = rom;
        else if (original == QLatin1String("copy+"))
            from = f.writeFile(QStringLiteral("original.nes"), ramp(2000));
        else if (original == QLatin1String("missing"))
            from = f.pathOf(QStringLiteral("missing.nes"));
        else if (original == QLatin1String("folder"))
            from = f.dir.path();
        else if (original == QLatin1String("huge"))
            from = f.writeFile(QStringLiteral("huge.nes"), QByteArray(16 * 1024 * 1024 + 1, '\0'));
        std::optional<QString> to;
        if (target == QLatin1String("ok"))
            to = f.pathOf(QStringLiteral("out.ips"));
        else if (target == QLatin1String("no folder"))
            to = f.pathOf(QStringLiteral("no/such/folder/out.ips"));
        else if (target == QLatin1String("the rom"))
            to = rom;
        else if (target == QLatin1String("the original"))
            to = from;
        else if (target == QLatin1String("a link to the rom")) {
            // The link has another name and the ending .ips, so comparing paths as text would not
            // show that it leads to the open ROM.
            to = f.pathOf(QStringLiteral("link.ips"));
            QVERIFY(QFile::link(rom, *to));
        }
        // Both files are read before the export and again after it, since the target may be one of
        // them.
        const QByteArray romBefore = readFile(rom);
        const QByteArray originalBefore = from ? readFile(*from) : QByteArray();

        f.exportPatch(from, to);

        // The number of dialogs tells how far the command went: 1 is the question for the
        // original, 2 also that for the patch.
        QCOMPARE(f.prompts.fileDialogs.size(), dialogs);
        if (text.isEmpty()) {
            QVERIFY(f.prompts.messages.isEmpty());
        } else {
            QCOMPARE(f.prompts.messages.size(), 1);
            const Message& m = f.prompts.messages[0];
            // A write error ends in the system's reason, whatever it says.
            QVERIFY2(text.endsWith(QLatin1String(": ")) ? m.text.startsWith(text) && m.text.size() > text.size()
                                                        : m.text == text,
                     qPrintable(m.text));
            QCOMPARE(m.title, error ? QStringLiteral("Error") : QStringLiteral("Export IPS Patch"));
            QCOMPARE(m.icon, error ? UserPrompts::Icon::Error : UserPrompts::Icon::Information);
        }
        QVERIFY(!QFile::exists(f.pathOf(QStringLiteral("out.ips"))));
        QVERIFY(!QFile::exists(f.pathOf(QStringLiteral("rom.ips"))));
        // Neither the ROM nor the original is ever written.
        QCOMPARE(readFile(rom), romBefore);
        if (from)
            QCOMPARE(readFile(*from), originalBefore);
    }

    // With a compared original the export makes its patch against it without
    // asking for one: the same patch as an export choosing that original.
    void exportAfterCompare_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QString>("edits");  // "OFFSET=VALUE ..." (hex), made before both exports
        const QByteArray rom = ramp(2000);
        // The original differs from the ROM file at 5 and 6, so the patch has changes even without
        // an edit.
        QTest::newRow("an original that differs") << QByteArray(rom).replace(5, 2, "\x21\x22") << "";
        // The edit at 6 puts 30 where the file has 06 and the original 22, so it falls on a byte
        // that differed already; 3E8 is byte 1000, where the two were alike.
        QTest::newRow("edits besides") << QByteArray(rom).replace(5, 2, "\x21\x22") << "6=30 3E8=31";
        // The original has 2,300 bytes, so the patch ends with a cut to 2,000. In the next row it
        // has 1,500 and the patch adds the other 500.
        QTest::newRow("a longer original") << rom + QByteArray(300, '\x0F') << "10=20";
        QTest::newRow("a shorter original") << rom.left(1500) << "";
    }
    void exportAfterCompare()
    {
        QFETCH(QByteArray, original);
        QFETCH(QString, edits);
        Fixture f;
        f.openBytes(ramp(2000), QStringLiteral("hack.nes"));
        // Offsets and values are split at the equals sign and read as hex; an empty text makes no
        // edit because empty parts are skipped.
        for (const QString& edit : edits.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY(f.document.setByte(edit.section(QLatin1Char('='), 0, 0).toLongLong(nullptr, 16),
                                       std::uint8_t(edit.section(QLatin1Char('='), 1).toUInt(nullptr, 16))));
        const QString originalPath = f.writeFile(QStringLiteral("game.nes"), original);
        const QString chosen = f.pathOf(QStringLiteral("chosen.ips"));
        // This export comes first, while nothing is compared and the original must be asked for.
        // The edits are made before it, so both exports see the same buffer.
        f.exportPatch(originalPath, chosen);
        const QList<Message> told = f.prompts.messages;

        f.prompts.files.append(originalPath);
        f.w().action("compare")->trigger();
        f.prompts.fileDialogs.clear();
        f.prompts.messages.clear();
        const QString compared = f.pathOf(QStringLiteral("compared.ips"));
        // One answer is queued, for the patch. If the export asked for an original as well, it
        // would take this path for it, and the list of dialogs below would differ.
        f.prompts.files.append(compared);
        f.w().action("exportPatch")->trigger();

        // The proposed name comes from the compared game.nes, not from the open hack.nes.
        QCOMPARE(f.prompts.fileDialogs,
                 QStringList{QStringLiteral("Export IPS Patch|IPS patches (*.ips)|") + f.pathOf(QStringLiteral("game.ips"))});
        QCOMPARE(f.prompts.messages, told);
        // Two exports without a message would also compare equal, so the one note is checked on
        // its own.
        QCOMPARE(told.size(), 1);
        QCOMPARE(readFile(compared), readFile(chosen));
        const Decoded decoded = applyLikeAPatcher(toVector(readFile(compared)), toVector(original));
        QVERIFY(decoded.ok);
        QCOMPARE(toArray(decoded.result), f.buffer());
    }

    // Nothing differs from the compared original; another open forgets it, and the export asks again.
    void exportAfterCompareAndOpen()
    {
        Fixture f;
        const QString rom = f.openBytes(ramp(2000));
        f.prompts.files.append(rom);
        f.w().action("compare")->trigger();
        f.prompts.fileDialogs.clear();
        f.w().action("exportPatch")->trigger();
        QVERIFY(f.prompts.fileDialogs.isEmpty());
        QCOMPARE(f.prompts.messages,
                 QList<Message>{exportNote(QStringLiteral("The ROM is the same as the original; no patch was written."))});

        // Nothing is queued for the export after this, so its first dialog counts as cancelled and
        // it stops there.
        f.openBytes(ramp(1000), QStringLiteral("other.nes"));
        f.prompts.fileDialogs.clear();
        f.w().action("exportPatch")->trigger();
        QCOMPARE(f.prompts.fileDialogs, QStringList{OriginalDialog});
    }

    // The proposed patch is named after the original, in the open ROM's folder.
    void exportProposedName_data()
    {
        QTest::addColumn<QString>("original");  // inside the test folder
        QTest::addColumn<bool>("compared");     // made the baseline first, not chosen at the export
        QTest::addColumn<QString>("proposed");  // in the open ROM's folder
        QTest::newRow("chosen, in another folder") << "orig/Game (U).nes" << false << "Game (U).ips";
        QTest::newRow("compared, in another folder") << "orig/Game (U).nes" << true << "Game (U).ips";
        QTest::newRow("dots in the name") << "orig/game.v1.1.nes" << false << "game.v1.1.ips";
        QTest::newRow("no extension") << "orig/game" << true << "game.ips";
    }
    void exportProposedName()
    {
        QFETCH(QString, original);
        QFETCH(bool, compared);
        QFETCH(QString, proposed);
        Fixture f;
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("orig")) && QDir(f.dir.path()).mkpath(QStringLiteral("roms")));
        const QString originalPath = f.writeFile(original, ramp(2000));
        f.openBytes(ramp(2000), QStringLiteral("roms/hack.nes"));
        // Without a difference the export would stop before it proposes a name.
        QVERIFY(f.document.setByte(5, 0x21));
        f.prompts.files.append(originalPath);  // to Compare, or else to the export's question
        if (compared)
            f.w().action("compare")->trigger();
        f.prompts.fileDialogs.clear();
        f.w().action("exportPatch")->trigger();  // the save dialog cancelled
        // The last dialog is the one for the patch: the second when the original is chosen, the
        // first when it is compared.
        QCOMPARE(f.prompts.fileDialogs.last(),
                 QStringLiteral("Export IPS Patch|IPS patches (*.ips)|") + f.pathOf(QStringLiteral("roms/") + proposed));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // An original of 16 MiB can still be patched to: its patch only cuts.
    void exportAgainstAnOriginalOf16MiB()
    {
        Fixture f;
        const QByteArray rom = ramp(2000);
        f.openBytes(rom);
        // The first 2,000 bytes are the ROM's and zeros fill up the rest, so no record is needed
        // and the patch is a bare cut to 2,000. 16 MiB is the most that offsets of three bytes
        // reach: its last byte is at FFFFFF.
        QByteArray big = rom;
        big.resize(16 * 1024 * 1024, '\0');
        const QString original = f.writeFile(QStringLiteral("big.nes"), big);
        const QString target = f.pathOf(QStringLiteral("out.ips"));
        f.exportPatch(original, target);
        QCOMPARE(f.prompts.messages, QList<Message>{exportNote(QStringLiteral("The patch holds 0 changed bytes in 0 records."))});
        QCOMPARE(readFile(target), cut(2000));
    }

    // Compare takes an original IPS cannot address; the IPS export then refuses it as it refuses one chosen.
    void exportIpsAfterComparingALargeOriginal()
    {
        Fixture f;
        f.openBytes(ramp(2000));
        QVERIFY(f.document.setByte(5, 0x21));
        const QString original = f.writeFile(QStringLiteral("big.nes"), ramp(2000));
        // Resizing makes the file one byte too long for IPS without holding 16 MiB in memory here.
        QVERIFY(QFile(original).resize(16 * 1024 * 1024 + 1));
        f.prompts.files.append(original);
        f.w().action("compare")->trigger();
        QVERIFY(f.prompts.messages.isEmpty());
        QVERIFY(f.document.hasComparedOriginal());
        f.prompts.fileDialogs.clear();
        f.w().action("exportPatch")->trigger();
        // The refusal comes before the question for the patch file, so no dialog opens at all.
        QVERIFY(f.prompts.fileDialogs.isEmpty());
        const Message refused{QStringLiteral("The original ROM is larger than 16 MiB, the most an IPS patch can address."),
                              QStringLiteral("Error"), UserPrompts::Icon::Error};
        QCOMPARE(f.prompts.messages, QList<Message>{refused});
    }

    // ---- BPS ----

    // The format is told by the file's first bytes, whatever its name.
    void applyChoosesTheFormatByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("after");  // empty: refused with reason
        QTest::addColumn<QString>("reason");
        const QByteArray rom = ramp(2000);
        const QByteArray changed = QByteArray(rom).replace(300, 2, "\x30\x31");
        // The three actions cover the whole result: 300 bytes from the source, 2 from the patch
        // and 1,698 from the source again, 2,000 together.
        const QByteArray bps = bpsbytes::bpsPatch(rom, changed, bpsbytes::sourceRead(300) + bpsbytes::targetRead("\x30\x31") +
                                                                    bpsbytes::sourceRead(1698));
        const QByteArray ips = ipsPatch(rec(300, "\x30\x31"));
        QTest::newRow("BPS named .bps") << "p.bps" << bps << changed << QString();
        QTest::newRow("BPS named .ips") << "p.ips" << bps << changed << QString();
        QTest::newRow("IPS named .bps") << "p.bps" << ips << changed << QString();
        QTest::newRow("IPS without an extension") << "patch" << ips << changed << QString();
        // With its last byte gone the file still begins with BPS1, so it is taken for a BPS patch
        // and fails at its checksum, not at the format.
        QTest::newRow("BPS damaged, named .ips") << "p.ips" << bps.left(bps.size() - 1) << QByteArray()
                                                 << "the patch is damaged: its checksum does not match.";
        // Four lower-case letters replace the signature and the rest of the patch is kept: upper
        // and lower case are told apart.
        QTest::newRow("bps in lower case") << "p.bps" << QByteArray("bps1") + bps.mid(4) << QByteArray()
                                           << "the file is neither an IPS nor a BPS patch.";
        QTest::newRow("an empty file") << "p.bps" << QByteArray() << QByteArray()
                                       << "the file is neither an IPS nor a BPS patch.";
        QTest::newRow("a ROM") << "p.ips" << rom << QByteArray() << "the file is neither an IPS nor a BPS patch.";
    }
    void applyChoosesTheFormatByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, after);
        QFETCH(QString, reason);
        Fixture f;
        f.openBytes(ramp(2000));
        f.applyFile(f.writeFile(name, patch));
        // An empty result in the table marks a refusal, which is why none of the rows here may cut
        // the ROM to nothing.
        if (after.isEmpty()) {
            QCOMPARE(f.prompts.messages, QList<Message>{applyError(reason)});
            QCOMPARE(f.buffer(), ramp(2000));
            QCOMPARE(f.document.history().count(), 0);
        } else {
            QVERIFY(f.prompts.messages.isEmpty());
            QCOMPARE(f.buffer(), after);
            QCOMPARE(f.w().action("undo")->text(), QStringLiteral("&Undo Apply Patch"));
            QCOMPARE(f.w().offsetLabel()->text(), selectionText(300));
        }
    }

    // A BPS patch is checked whole: a refusal or a notice changes nothing.
    void applyBpsRefused_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        using namespace bpsbytes;
        const QByteArray rom = ramp(2000);  // with one edit at 5 made by busy()
        // This is the buffer as it will be after busy(): the saved ROM with 21 at offset 5.
        // Patches meant to pass the source check are made from it.
        QByteArray now = rom;
        now[5] = '\x21';
        const QByteArray changed = QByteArray(now).replace(300, 1, "\x30");
        const QByteArray actions = sourceRead(300) + targetRead("\x30") + sourceRead(1699);
        // Both ROMs have 2,000 bytes, so the CRC32 alone tells them apart; the message names both
        // values, padded to eight digits.
        QTest::newRow("for the ROM as saved, not as edited")
            << bpsPatch(rom, QByteArray(rom).replace(300, 1, "\x30"), actions)
            << QStringLiteral("The patch could not be applied: the patch is for another ROM (it expects CRC32 %1 and "
                              "2,000 bytes; this ROM has %2 and 2,000 bytes).")
                   .arg(QString::number(crcOf(rom), 16).toUpper().rightJustified(8, QLatin1Char('0')),
                        QString::number(crcOf(now), 16).toUpper().rightJustified(8, QLatin1Char('0')))
            << true;
        // The patch leads from the saved ROM to the edited one, which the buffer already is. The
        // actions would not build that result, so the notice has to rest on what the patch records
        // about its result, before an action is run.
        QTest::newRow("already applied") << bpsPatch(QByteArray(now).replace(5, 1, "\x05"), now, actions)
                                         << "The patch is already applied: the ROM matches its result." << false;
        QTest::newRow("changes nothing") << bpsPatch(now, now, sourceRead(2000))
                                         << "The patch changes nothing in this ROM." << false;
        // The source checksum is right and the size is one byte over the limit. The result's
        // checksum is given as a plain 0, so the size has to be refused before that is looked at.
        QTest::newRow("a result past the largest ROM")
            << bpsPatchWith(2000, MaxRomFileSize + 1, crcOf(now), 0, sourceRead(2000))
            << "The patch could not be applied: The patched ROM would be 5,242,721 bytes, more than the 5,242,720 the "
               "program can open"
            << true;
        // One bit of the result's checksum is turned while the actions are sound, so the mismatch
        // shows once the result is built.
        QTest::newRow("the result's checksum")
            << bpsPatchWith(2000, 2000, crcOf(now), crcOf(changed) ^ 1, actions)
            << "The patch could not be applied: the patch is damaged: the result's checksum does not match." << true;
        // The copy wants 1,700 bytes from position 400 of the result, where only 300 have been
        // written.
        QTest::newRow("an action past its data")
            << bpsPatchWith(2000, 2000, crcOf(now), crcOf(changed), sourceRead(300) + targetCopy(1700, 400))
            << "The patch could not be applied: the patch is damaged: an action reaches past its data." << true;
    }
    void applyBpsRefused()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, text);
        QFETCH(bool, error);
        Fixture f;
        f.openBytes(ramp(2000));
        f.busy();
        const QStringList before = f.snap();
        f.applyFile(f.writeFile(QStringLiteral("p.bps"), patch));
        const Message told{text, error ? QStringLiteral("Error") : QStringLiteral("Apply Patch"),
                           error ? UserPrompts::Icon::Error : UserPrompts::Icon::Information};
        QCOMPARE(f.prompts.messages, QList<Message>{told});
        QCOMPARE(f.snap(), before);
        QCOMPARE(f.document.history().count(), 1);
    }

    // A valid BPS patch that grows or cuts is one undo step, as an IPS patch is.
    void applyBpsGrowthAndCut_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("shown");
        const QByteArray rom = ramp(2000);
        QTest::newRow("growth") << rom + QByteArray(500, '\x2A') << 2000;
        QTest::newRow("a cut") << rom.left(1000) << 999;
        // The change at 10 comes before the cut, so 10 is shown, not the last byte left.
        QTest::newRow("a change and a cut") << QByteArray(rom.left(1000)).replace(10, 1, "\x30") << 10;
    }
    void applyBpsGrowthAndCut()
    {
        QFETCH(QByteArray, after);
        QFETCH(int, shown);
        Fixture f;
        const QByteArray rom = ramp(2000);
        f.openBytes(rom);
        // The patch is made by the program's own makeBpsPatch(), so this test is about the view
        // and the history; the export tests further down check such patches with the tests' own
        // applier.
        const MadeBpsPatch made = makeBpsPatch(toVector(rom), toVector(after));
        f.applyFile(f.writeFile(QStringLiteral("p.bps"), toArray(made.bytes)));
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.buffer(), after);
        QCOMPARE(f.w().offsetLabel()->text(), selectionText(std::uint32_t(shown)));
        QCOMPARE(f.w().grid()->pageScrollBar()->maximum(), (after.size() - 1) / PageSize);
        // A change and a cut together are still one step, which a single undo takes back whole.
        QCOMPARE(f.document.history().count(), 1);
        f.w().action("undo")->trigger();
        QCOMPARE(f.buffer(), rom);
        f.w().action("redo")->trigger();
        QCOMPARE(f.buffer(), after);
    }

    // The BPS export: its dialog and proposed name, the patch that gives the
    // buffer from the original, and its note.
    void exportBpsWritesThePatch_data()
    {
        QTest::addColumn<QString>("steps");  // "set OFFSET=VALUE" (hex), "grow N", "cut N"
        QTest::addColumn<QString>("text");
        QTest::newRow("one edit") << "set 5=20" << "The patch holds 1 changed bytes.";
        QTest::newRow("edits on two pages") << "set 5=20; set 2BC=21" << "The patch holds 2 changed bytes.";
        QTest::newRow("a grown ROM") << "grow 100" << "The patch holds 100 changed bytes.";
        // One edit at 1998 and 100 new bytes make 101; the bytes cut off in the next row do not
        // count as changed.
        QTest::newRow("an edit and a grown ROM") << "set 7CE=20; grow 100" << "The patch holds 101 changed bytes.";
        QTest::newRow("a cut ROM") << "cut 1500" << "The patch holds 0 changed bytes.";
    }
    void exportBpsWritesThePatch()
    {
        QFETCH(QString, steps);
        QFETCH(QString, text);
        Fixture f;
        const QByteArray original = ramp(2000);
        const QString rom = f.openBytes(original, QStringLiteral("game.v1.nes"));
        runScript(steps, documentSteps(f.document));
        f.prompts.fileDialogs.clear();
        const QString target = f.pathOf(QStringLiteral("out.bps"));
        f.exportBps(rom, target);
        QCOMPARE(f.prompts.fileDialogs,
                 (QStringList{OriginalDialog, QStringLiteral("Export BPS Patch|BPS patches (*.bps)|") +
                                                  f.pathOf(QStringLiteral("game.v1.bps"))}));
        const Message note{text, QStringLiteral("Export BPS Patch"), UserPrompts::Icon::Information};
        QCOMPARE(f.prompts.messages, QList<Message>{note});
        // The tests' own applier reads the patch, and QVERIFY2 shows its error text if that fails.
        const bpsbytes::Applied applied = bpsbytes::applyBps(readFile(target), original);
        QVERIFY2(applied.error.isEmpty(), qPrintable(applied.error));
        QCOMPARE(applied.result, f.buffer());
        QCOMPARE(readFile(rom), original);
    }

    // What keeps a BPS patch from being written: the refusals of the IPS
    // export, except that an original may be up to 64 MiB.
    void exportBpsWritesNothing_data()
    {
        QTest::addColumn<QString>("original");  // "rom", "rom+" (an edit made), "copy+", "big+", "huge", "-"
        QTest::addColumn<QString>("target");    // "ok", "-", "the rom", "the original"
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        const QString over = QStringLiteral("The patch cannot be written over the ROM or its original.");
        QTest::newRow("nothing differs") << "rom" << "ok" << 1
                                         << "The ROM is the same as the original; no patch was written." << false;
        QTest::newRow("cancelled at the original") << "-" << "ok" << 1 << "" << false;
        QTest::newRow("cancelled at the patch") << "rom+" << "-" << 2 << "" << false;
        // The second dialog opens, which shows that the original was accepted; cancelling there
        // ends the export without a patch.
        QTest::newRow("an original past 16 MiB is no refusal") << "big+" << "-" << 2 << "" << false;
        QTest::newRow("the original is larger than 64 MiB")
            << "huge" << "ok" << 1 << "The original ROM is larger than 64 MiB." << true;
        QTest::newRow("over the open ROM") << "copy+" << "the rom" << 2 << over << true;
        QTest::newRow("over the original") << "copy+" << "the original" << 2 << over << true;
    }
    void exportBpsWritesNothing()
    {
        QFETCH(QString, original);
        QFETCH(QString, target);
        QFETCH(int, dialogs);
        QFETCH(QString, text);
        QFETCH(bool, error);
        Fixture f;
        const QString rom = f.openBytes(ramp(2000));
        if (original.endsWith(QLatin1Char('+')))
            QVERIFY(f.document.setByte(5, 0x21));
        std::optional<QString> from;
        if (original.startsWith(QLatin1String("rom")))
            from = rom;
        else if (original == QLatin1String("copy+"))
            from = f.writeFile(QStringLiteral("original.nes"), ramp(2000));
        else if (original == QLatin1String("big+") || original == QLatin1String("huge")) {
            from = f.writeFile(QStringLiteral("big.nes"), ramp(2000));
            // Both files are one byte past a limit: 16 MiB + 1 is still accepted for BPS, 64 MiB +
            // 1 is not.
            QVERIFY(QFile(*from).resize(original == QLatin1String("huge") ? 64 * 1024 * 1024 + 1 : 16 * 1024 * 1024 + 1));
        }
        std::optional<QString> to;
        if (target == QLatin1String("ok"))
            to = f.pathOf(QStringLiteral("out.bps"));
        else if (target == QLatin1String("the rom"))
            to = rom;
        else if (target == QLatin1String("the original"))
            to = from;
        const QByteArray romBefore = readFile(rom);
        f.exportBps(from, to);
        QCOMPARE(f.prompts.fileDialogs.size(), dialogs);
        const Message told{text, error ? QStringLiteral("Error") : QStringLiteral("Export BPS Patch"),
                           error ? UserPrompts::Icon::Error : UserPrompts::Icon::Information};
        QCOMPARE(f.prompts.messages, text.isEmpty() ? QList<Message>{} : QList<Message>{told});
        QVERIFY(!QFile::exists(f.pathOf(QStringLiteral("out.bps"))));
        QCOMPARE(readFile(rom), romBefore);
    }

    // With a compared original the BPS export asks only where the patch goes.
    void exportBpsAfterCompare()
    {
        Fixture f;
        f.openBytes(ramp(2000), QStringLiteral("hack.nes"));
        // The original differs at 5 and 6 and is 300 bytes longer. The patch sets two bytes and
        // drops the tail, and the note counts the two alone.
        const QByteArray original = ramp(2000).replace(5, 2, "\x21\x22") + QByteArray(300, '\x0F');
        const QString originalPath = f.writeFile(QStringLiteral("game.nes"), original);
        f.prompts.files.append(originalPath);
        f.w().action("compare")->trigger();
        f.prompts.fileDialogs.clear();
        const QString target = f.pathOf(QStringLiteral("compared.bps"));
        f.exportBps(std::nullopt, target, true);
        QCOMPARE(f.prompts.fileDialogs,
                 QStringList{QStringLiteral("Export BPS Patch|BPS patches (*.bps)|") + f.pathOf(QStringLiteral("game.bps"))});
        const Message note{QStringLiteral("The patch holds 2 changed bytes."), QStringLiteral("Export BPS Patch"),
                           UserPrompts::Icon::Information};
        QCOMPARE(f.prompts.messages, QList<Message>{note});
        const bpsbytes::Applied applied = bpsbytes::applyBps(readFile(target), original);
        QVERIFY2(applied.error.isEmpty(), qPrintable(applied.error));
        QCOMPARE(applied.result, f.buffer());
    }

    // cc65's hello sample built, edited as a user would and exported: the
    // patch applied by the test's own BPS applier to the original gives the
    // buffer byte for byte, its CRC32s zlib's; applied by File > Apply Patch
    // to the original opened again, the same bytes.
    void cc65HelloExportsABpsPatch()
    {
        if (!nesroms::helloBuildable())
            QSKIP("cc65 and its samples are not installed");
        Fixture f;
        const QByteArray hello = nesroms::buildHello(f.dir);
        QVERIFY(!hello.isEmpty());
        const QString romPath = f.pathOf(QStringLiteral("hello.nes"));
        const QByteArray original = readFile(romPath);
        f.open(romPath);
        // The edits below go by fixed offsets, so the four palette bytes are checked first:
        // another build layout stops the test here instead of recolouring something else.
        QCOMPARE(f.buffer().mid(0xBC3, 4), QByteArray("\x0F\x14\x3B\x3D", 4));

        // Its palette recoloured, and a run of one colour past it.
        QVERIFY(f.document.setByte(0xBC6, 0x16));
        // Sixteen equal bytes, from BD0 to BDF, give the patch maker a run to work on.
        for (std::int64_t at = 0xBD0; at < 0xBE0; ++at)
            QVERIFY(f.document.setByte(at, 0x2A));
        const QByteArray edited = f.buffer();
        QVERIFY(edited != original);

        const QString patchPath = f.pathOf(QStringLiteral("hello.bps"));
        f.exportBps(romPath, patchPath);
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Export BPS Patch"));
        const QByteArray patch = readFile(patchPath);
        const bpsbytes::Applied applied = bpsbytes::applyBps(patch, original);
        QVERIFY2(applied.error.isEmpty(), qPrintable(applied.error));
        QVERIFY(applied.result == edited);
        QCOMPARE(applied.sourceCrc, bpsbytes::crcOf(original));
        QCOMPARE(applied.targetCrc, bpsbytes::crcOf(edited));
        // The patch's checksum covers all but its last four bytes, which hold the checksum itself.
        QCOMPARE(applied.patchCrc, bpsbytes::crcOf(patch.left(patch.size() - 4)));

        // The note from the export is removed, so that an empty list further down means that the
        // apply went without a message.
        f.prompts.messages.clear();
        // The buffer still has unsaved edits, so opening the file again asks about them; the
        // answer has to be queued before the open.
        f.prompts.answers.append(1);  // the edits go: Discard
        f.open(romPath);
        QCOMPARE(f.buffer(), original);
        f.applyFile(patchPath);
        QVERIFY(f.prompts.messages.isEmpty());
        QVERIFY(f.buffer() == edited);
    }

    // A patch file already there is replaced whole, not written over in part.
    void exportReplacesAnOldPatch()
    {
        Fixture f;
        const QString rom = f.openBytes(ramp(2000));
        QVERIFY(f.document.setByte(5, 0x21));
        // The old file is 500 bytes and the new patch 14 (5 + 6 + 3), so writing over it in place
        // would leave 486 bytes of x at the end.
        const QString target = f.writeFile(QStringLiteral("out.ips"), QByteArray(500, 'x'));
        f.exportPatch(rom, target);
        QCOMPARE(readFile(target), ipsPatch(rec(5, "\x21")));
    }

    // A write that fails, at a write or at the commit, says why and leaves the
    // old patch as it was (the full disk: a 64 KiB tmpfs).
    void exportThatFailsKeepsTheOldPatch_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file-size limit") << "limit" << "File too large";
        QTest::newRow("a full file system") << "full" << "No space left on device";
    }
    void exportThatFailsKeepsTheOldPatch()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Fixture f;
        const QString rom = f.openBytes(ramp(2000));
        // Setting every seventh byte makes some 280 separate changes, so the patch is far longer
        // than the 100 bytes the limit allows.
        for (int at = 0; at < 2000; at += 7)
            QVERIFY(f.document.setByte(at, 0x3F));
        // Held to the end of the test, because the old patch on it is read after the export.
        std::unique_ptr<faults::SmallFileSystem> disk;
        QString target = f.pathOf(QStringLiteral("old.ips"));
        if (fault == QLatin1String("full")) {
            disk = std::make_unique<faults::SmallFileSystem>(64);
            if (!disk->ok())
                QSKIP("no private tmpfs here (needs root)");
            target = QDir(disk->path()).filePath(QStringLiteral("old.ips"));
        }
        const QByteArray old(14, 'o');
        QVERIFY(writeFile(target, old));
        // The old patch is written before the disk is filled; the other way round there would be
        // no room for it.
        if (disk)
            QVERIFY(disk->fill(0));
        {
            // The limit lasts as long as this block, so it meets the export and is lifted before
            // the old patch is read and compared.
            std::optional<faults::FileSizeLimit> limit;
            if (fault == QLatin1String("limit") && !limit.emplace(100).ok())
                QSKIP("no file-size limit here");
            f.exportPatch(rom, target);
        }
        const Message failed{QStringLiteral("The patch could not be written: ") + reason, QStringLiteral("Error"),
                             UserPrompts::Icon::Error};
        QCOMPARE(f.prompts.messages, QList<Message>{failed});
        QCOMPARE(readFile(target), old);
    }

    // A patch exported from an edited ROM of 4,600,000 bytes gives the edited
    // bytes when applied to the original by a patcher that is not the program's.
    void exportOfALargeRom()
    {
        Fixture f;
        QByteArray original(4600000, Qt::Uninitialized);
        // The pattern moves on by one every 256 bytes, so data taken from an offset wrong by 256
        // does not look right by chance.
        for (qsizetype i = 0; i < original.size(); ++i)
            original[i] = char((i * 7 + i / 256) & 0xFF);
        const QString rom = f.openBytes(original);
        // 454F46 is the letters E, O, F: a record at that offset would read as the end of the
        // patch. Both it and the byte before are edited, so one record can start at 454F45 and
        // cover the two.
        for (std::int64_t at : {0LL, 0x10LL, 0x8000LL, 0x454F45LL, 0x454F46LL, 0x454F50LL, 4599999LL})
            QVERIFY(f.document.setByte(at, 0x0F));
        for (std::int64_t at = 0x20000; at < 0x20040; ++at)
            QVERIFY(f.document.setByte(at, 0x30));
        const QString target = f.pathOf(QStringLiteral("out.ips"));
        f.exportPatch(rom, target);
        QCOMPARE(f.prompts.messages.size(), 1);
        const Decoded decoded = applyLikeAPatcher(toVector(readFile(target)), toVector(original));
        QVERIFY(decoded.ok);
        QVERIFY(toArray(decoded.result) == f.buffer());
        // Besides the right result, no record may begin at this offset, since a patcher could stop
        // there.
        for (const Decoded::Record& r : decoded.records)
            QVERIFY(r.offset != 0x454F46);
    }

    // Save after a patch writes exactly the patched ROM, and after its undo
    // exactly the ROM before it, length included.
    void saveAfterAPatch_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<QByteArray>("file");
        const QByteArray rom = ramp(1000);
        // The record at 1100 leaves a gap after the 1,000 bytes: the saved file has 100 zeros and
        // then the new byte, 1,101 in all.
        QTest::newRow("a growing patch") << ipsPatch(rec(1100, "\x30")) << false
                                         << rom + QByteArray(100, '\0') + QByteArray("\x30");
        QTest::newRow("a growing patch, undone") << ipsPatch(rec(1100, "\x30")) << true << rom;
        // Change and cut in one patch: the file shrinks to 500 bytes with byte 2 changed.
        QTest::newRow("a cutting patch") << ipsPatch(rec(2, "\x30"), number(500, 3)) << false
                                         << rom.left(500).replace(2, 1, "\x30");
        QTest::newRow("a cutting patch, undone") << cut(500) << true << rom;
    }
    void saveAfterAPatch()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, undo);
        QFETCH(QByteArray, file);
        Fixture f;
        const QString path = f.openBytes(ramp(1000));
        f.apply(patch);
        f.w().action("save")->trigger();
        // The patched ROM is saved first, so the second save has to bring the file back to its old
        // length, which is shorter or longer than what is on the disk.
        if (undo) {
            f.w().action("undo")->trigger();
            f.w().action("save")->trigger();
        }
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(readFile(path), file);
        QCOMPARE(f.buffer(), file);
    }
};

// These tests drive a real window with its actions and scroll bar, so they need the application
// object with GUI support that QTEST_MAIN makes.
QTEST_MAIN(TestPatchCommands)
#include "tst_patchcommands.moc"
