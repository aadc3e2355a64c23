#include "documentsession.h"
#include "ines.h"
#include "ipsbytes.h"
#include "patchfile.h"
#include "romdocument.h"
#include "steps.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using testsupport::bufferBytes;
#include <tuple>
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::ramp;
using namespace ipsbytes;
using testsupport::runScript;
using testsupport::Step;
using testsupport::StepActions;
using testsupport::documentSteps;

namespace {

QByteArray bytesOf(const RomDocument& document)
{
    return testsupport::bufferBytes(document);
}

using Opened = testsupport::OpenedDocument;

PatchResult apply(RomDocument& document, const QByteArray& patch)
{
    return applyPatch(document,
                      std::span(reinterpret_cast<const std::uint8_t*>(patch.constData()), static_cast<std::size_t>(patch.size())));
}

// Bytes 0x00..0x3F over and over.
QByteArray flipped(QByteArray bytes, char mask)
{
    for (char& c : bytes)
        c = static_cast<char>(c ^ mask);
    return bytes;
}

// A patch that writes the bytes of rom, each with the bits of mask flipped, over it.
QByteArray rewrite(const QByteArray& rom, char mask)
{
    QByteArray records;
    for (qsizetype at = 0; at < rom.size(); at += 0xFFFF)
        records += rec(static_cast<std::size_t>(at), flipped(rom.mid(at, 0xFFFF), mask));
    return ipsPatch(records);
}

// The process's resident memory, in KiB, from its /proc status.
qint64 residentKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The range a change of bytes names, [first, end), and its cause.
using Change = std::tuple<int, int, RomDocument::Cause>;

// A file of size bytes that starts with header, padded with zeros to 16 bytes; the rest 0x0F.
QByteArray headedRom(const QByteArray& header, int size)
{
    QByteArray bytes(size, '\x0F');
    bytes.replace(0, InesHeaderSize, header + QByteArray(InesHeaderSize - header.size(), '\0'));
    return bytes;
}

// cc65's hello for the NES: 32 KiB PRG, 8 KiB CHR, vertical mirroring.
const QByteArray Nrom256Header("NES\x1A\x02\x01\x01\x00", 8);

// What the header says of the file's parts: the format, PRG, CHR and extra lines.
QString headerSummary(const RomDocument& document)
{
    QStringList out;
    for (const QString& line : romInformationLines(document.header(), document.size(), 0))
        if (!line.startsWith(QLatin1String("Trainer")) && !line.startsWith(QLatin1String("Mapper")) &&
            !line.startsWith(QLatin1String("PRG banks")) && !line.startsWith(QLatin1String("CHR banks")) &&
            !line.startsWith(QLatin1String("Mirroring")) && !line.startsWith(QLatin1String("Battery")) &&
            !line.startsWith(QLatin1String("Selection")))
            out << line;
    return out.join(QStringLiteral(" | "));
}

QList<Change> changes(const QSignalSpy& spy)
{
    QList<Change> out;
    for (const QList<QVariant>& args : spy)
        out << Change(args[0].toInt(), args[1].toInt(), args[2].value<RomDocument::Cause>());
    return out;
}

}  // namespace

class TestRomDocument : public QObject {
    Q_OBJECT

private slots:
    // Each change of a byte is one step; undo and redo write the old and the
    // new value back and say why, so a view can tell them from the edit itself.
    void stepsAndSignals()
    {
        Opened o("\x01\x02\x03\x04");
        QSignalSpy changed(&o.document, &RomDocument::bytesChanged);
        QSignalSpy length(&o.document, &RomDocument::lengthChanged);

        QVERIFY(o.document.setByte(2, 0x30));
        QVERIFY(o.document.setByte(0, 0x11));
        QCOMPARE(bytesOf(o.document), QByteArray("\x11\x02\x30\x04"));
        QCOMPARE(o.document.history().count(), 2);
        QCOMPARE(o.document.history().undoText(), QStringLiteral("Colour Change"));

        o.document.history().undo();
        QCOMPARE(bytesOf(o.document), QByteArray("\x01\x02\x30\x04"));
        o.document.history().undo();
        QCOMPARE(bytesOf(o.document), QByteArray("\x01\x02\x03\x04"));
        o.document.history().redo();
        QCOMPARE(bytesOf(o.document), QByteArray("\x01\x02\x30\x04"));

        const QList<Change> expected = {
            {2, 3, RomDocument::Cause::Edit}, {0, 1, RomDocument::Cause::Edit}, {0, 1, RomDocument::Cause::Undo},
            {2, 3, RomDocument::Cause::Undo}, {2, 3, RomDocument::Cause::Redo},
        };
        QCOMPARE(changes(changed), expected);
        QCOMPARE(length.count(), 0);
    }

    void setByteRecordsOnlyChanges_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the value it has") << qint64(1) << 0x02 << true;
        QTest::newRow("below the buffer") << qint64(-1) << 0x05 << false;
        QTest::newRow("just past the end") << qint64(4) << 0x05 << false;
        QTest::newRow("far past the end") << qint64(0xFFFFFFFF) << 0x05 << false;
    }
    void setByteRecordsOnlyChanges()
    {
        QFETCH(qint64, offset);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        Opened o("\x01\x02\x03\x04");
        QSignalSpy changed(&o.document, &RomDocument::bytesChanged);
        QCOMPARE(o.document.setByte(offset, static_cast<std::uint8_t>(value)), accepted);
        QCOMPARE(bytesOf(o.document), QByteArray("\x01\x02\x03\x04"));
        QCOMPARE(o.document.history().count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // Open replaces the bytes and forgets the history; a refused or failed
    // open keeps both, and the path a save goes to.
    void openAndHistory_data()
    {
        QTest::addColumn<QString>("second");  // "large", "directory" or "good"
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a good file") << "good" << true;
        QTest::newRow("too large") << "large" << false;
        QTest::newRow("a directory") << "directory" << false;
    }
    void openAndHistory()
    {
        QFETCH(QString, second);
        QFETCH(bool, replaced);
        Opened o("\x01\x02\x03\x04");
        QVERIFY(o.document.setByte(1, 0x22));
        const QString other = o.dir.filePath(QStringLiteral("other.nes"));
        FileResult::Status status = FileResult::Status::Ok;
        if (second == QLatin1String("large")) {
            writeFile(other, QByteArray(MaxRomFileSize + 1, '\x0F'));
            status = FileResult::Status::TooLarge;
        } else if (second == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(other));
            status = FileResult::Status::Failed;
        } else {
            writeFile(other, "\x0A\x0B");
        }

        const FileResult result = o.document.open(other);

        QCOMPARE(result.status, status);
        QCOMPARE(result.error.isEmpty(), status != FileResult::Status::Failed);
        QCOMPARE(bytesOf(o.document), replaced ? QByteArray("\x0A\x0B") : QByteArray("\x01\x22\x03\x04"));
        QCOMPARE(o.document.path(), replaced ? other : o.path);
        QCOMPARE(o.document.history().count(), replaced ? 0 : 1);
    }

    // The session's open: the selection goes back to 0 before anyone hears of
    // the open, once; a refused file keeps its bytes but still goes back to 0.
    void sessionOpen_data()
    {
        QTest::addColumn<QString>("file");  // "good", "large" or "directory"
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("opens");
        QTest::newRow("a good file") << "good" << 0 << 1;
        QTest::newRow("too large") << "large" << 0 << 0;
        QTest::newRow("a directory") << "directory" << 7 << 0;
    }
    void sessionOpen()
    {
        QFETCH(QString, file);
        QFETCH(int, selected);
        QFETCH(int, opens);
        QTemporaryDir dir;
        DocumentSession session;
        const QString first = dir.filePath(QStringLiteral("first.nes"));
        writeFile(first, ramp(300));
        QVERIFY(session.open(first).ok());
        session.selection().setOffset(7);
        const QString other = dir.filePath(QStringLiteral("other.nes"));
        if (file == QLatin1String("large"))
            writeFile(other, QByteArray(MaxRomFileSize + 1, '\x0F'));
        else if (file == QLatin1String("directory"))
            QVERIFY(QDir().mkdir(other));
        else
            writeFile(other, "\x0A\x0B");
        QStringList heard;
        connect(&session, &DocumentSession::opened, this,
                [&] { heard << QStringLiteral("opened at %1").arg(session.selection().offset()); });
        connect(&session.selection(), &Selection::changed, this,
                [&](std::int32_t offset) { heard << QStringLiteral("selected %1").arg(offset); });

        (void)session.open(other);

        QCOMPARE(session.selection().offset(), selected);
        QStringList expected;
        if (selected == 0)
            expected << QStringLiteral("selected 0");
        if (opens == 1)
            expected << QStringLiteral("opened at 0");
        QCOMPARE(heard, expected);
        QCOMPARE(session.document().size(), file == QLatin1String("good") ? 2 : 300);
    }

    // The header is read again whenever a step touches its 16 bytes or the
    // length, before anyone hears of the change; a change that leaves it as it
    // was is not told. Steps: the document's (steps.h), "open chrram" (another
    // header), "open same" (another file with the same header and length).
    void headerFollowsTheBytes_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("told");  // headerChanged signals
        const QString nrom256 = QStringLiteral("Format: iNES | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                               "CHR ROM: 8 KiB at 0x00008010-0x0000A00F | Extra bytes: none");
        const QString nrom128 = QStringLiteral("Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                               "CHR ROM: 8 KiB at 0x00004010-0x0000600F | "
                                               "Extra bytes: 16 KiB at 0x00006010-0x0000A00F");
        const QString chrRam = QStringLiteral("Format: iNES | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                              "CHR ROM: none (CHR RAM) | Extra bytes: 8 KiB at 0x00008010-0x0000A00F");
        QTest::newRow("as opened") << "" << nrom256 << 0;
        QTest::newRow("an edit of byte 4") << "set 4=01" << nrom128 << 1;
        QTest::newRow("the edit undone") << "set 4=01; undo" << nrom256 << 2;
        QTest::newRow("the edit redone") << "set 4=01; undo; redo" << nrom128 << 3;
        QTest::newRow("sizes past the end") << "set 4=03"
                                            << "Format: damaged header: PRG and CHR end at 0x0000E010, past the end "
                                               "of the file"
                                            << 1;
        QTest::newRow("the magic broken") << "set 3=1B" << "Format: none" << 1;
        QTest::newRow("a header byte that changes nothing") << "set A=55" << nrom256 << 0;
        QTest::newRow("the first byte after the header") << "set 10=55" << nrom256 << 0;
        QTest::newRow("a patch of byte 5") << "patch 5=00" << chrRam << 1;
        QTest::newRow("the patch undone") << "patch 5=00; undo" << nrom256 << 2;
        QTest::newRow("a patch that cuts into CHR")
            << "cut 0x9000" << "Format: damaged header: PRG and CHR end at 0x0000A010, past the end of the file" << 1;
        QTest::newRow("a patch that grows the file")
            << "grow 0x10" << QStringLiteral("Format: iNES | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                           "CHR ROM: 8 KiB at 0x00008010-0x0000A00F | "
                                           "Extra bytes: 16 bytes at 0x0000A010-0x0000A01F")
            << 1;
        QTest::newRow("a patch past the header") << "patch 20=3F" << nrom256 << 0;
        QTest::newRow("another file, another header")
            << "open chrram"
            << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | CHR ROM: none (CHR RAM) | Extra bytes: none"
            << 1;
        QTest::newRow("another file, the same header") << "open same" << nrom256 << 0;
    }
    void headerFollowsTheBytes()
    {
        QFETCH(QString, steps);
        QFETCH(QString, summary);
        QFETCH(int, told);
        Opened o(headedRom(Nrom256Header, 0xA010));
        QSignalSpy headerChanged(&o.document, &RomDocument::headerChanged);
        // Whoever hears of a change of bytes or length already sees the header they make.
        int stale = 0;
        const auto check = [&o, &stale] { stale += o.document.header() == parseInesHeader(o.document.bytes().span()) ? 0 : 1; };
        connect(&o.document, &RomDocument::bytesChanged, this, check);
        connect(&o.document, &RomDocument::lengthChanged, this, check);
        const auto open = [&o](const Step& step) {
            const QString other = o.dir.filePath(QStringLiteral("other.nes"));
            writeFile(other, step.arg() == QLatin1String("same") ? headedRom(Nrom256Header, 0xA010)
                                                                : headedRom(QByteArray("NES\x1A\x01\x00", 6), 0x4010));
            QVERIFY(o.document.open(other).ok());
        };
        runScript(steps, documentSteps(o.document) + StepActions{{QStringLiteral("open"), open}});
        QCOMPARE(headerSummary(o.document), summary);
        QCOMPARE(headerChanged.count(), told);
        QCOMPARE(stale, 0);
        QVERIFY(o.document.header() == parseInesHeader(o.document.bytes().span()));
    }

    // A refused or failed open leaves the header as it was and tells nothing.
    void headerAfterARefusedOpen()
    {
        Opened o(headedRom(Nrom256Header, 0xA010));
        QSignalSpy headerChanged(&o.document, &RomDocument::headerChanged);
        const QString large = o.dir.filePath(QStringLiteral("large.nes"));
        writeFile(large, QByteArray(MaxRomFileSize + 1, '\x0F'));
        QCOMPARE(o.document.open(large).status, FileResult::Status::TooLarge);
        QCOMPARE(o.document.open(o.dir.path()).status, FileResult::Status::Failed);
        QCOMPARE(o.document.header().format, InesFormat::Ines);
        QCOMPARE(o.document.header().prg.size(), 32768);
        QCOMPARE(headerChanged.count(), 0);
    }

    // Save writes what the buffer holds now and marks that point clean; steps
    // taken back after it are written by the next save.
    void saveMarksClean()
    {
        Opened o("\x01\x02\x03\x04");
        QVERIFY(o.document.history().isClean());
        QVERIFY(o.document.setByte(3, 0x3F));
        QVERIFY(!o.document.history().isClean());
        QVERIFY(o.document.save().ok());
        QVERIFY(o.document.history().isClean());
        QCOMPARE(readFile(o.path), QByteArray("\x01\x02\x03\x3F"));

        o.document.history().undo();
        QVERIFY(!o.document.history().isClean());
        QVERIFY(o.document.save().ok());
        QCOMPARE(readFile(o.path), QByteArray("\x01\x02\x03\x04"));
        o.document.history().redo();
        QCOMPARE(bytesOf(o.document), QByteArray("\x01\x02\x03\x3F"));
    }

    // A patch is one step: undo puts back what it replaced and the old length,
    // redo writes it again; each names the range it wrote, through the longer
    // length when the length changes.
    void patchSteps_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("first");  // the byte shown after applying, and the range's start
        QTest::addColumn<int>("end");

        const QByteArray rom("\x01\x02\x03\x04\x05\x06");
        QTest::newRow("bytes inside") << rom << ipsPatch(rec(1, "\x21\x22") + rec(4, "\x25"))
                                      << QByteArray("\x01\x21\x22\x04\x25\x06") << 1 << 5;
        QTest::newRow("a run") << rom << ipsPatch(run(2, 3, '\x30')) << QByteArray("\x01\x02\x30\x30\x30\x06") << 2
                               << 5;
        QTest::newRow("growth") << rom << ipsPatch(rec(8, "\x3F")) << QByteArray("\x01\x02\x03\x04\x05\x06\0\0\x3F", 9)
                                << 6 << 9;
        QTest::newRow("a change and growth") << rom << ipsPatch(rec(0, "\x11") + rec(6, "\x17"))
                                             << QByteArray("\x11\x02\x03\x04\x05\x06\x17") << 0 << 7;
        QTest::newRow("a cut") << rom << cut(4) << QByteArray("\x01\x02\x03\x04") << 3 << 6;
        QTest::newRow("a cut to nothing") << rom << cut(0) << QByteArray() << 0 << 6;
        QTest::newRow("a change and a cut") << rom << ipsPatch(rec(1, "\x22"), number(3, 3))
                                            << QByteArray("\x01\x22\x03") << 1 << 6;
    }
    void patchSteps()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, after);
        QFETCH(int, first);
        QFETCH(int, end);
        Opened o(before);
        QSignalSpy changed(&o.document, &RomDocument::bytesChanged);
        QSignalSpy length(&o.document, &RomDocument::lengthChanged);
        const bool resized = after.size() != before.size();

        const PatchResult result = apply(o.document, patch);
        QCOMPARE(result.status, PatchResult::Status::Applied);
        QCOMPARE(result.first, first);
        QCOMPARE(bytesOf(o.document), after);
        QCOMPARE(o.document.history().count(), 1);
        QCOMPARE(o.document.history().undoText(), QStringLiteral("Apply Patch"));

        o.document.history().undo();
        QCOMPARE(bytesOf(o.document), before);
        o.document.history().redo();
        QCOMPARE(bytesOf(o.document), after);

        const QList<Change> expected = {{first, end, RomDocument::Cause::Edit},
                                        {first, end, RomDocument::Cause::Undo},
                                        {first, end, RomDocument::Cause::Redo}};
        QCOMPARE(changes(changed), expected);
        // Each step that changes the length tells it.
        QCOMPARE(length.count(), resized ? 3 : 0);
        if (resized) {
            QCOMPARE(length[0][0].toInt(), after.size());
            QCOMPARE(length[1][0].toInt(), before.size());
            QCOMPARE(length[2][0].toInt(), after.size());
        }
    }

    // A refused patch and one that changes nothing leave bytes, history and file alone.
    void patchNotApplied_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<int>("status");
        QTest::newRow("damaged") << QByteArray("PATCH") + rec(1, "\x22") << int(PatchResult::Status::Refused);
        QTest::newRow("too large") << ipsPatch(rec(MaxRomFileSize, "\x01")) << int(PatchResult::Status::Refused);
        QTest::newRow("damaged after a good record")
            << ipsPatch(rec(1, "\x22") + run(2, 0, 'A')) << int(PatchResult::Status::Refused);
        QTest::newRow("the bytes that are there") << ipsPatch(rec(1, "\x02\x03")) << int(PatchResult::Status::Unchanged);
        QTest::newRow("a cut to the length") << cut(4) << int(PatchResult::Status::Unchanged);
        QTest::newRow("no records") << ipsPatch({}) << int(PatchResult::Status::Unchanged);
    }
    void patchNotApplied()
    {
        QFETCH(QByteArray, patch);
        QFETCH(int, status);
        Opened o("\x01\x02\x03\x04");
        QVERIFY(o.document.setByte(0, 0x11));
        QSignalSpy changed(&o.document, &RomDocument::bytesChanged);
        QSignalSpy length(&o.document, &RomDocument::lengthChanged);

        const PatchResult result = apply(o.document, patch);

        QCOMPARE(int(result.status), status);
        QCOMPARE(result.reason.isEmpty(), result.status != PatchResult::Status::Refused);
        QCOMPARE(bytesOf(o.document), QByteArray("\x11\x02\x03\x04"));
        QCOMPARE(o.document.history().count(), 1);
        QCOMPARE(o.document.history().undoText(), QStringLiteral("Colour Change"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(length.count(), 0);
    }

    // The history keeps at most its budget of step data: a step that would
    // pass it makes the oldest steps go, and undo stops where they were. Steps:
    // "patch N" (a patch that changes N bytes: 2N held), "byte" (one byte: 2
    // held), "undo", "redo", "save". forgotten: how many of the states the
    // steps passed through undo can no longer reach; cleanAt: the state the
    // history calls clean, -1 for none.
    void historyBudget_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("forgotten");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("cleanAt");
        QTest::newRow("within the budget") << 100 << "patch 10; patch 10; patch 10" << 0 << 60 << 0;
        QTest::newRow("up to the budget") << 100 << "patch 25; patch 25" << 0 << 100 << 0;
        QTest::newRow("past it, the oldest goes") << 100 << "patch 25; patch 25; byte" << 1 << 52 << -1;
        QTest::newRow("as many go as make room") << 100 << "patch 10; patch 10; patch 10; patch 45" << 3 << 90 << -1;
        QTest::newRow("a step larger than the budget is kept alone") << 100 << "patch 10; patch 60" << 1 << 120 << -1;
        QTest::newRow("and goes with the next step") << 100 << "patch 60; byte" << 1 << 2 << -1;
        QTest::newRow("a byte holds two") << 5 << "byte; byte; byte" << 1 << 4 << -1;
        QTest::newRow("steps to redo do not count") << 100 << "patch 25; patch 25; undo; patch 25" << 0 << 100 << 0;
        QTest::newRow("saved at a kept step") << 100 << "patch 25; patch 25; save; patch 25" << 1 << 100 << 2;
        QTest::newRow("saved where undo now stops") << 100 << "patch 25; save; patch 25; patch 25" << 1 << 100 << 1;
        QTest::newRow("saved at a forgotten step") << 100 << "save; patch 25; patch 25; patch 25" << 1 << 100 << -1;
        QTest::newRow("saved at the newest step") << 100 << "patch 25; patch 25; patch 25; save" << 1 << 100 << 3;
        QTest::newRow("saved at a step to redo") << 100 << "patch 25; patch 25; save; undo; patch 60" << 1 << 120 << -1;
    }
    void historyBudget()
    {
        QFETCH(int, budget);
        QFETCH(QString, steps);
        QFETCH(int, forgotten);
        QFETCH(int, held);
        QFETCH(int, cleanAt);
        Opened o(ramp(256));
        o.document.setHistoryBudget(static_cast<std::size_t>(budget));
        QUndoStack& history = o.document.history();
        QSignalSpy indexes(&history, &QUndoStack::indexChanged);
        QSignalSpy undoable(&history, &QUndoStack::canUndoChanged);
        // The states the steps went through, as the history orders them.
        QList<QByteArray> states{bytesOf(o.document)};
        int at = 0;
        // A new step drops the states past the index; undo and redo only move it.
        const auto stepped = [&] {
            states.resize(++at);
            states << bytesOf(o.document);
        };
        runScript(steps, documentSteps(o.document) + StepActions{
            {QStringLiteral("patch"), [&](const Step& step) {
                 const QByteArray changed = flipped(bytesOf(o.document).left(step.number()), '\x7F');
                 QCOMPARE(apply(o.document, ipsPatch(rec(0, changed))).status, PatchResult::Status::Applied);
                 stepped();
             }},
            {QStringLiteral("byte"), [&](const Step&) {
                 QVERIFY(o.document.setByte(0, static_cast<std::uint8_t>(~o.document.bytes()[0])));
                 stepped();
             }},
            {QStringLiteral("undo"), [&](const Step&) {
                 history.undo();
                 --at;
             }},
            {QStringLiteral("redo"), [&](const Step&) {
                 history.redo();
                 ++at;
             }},
        });
        QCOMPARE(o.document.historyBytes(), std::size_t(held));
        // Whoever follows the history's signals knows where it stands.
        QCOMPARE(indexes.last().at(0).toInt(), history.index());
        QCOMPARE(undoable.isEmpty() || undoable.last().at(0).toBool(), history.canUndo());

        // Undo goes back as far as the kept steps reach, and redo all the way again.
        int clean = history.isClean() ? at : -1;
        for (int state = at; state > forgotten; --state) {
            QVERIFY2(history.canUndo(), qPrintable(QStringLiteral("stopped at state %1").arg(state)));
            history.undo();
            QCOMPARE(bytesOf(o.document), states[state - 1]);
            if (history.isClean())
                clean = state - 1;
        }
        QVERIFY(!history.canUndo());
        QCOMPARE(clean, cleanAt);
        while (history.canRedo())
            history.redo();
        QCOMPARE(bytesOf(o.document), states[at]);
    }

    // Thirty patches that each rewrite a ROM of the largest size: the history
    // keeps what fits its budget, and the memory stays bounded.
    void rewritingPatchesStayWithinTheBudget()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer holds freed memory back");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("AddressSanitizer holds freed memory back");
#endif
#endif
        const QByteArray rom = ramp(static_cast<int>(MaxRomFileSize));
        Opened o(rom);
        const QByteArray patches[] = {rewrite(rom, '\x01'), rewrite(rom, '\x02')};
        const qint64 before = residentKiB("VmRSS:");
        for (int k = 0; k < 30; ++k)
            QCOMPARE(apply(o.document, patches[k % 2]).status, PatchResult::Status::Applied);

        const std::size_t step = 2 * static_cast<std::size_t>(MaxRomFileSize);
        QCOMPARE(o.document.history().count(), static_cast<int>(HistoryBudget / step));
        QCOMPARE(o.document.historyBytes(), HistoryBudget / step * step);
        const qint64 after = residentKiB("VmRSS:");
        const qint64 peak = residentKiB("VmHWM:");
        qInfo("resident memory: %lld MiB before the patches, %lld MiB after thirty, %lld MiB at the peak",
              before / 1024, after / 1024, peak / 1024);
        QVERIFY2(after > 0 && after < 250 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(after)));
    }

    // Save never shortens the file, except to the bytes when they are shorter
    // than the length the program last gave it. Steps: "grow N" (a patch adds
    // N bytes of 0x2A), "cut N" (a patch cuts to N), "undo", "redo", "save",
    // "append N" (the file grows on disk by N bytes of 0x55).
    void saveLength_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QByteArray>("file");
        const QByteArray rom = ramp(1000);
        const QByteArray grown = rom + QByteArray(200, '\x2A');
        QTest::newRow("a growing patch") << "grow 200; save" << grown;
        QTest::newRow("a growing patch, undone") << "grow 200; save; undo; save" << rom;
        QTest::newRow("a growing patch, undone and redone") << "grow 200; save; undo; save; redo; save" << grown;
        QTest::newRow("a growing patch undone before a save") << "grow 200; undo; save" << rom;
        QTest::newRow("a cutting patch") << "cut 600; save" << rom.left(600);
        QTest::newRow("a cutting patch, undone") << "cut 600; save; undo; save" << rom;
        QTest::newRow("a cutting patch undone before a save") << "cut 600; undo; save" << rom;
        // Grown by another program after the open: the save writes the bytes alone.
        QTest::newRow("a file grown on disk gets the bytes alone") << "append 50; save; save" << rom;
        QTest::newRow("a cutting patch over a file grown on disk") << "append 50; cut 600; save" << rom.left(600);
        QTest::newRow("a growing patch over a file grown on disk")
            << "append 50; grow 20; save" << grown.left(1020);
        QTest::newRow("a growing patch over a file grown on disk, undone")
            << "append 50; grow 20; save; undo; save" << rom;
    }
    void saveLength()
    {
        QFETCH(QString, steps);
        QFETCH(QByteArray, file);
        Opened o(ramp(1000));
        runScript(steps, documentSteps(o.document) + StepActions{{QStringLiteral("append"), [&o](const Step& step) {
                                                                      QFile disk(o.path);
                                                                      QVERIFY(disk.open(QIODevice::Append));
                                                                      const int n = step.number();
                                                                      QCOMPARE(disk.write(QByteArray(n, '\x55')), qint64(n));
                                                                  }}});
        QCOMPARE(readFile(o.path), file);
    }
    // What another program did to the file since the open or the last save,
    // as the document tells it, and what a save then writes: the bytes alone.
    void changedOnDisk_data()
    {
        QTest::addColumn<QString>("disk");  // "rebuild N", "touch", "delete", "none", "save"
        QTest::addColumn<bool>("changed");
        QTest::newRow("untouched") << "none" << false;
        QTest::newRow("saved by the program") << "save" << false;
        QTest::newRow("rebuilt longer") << "rebuild 3000" << true;
        QTest::newRow("rebuilt shorter") << "rebuild 500" << true;
        QTest::newRow("rebuilt at the same length") << "rebuild 2000" << true;
        QTest::newRow("a touch of its time alone") << "touch" << true;
        QTest::newRow("deleted") << "delete" << false;
    }
    void changedOnDisk()
    {
        QFETCH(QString, disk);
        QFETCH(bool, changed);
        Opened o(ramp(2000));
        QVERIFY(o.document.setByte(3, 0x30));
        const QByteArray name = QFile::encodeName(o.path);
        const QStringList step = disk.split(QLatin1Char(' '));
        if (step[0] == QLatin1String("rebuild")) {
            // A new file of the same name, as an assembler writes it.
            QVERIFY(QFile::remove(o.path));
            QVERIFY(writeFile(o.path, QByteArray(step[1].toInt(), '\x55')));
        } else if (step[0] == QLatin1String("touch")) {
            struct stat info {};
            QCOMPARE(::stat(name.constData(), &info), 0);
            timespec times[2] = {info.st_atim, info.st_mtim};
            times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        } else if (step[0] == QLatin1String("delete")) {
            QVERIFY(QFile::remove(o.path));
        } else if (step[0] == QLatin1String("save")) {
            QVERIFY(o.document.save().ok());
            QVERIFY(o.document.setByte(4, 0x31));
        }

        QCOMPARE(o.document.changedOnDisk(), changed);
        const FileResult saved = o.document.save();
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(readFile(o.path), bufferBytes(o.document));
        QVERIFY(!o.document.changedOnDisk());
    }
};

QTEST_GUILESS_MAIN(TestRomDocument)
#include "tst_romdocument.moc"
