// Runs in the desktop's emulator, through a fake application registry
// (fakeregistry.h): CTest starts this program once per registry.
//
// Usage: tst_emulator REGISTRY ROOT [Qt Test arguments]

#include "emulator.h"
#include "fakeprompts.h"
#include "fakeregistry.h"
#include "romdocument.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using fakeregistry::at;
using fakeregistry::holdFile;
using fakeregistry::waitForEnds;
using fakeregistry::EmulatorDesktopId;
using fakeregistry::launched;
using fakeregistry::Launched;
using fakeregistry::OwnDesktopId;
using fakeregistry::waitForLaunches;
using testsupport::bufferBytes;
using testsupport::readFile;
using testsupport::writeFile;
using Message = FakePrompts::Message;

namespace {

QByteArray romBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0x3F);
    return bytes;
}

// A ROM on disk, opened, with one edit that is not saved.
std::unique_ptr<RomDocument> openEdited(const QString& name, int seed = 0)
{
    const QString path = at(QStringLiteral("roms/")) + name;
    if (!writeFile(path, romBytes(1024, seed)))
        return nullptr;
    auto document = std::make_unique<RomDocument>();
    if (!document->open(path).ok() || !document->setByte(0x10, 0x2A + seed % 2))
        return nullptr;
    return document;
}

int modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// What the window will show for a run, the way it will show it.
QList<Message> messagesFor(const EmulatorLaunch& launch)
{
    FakePrompts prompts;
    if (const auto message = emulatorLaunchMessage(launch))
        prompts.showMessage(message->text, message->title, message->icon);
    return prompts.messages;
}

const char* statusName(EmulatorLaunch::Status status)
{
    switch (status) {
    case EmulatorLaunch::Status::Launched:
        return "Launched";
    case EmulatorLaunch::Status::NoEmulator:
        return "NoEmulator";
    case EmulatorLaunch::Status::StartFailed:
        return "StartFailed";
    case EmulatorLaunch::Status::WriteFailed:
        return "WriteFailed";
    }
    return "?";
}

}  // namespace

// How QCOMPARE prints a status.
char* toString(EmulatorLaunch::Status status)
{
    return qstrdup(statusName(status));
}

// A fake emulator is the default for ROM images.
class TestEmulatorRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copyIsTheBufferWithItsUnsavedEdit();
    void folderIsPrivate();
    void secondRunReplacesTheCopy();
    void cleanupKeepsOnlyForeignFiles_data();
    void cleanupKeepsOnlyForeignFiles();
    void copyThatCannotBeWritten_data();
    void copyThatCannotBeWritten();
    void plantedLinkIsReplaced();
    void longestNameRunsAgain();
    void copiesStayWhileTheEmulatorRuns();
    void leftFoldersGoAtALaterStart();
};

void TestEmulatorRun::init()
{
    QVERIFY(fakeregistry::clearLaunches());
}

void TestEmulatorRun::copyIsTheBufferWithItsUnsavedEdit()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);

    const EmulatorLaunch launch = runs.run(*document);
    QCOMPARE(launch.status, EmulatorLaunch::Status::Launched);
    QCOMPARE(messagesFor(launch), QList<Message>{});
    QCOMPARE(launch.emulatorId, EmulatorDesktopId);
    QCOMPARE(launch.copyPath, runs.folder() + QStringLiteral("/game.nes"));

    QVERIFY(waitForLaunches(1));
    const QList<Launched> got = launched(QStringLiteral("emulator"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].path, launch.copyPath);
    QCOMPARE(got[0].bytes, bufferBytes(*document));
    // The run saved nothing: the ROM file still holds the bytes before the edit.
    QCOMPARE(readFile(document->path()), romBytes(1024, 0));
}

void TestEmulatorRun::folderIsPrivate()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);
    QVERIFY(runs.folder().isEmpty());

    QCOMPARE(runs.run(*document).status, EmulatorLaunch::Status::Launched);
    QVERIFY(waitForLaunches(1));
    QCOMPARE(QFileInfo(runs.folder()).absolutePath(), QDir::tempPath());
    QCOMPARE(modeOf(runs.folder()), 0700);
}

void TestEmulatorRun::secondRunReplacesTheCopy()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);

    const EmulatorLaunch first = runs.run(*document);
    QCOMPARE(first.status, EmulatorLaunch::Status::Launched);
    QVERIFY(waitForLaunches(1));
    const QString folder = runs.folder();

    QVERIFY(document->setByte(0x20, 0x3F));
    const EmulatorLaunch second = runs.run(*document);
    QCOMPARE(second.status, EmulatorLaunch::Status::Launched);
    QVERIFY(waitForLaunches(2));

    QCOMPARE(runs.folder(), folder);
    QCOMPARE(second.copyPath, first.copyPath);
    // The copy, and the record of the processes that may read it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral(".chromawick-runs"), QStringLiteral("game.nes")}));
    QCOMPARE(readFile(second.copyPath), bufferBytes(*document));
    QList<QByteArray> given;
    for (const Launched& l : launched(QStringLiteral("emulator")))
        given.append(l.bytes);
    QVERIFY(given.contains(bufferBytes(*document)));
}

void TestEmulatorRun::cleanupKeepsOnlyForeignFiles_data()
{
    QTest::addColumn<QStringList>("roms");
    QTest::addColumn<QStringList>("foreign");

    QTest::addRow("one copy") << QStringList{QStringLiteral("game.nes")} << QStringList{};
    QTest::addRow("copies of two ROMs")
        << QStringList{QStringLiteral("game.nes"), QStringLiteral("hack.nes")} << QStringList{};
    QTest::addRow("the emulator's save beside the copy")
        << QStringList{QStringLiteral("game.nes")} << QStringList{QStringLiteral("game.sav")};
    QTest::addRow("a file named like the next copy")
        << QStringList{QStringLiteral("game.nes")} << QStringList{QStringLiteral("hack.nes")};
}

void TestEmulatorRun::cleanupKeepsOnlyForeignFiles()
{
    QFETCH(QStringList, roms);
    QFETCH(QStringList, foreign);

    QString folder;
    {
        EmulatorRuns runs(OwnDesktopId);
        for (qsizetype i = 0; i < roms.size(); ++i) {
            const auto document = openEdited(roms[i]);
            QVERIFY(document);
            QCOMPARE(runs.run(*document).status, EmulatorLaunch::Status::Launched);
            QVERIFY(waitForLaunches(i + 1));
        }
        folder = runs.folder();
        for (const QString& name : foreign)
            QVERIFY(writeFile(folder + QLatin1Char('/') + name, "not a copy"));
        // A copy goes once its emulator has ended.
        QVERIFY(fakeregistry::waitForEnds());
    }

    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(left, foreign);
    QCOMPARE(QFileInfo::exists(folder), !foreign.isEmpty());
    for (const QString& name : foreign)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), QByteArray("not a copy"));
    QVERIFY(QDir(folder).removeRecursively());
}

void TestEmulatorRun::copyThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<bool>("nameIsAFolder");
    QTest::addColumn<QString>("reason");

    QTest::addRow("no temp folder") << at(QStringLiteral("no-such-folder")) << false << qt_error_string(ENOENT);
    QTest::addRow("a folder in the copy's place") << QString() << true << QStringLiteral("Is a directory");
}

void TestEmulatorRun::copyThatCannotBeWritten()
{
    QFETCH(QString, tempFolder);
    QFETCH(bool, nameIsAFolder);
    QFETCH(QString, reason);

    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);
    if (nameIsAFolder) {
        QCOMPARE(runs.run(*document).status, EmulatorLaunch::Status::Launched);
        QVERIFY(waitForLaunches(1));
        QVERIFY(QFile::remove(runs.folder() + QStringLiteral("/game.nes")));
        QVERIFY(QDir(runs.folder()).mkdir(QStringLiteral("game.nes")));
    }
    const QByteArray savedTemp = qgetenv("TMPDIR");
    if (!tempFolder.isEmpty())
        qputenv("TMPDIR", QFile::encodeName(tempFolder));
    const EmulatorLaunch launch = runs.run(*document);
    qputenv("TMPDIR", savedTemp);

    QCOMPARE(launch.status, EmulatorLaunch::Status::WriteFailed);
    QCOMPARE(messagesFor(launch),
             (QList<Message>{{QStringLiteral("The ROM could not be written for the emulator: ") + reason,
                              QStringLiteral("Error"), UserPrompts::Icon::Error}}));
    QVERIFY(launch.copyPath.isEmpty());
    if (nameIsAFolder)
        QVERIFY(QDir(runs.folder() + QStringLiteral("/game.nes")).removeRecursively());
}

// Chromawick's own entry is the default, as its package may make it; a fake emulator is recommended.
class TestOwnEntry : public QObject
{
    Q_OBJECT

private slots:
    void ownEntryIsSkipped();
};

void TestOwnEntry::ownEntryIsSkipped()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);

    const EmulatorLaunch launch = runs.run(*document);
    QCOMPARE(launch.status, EmulatorLaunch::Status::Launched);
    QCOMPARE(launch.emulatorId, EmulatorDesktopId);
    QVERIFY(waitForLaunches(1));
    QCOMPARE(launched(QStringLiteral("emulator"))[0].bytes, bufferBytes(*document));
    QCOMPARE(launched(QStringLiteral("own")).size(), 0);
}

// Nothing but (at most) Chromawick itself opens ROM images.
class TestNoEmulator : public QObject
{
    Q_OBJECT

private slots:
    void noEmulatorWritesNothing();
};

void TestNoEmulator::noEmulatorWritesNothing()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);

    const EmulatorLaunch launch = runs.run(*document);
    QCOMPARE(launch.status, EmulatorLaunch::Status::NoEmulator);
    QCOMPARE(messagesFor(launch),
             (QList<Message>{{QStringLiteral("No emulator for NES ROM images is installed. Install one (for example "
                                             "from your distribution's games), then try again."),
                              QStringLiteral("Run in Emulator"), UserPrompts::Icon::Information}}));
    QVERIFY(runs.folder().isEmpty());
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    QCOMPARE(launched(QStringLiteral("own")).size(), 0);
}

// The default emulator cannot be started: its working folder is missing.
class TestStartFails : public QObject
{
    Q_OBJECT

private slots:
    void reasonIsShown();
};

void TestStartFails::reasonIsShown()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    QString folder;
    {
        EmulatorRuns runs(OwnDesktopId);
        const EmulatorLaunch launch = runs.run(*document);
        QCOMPARE(launch.status, EmulatorLaunch::Status::StartFailed);
        QCOMPARE(launch.emulatorId, EmulatorDesktopId);
        QVERIFY2(launch.reason.contains(at(QStringLiteral("no-such-folder"))), qPrintable(launch.reason));
        QCOMPARE(messagesFor(launch),
                 (QList<Message>{{QStringLiteral("The emulator could not be started: ") + launch.reason,
                                  QStringLiteral("Error"), UserPrompts::Icon::Error}}));
        folder = runs.folder();
        QVERIFY(QFileInfo::exists(launch.copyPath));
    }
    // The copy it was to get is removed all the same.
    QVERIFY(!QFileInfo::exists(folder));
}

// The emulator's copy goes through a new file: a link the emulator left in
// its place is replaced, and what it led to is never written.
void TestEmulatorRun::plantedLinkIsReplaced()
{
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);
    const EmulatorLaunch first = runs.run(*document);
    QCOMPARE(first.status, EmulatorLaunch::Status::Launched);
    QVERIFY(waitForLaunches(1));
    const QString outside = at(QStringLiteral("outside.nes"));
    QVERIFY(writeFile(outside, "outside"));
    QVERIFY(QFile::remove(first.copyPath));
    QVERIFY(QFile::link(outside, first.copyPath));

    QVERIFY(document->setByte(0x20, 0x3F));
    const EmulatorLaunch second = runs.run(*document);

    QCOMPARE(second.status, EmulatorLaunch::Status::Launched);
    QVERIFY(waitForLaunches(2));
    QCOMPARE(readFile(outside), QByteArray("outside"));
    QVERIFY(!QFileInfo(second.copyPath).isSymLink());
    QCOMPARE(readFile(second.copyPath), bufferBytes(*document));
    QVERIFY(waitForEnds());
}

// A name as long as the system takes gets its copy again and again.
void TestEmulatorRun::longestNameRunsAgain()
{
    const auto document = openEdited(QString(251, QLatin1Char('n')) + QStringLiteral(".nes"));
    QVERIFY(document);
    EmulatorRuns runs(OwnDesktopId);
    for (int i = 0; i < 2; ++i) {
        const EmulatorLaunch launch = runs.run(*document);
        QCOMPARE(launch.status, EmulatorLaunch::Status::Launched);
        QVERIFY(waitForLaunches(i + 1));
    }
    QVERIFY(waitForEnds());
}

// An emulator that still runs at quit keeps its copy and the folder; the
// copy goes at the next cleanup once it has ended.
void TestEmulatorRun::copiesStayWhileTheEmulatorRuns()
{
    QVERIFY(writeFile(holdFile(), ""));
    const auto document = openEdited(QStringLiteral("game.nes"));
    QVERIFY(document);
    QString copy;
    {
        EmulatorRuns runs(OwnDesktopId);
        const EmulatorLaunch launch = runs.run(*document);
        QCOMPARE(launch.status, EmulatorLaunch::Status::Launched);
        QVERIFY(launch.pid > 0);
        QVERIFY(waitForLaunches(1));
        copy = launch.copyPath;
    }
    QCOMPARE(readFile(copy), bufferBytes(*document));
    QVERIFY(QFile::remove(holdFile()));
    QVERIFY(waitForEnds());
    QVERIFY(QDir(QFileInfo(copy).absolutePath()).removeRecursively());
}

namespace {

// One start of the program, in a process of its own: it runs the named ROM
// in the emulator and ends; its folder, as printed.
QString startOnce(const QString& name)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one-run"), fakeregistry::root, name});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

// A start removes the folders earlier starts left once their program and
// emulators have ended, never a running program's, nor a folder not its own.
void TestEmulatorRun::leftFoldersGoAtALaterStart()
{
    QVERIFY(writeFile(holdFile(), ""));
    const QString first = startOnce(QStringLiteral("game.nes"));
    QVERIFY(!first.isEmpty());
    QVERIFY(waitForLaunches(1));
    QVERIFY(QFileInfo::exists(first + QStringLiteral("/game.nes")));
    // The second start finds the first's emulator running: nothing of it goes.
    const QString second = startOnce(QStringLiteral("hack.nes"));
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    QVERIFY(waitForLaunches(2));
    QVERIFY(QFileInfo::exists(first + QStringLiteral("/game.nes")));
    // This program runs on, with a folder of its own.
    const auto document = openEdited(QStringLiteral("own.nes"));
    QVERIFY(document);
    EmulatorRuns running(OwnDesktopId);
    QCOMPARE(running.run(*document).status, EmulatorLaunch::Status::Launched);
    QVERIFY(waitForLaunches(3));
    // Named like one, but without a record: no folder of the program's.
    const QString lookalike = QDir::tempPath() + QStringLiteral("/chromawick-emulator-other");
    QVERIFY(QDir().mkdir(lookalike));
    QVERIFY(QFile::setPermissions(lookalike, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::remove(holdFile()));
    QVERIFY(waitForEnds());

    EmulatorRuns next(OwnDesktopId);

    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
    QVERIFY(QFileInfo::exists(running.folder() + QStringLiteral("/own.nes")));
    QVERIFY(QFileInfo::exists(lookalike));
    QVERIFY(QDir().rmdir(lookalike));
}

int main(int argc, char* argv[])
{
    // GIO is first asked inside the tests, after the registry is filled.
    QCoreApplication app(argc, argv);
    // One start of the program for leftFoldersGoAtALaterStart, in the registry its parent made.
    if (argc == 4 && qstrcmp(argv[1], "--one-run") == 0) {
        fakeregistry::root = QString::fromLocal8Bit(argv[2]);
        const auto document = openEdited(QString::fromLocal8Bit(argv[3]));
        EmulatorRuns runs(OwnDesktopId);
        if (!document || runs.run(*document).status != EmulatorLaunch::Status::Launched)
            return 1;
        std::fputs(QFile::encodeName(runs.folder()).constData(), stdout);
        return 0;
    }
    const std::optional<fakeregistry::Setup> setup = fakeregistry::setUp(argc, argv);
    if (!setup)
        return 2;
    const QString& registry = setup->registry;

    std::unique_ptr<QObject> test;
    if (registry == QLatin1String("emulator"))
        test = std::make_unique<TestEmulatorRun>();
    else if (registry == QLatin1String("own-default"))
        test = std::make_unique<TestOwnEntry>();
    else if (registry == QLatin1String("own-only") || registry == QLatin1String("none"))
        test = std::make_unique<TestNoEmulator>();
    else
        test = std::make_unique<TestStartFails>();
    return QTest::qExec(test.get(), setup->testArguments);
}

#include "tst_emulator.moc"
