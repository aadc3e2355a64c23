// Runs in the desktop's emulator, through a fake application registry.
//
// GIO reads the XDG folders once per process, so every registry is a process
// of its own: CTest starts this program once per registry, with the XDG
// folders and TMPDIR pointing into ROOT, and the program fills them before
// anything asks GIO.
//
// Usage: tst_emulator REGISTRY ROOT [Qt Test arguments]

#include "emulator.h"
#include "fakeprompts.h"
#include "romdocument.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using testsupport::bufferBytes;
using testsupport::readFile;
using testsupport::writeFile;
using Message = FakePrompts::Message;

namespace {

const QString OwnDesktopId = QStringLiteral("org.chromawick.Chromawick.desktop");
const QString EmulatorDesktopId = QStringLiteral("chromawick-test-emulator.desktop");
// Marks ROOT as this program's, so a wrong ROOT is refused rather than emptied.
const QString RootMarker = QStringLiteral(".chromawick-fake-registry");

QString root;

QString at(const QString& relative)
{
    return root + QLatin1Char('/') + relative;
}

// Stands in for a program the desktop starts on a file: keeps a copy of the
// file and its path under launched/WHO-PID, moved there whole once written.
QByteArray recorderScript(const QString& who)
{
    return QStringLiteral("#!/bin/sh\n"
                          "d='%1/%2-'$$\n"
                          "mkdir \"$d.part\" && cp \"$1\" \"$d.part/rom\" && printf '%s' \"$1\" > \"$d.part/path\" "
                          "&& mv \"$d.part\" \"$d\"\n")
        .arg(at(QStringLiteral("launched")), who)
        .toUtf8();
}

bool writeExecutable(const QString& path, const QByteArray& text)
{
    return writeFile(path, text)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray desktopEntry(const QString& name, const QString& program, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" %f\n"
                          "MimeType=application/x-nes-rom;\n%3")
        .arg(name, program, extra)
        .toUtf8();
}

QByteArray defaultFor(const QString& desktopId)
{
    return QStringLiteral("[Default Applications]\napplication/x-nes-rom=%1\n").arg(desktopId).toUtf8();
}

// GIO learns which entries open a type from the index update-desktop-database
// writes beside them, not from the entries themselves.
bool writeEntry(const QString& folder, const QString& desktopId, const QByteArray& entry)
{
    return writeFile(folder + desktopId, entry)
        && writeFile(folder + QStringLiteral("mimeinfo.cache"),
                     QStringLiteral("[MIME Cache]\napplication/x-nes-rom=%1;\n").arg(desktopId).toUtf8());
}

// The installed program, which claims ROM images too: in the system's folder, as a package puts it.
bool registerOwnEntry()
{
    return writeExecutable(at(QStringLiteral("bin/own-program")), recorderScript(QStringLiteral("own")))
        && writeEntry(at(QStringLiteral("system-data/applications/")), OwnDesktopId,
                      desktopEntry(QStringLiteral("Chromawick"), at(QStringLiteral("bin/own-program"))));
}

// An emulator the user installed.
bool registerEmulator(const QString& extra = {})
{
    return writeExecutable(at(QStringLiteral("bin/fake-emulator")), recorderScript(QStringLiteral("emulator")))
        && writeEntry(at(QStringLiteral("data/applications/")), EmulatorDesktopId,
                      desktopEntry(QStringLiteral("Fake Emulator"), at(QStringLiteral("bin/fake-emulator")), extra));
}

bool setDefault(const QString& desktopId)
{
    return writeFile(at(QStringLiteral("config/mimeapps.list")), defaultFor(desktopId));
}

bool fillRegistry(const QString& registry)
{
    if (registry == QLatin1String("emulator"))
        return registerOwnEntry() && registerEmulator() && setDefault(EmulatorDesktopId);
    if (registry == QLatin1String("own-default"))
        return registerOwnEntry() && registerEmulator() && setDefault(OwnDesktopId);
    if (registry == QLatin1String("own-only"))
        return registerOwnEntry() && setDefault(OwnDesktopId);
    if (registry == QLatin1String("none"))
        return true;
    if (registry == QLatin1String("broken"))
        return registerEmulator(QStringLiteral("Path=%1\n").arg(at(QStringLiteral("no-such-folder"))))
            && setDefault(EmulatorDesktopId);
    return false;
}

struct Launched {
    QString path;
    QByteArray bytes;
};

// What the fake programs named who have been started on so far, in no order.
QList<Launched> launched(const QString& who)
{
    QList<Launched> out;
    const QDir dir(at(QStringLiteral("launched")));
    for (const QString& name : dir.entryList({who + QStringLiteral("-*")}, QDir::Dirs)) {
        if (!name.endsWith(QLatin1String(".part")))
            out.append({QString::fromUtf8(readFile(dir.filePath(name + QStringLiteral("/path")))),
                        readFile(dir.filePath(name + QStringLiteral("/rom")))});
    }
    return out;
}

// The emulator is not waited for, so its record shows up some time after the run.
bool waitForLaunches(qsizetype count)
{
    return QTest::qWaitFor([count] { return launched(QStringLiteral("emulator")).size() >= count; }, 10000);
}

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
};

void TestEmulatorRun::init()
{
    QVERIFY(QDir(at(QStringLiteral("launched"))).removeRecursively());
    QVERIFY(QDir().mkpath(at(QStringLiteral("launched"))));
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
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("game.nes")});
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
    QTest::addRow("a folder in the copy's place") << QString() << true << QStringLiteral("Filename refers to a directory");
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

namespace {

bool environmentIsFor(const QString& folder)
{
    const struct {
        const char* name;
        const char* relative;
    } expected[] = {
        {"XDG_DATA_HOME", "data"},
        {"XDG_DATA_DIRS", "system-data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CONFIG_DIRS", "system-config"},
        {"TMPDIR", "tmp"},
    };
    bool ok = true;
    for (const auto& e : expected) {
        const QString wanted = folder + QLatin1Char('/') + QLatin1String(e.relative);
        if (qEnvironmentVariable(e.name) != wanted) {
            std::fprintf(stderr, "tst_emulator: %s must be %s\n", e.name, qPrintable(wanted));
            ok = false;
        }
    }
    return ok;
}

// An empty ROOT with the registry's folders, from scratch on every run.
bool prepareRoot()
{
    QDir dir(root);
    if (dir.exists() && !QFileInfo::exists(at(RootMarker)) && !dir.isEmpty()) {
        std::fprintf(stderr, "tst_emulator: %s is not a fake registry; not emptying it\n", qPrintable(root));
        return false;
    }
    if (!dir.removeRecursively() || !QDir().mkpath(root) || !writeFile(at(RootMarker), {}))
        return false;
    for (const char* sub : {"data/applications", "system-data/applications", "config", "system-config", "tmp",
                            "bin", "roms", "launched"}) {
        if (!QDir().mkpath(at(QLatin1String(sub))))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REGISTRY ROOT [Qt Test arguments]\n", argv[0]);
        return 2;
    }
    // GIO is first asked inside the tests, after the registry is filled.
    QCoreApplication app(argc, argv);
    const QString registry = QString::fromLocal8Bit(argv[1]);
    root = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    if (!environmentIsFor(root))
        return 2;
    if (!prepareRoot() || !fillRegistry(registry)) {
        std::fprintf(stderr, "tst_emulator: cannot make the registry %s in %s\n", argv[1], qPrintable(root));
        return 2;
    }

    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    for (int i = 3; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    std::unique_ptr<QObject> test;
    if (registry == QLatin1String("emulator"))
        test = std::make_unique<TestEmulatorRun>();
    else if (registry == QLatin1String("own-default"))
        test = std::make_unique<TestOwnEntry>();
    else if (registry == QLatin1String("own-only") || registry == QLatin1String("none"))
        test = std::make_unique<TestNoEmulator>();
    else
        test = std::make_unique<TestStartFails>();
    return QTest::qExec(test.get(), arguments);
}

#include "tst_emulator.moc"
