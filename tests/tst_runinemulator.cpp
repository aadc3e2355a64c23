// File > Run in Emulator in the main window, through a fake application
// registry (fakeregistry.h): CTest starts this program once per registry.
//
// Usage: tst_runinemulator REGISTRY ROOT [Qt Test arguments]

#include "fakeregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUndoStack>

#include <memory>
#include <sys/stat.h>

using fakeregistry::launched;
using fakeregistry::Launched;
using fakeregistry::waitForLaunches;
using testsupport::pressKeys;
using testsupport::ramp;
using testsupport::readFile;
using Message = FakePrompts::Message;

namespace {

// A window without a palette file, which can take the keys.
struct Fixture : testsupport::WindowFixture {
    Fixture() : WindowFixture(std::nullopt) {}

    bool activate()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    // What the temp folder holds besides the fixture's own folder: the runs' private folders.
    QStringList tempFolderEntries() const
    {
        QStringList entries = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll(QFileInfo(dir.path()).fileName());
        return entries;
    }
};

// A ROM opened in the window, with one edit that is not saved.
QByteArray openEdited(Fixture& f, const QString& name)
{
    const QByteArray onDisk = ramp(4096);
    f.openBytes(onDisk, name);
    if (!f.document.setByte(0x123, 0x2A))
        return {};
    return onDisk;
}

void run(Fixture& f, bool key)
{
    if (key)
        pressKeys(&f.w(), QStringLiteral("Ctrl+R"));
    else
        f.w().action("runInEmulator")->trigger();
}

int modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

}  // namespace

// A fake emulator opens ROM images: the default, or recommended beside Chromawick's own entry as the default.
class TestRunWithEmulator : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(fakeregistry::clearLaunches()); }

    void disabledBeforeTheFirstOpen()
    {
        Fixture f;
        QVERIFY(f.activate());
        QVERIFY(!f.w().action("runInEmulator")->isEnabled());
        pressKeys(&f.w(), QStringLiteral("Ctrl+R"));
        // A run writes its copy before it starts the emulator: no folder, no run.
        QCOMPARE(f.tempFolderEntries(), QStringList{});
        QCOMPARE(f.prompts.messages, QList<Message>{});
    }

    void emulatorGetsTheBuffer_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("Ctrl+R") << true << QStringLiteral("game.nes");
        QTest::newRow("menu item, a name with spaces") << false << QStringLiteral("my hack (v2).nes");
    }
    void emulatorGetsTheBuffer()
    {
        QFETCH(bool, key);
        QFETCH(QString, name);
        Fixture f;
        QVERIFY(f.activate());
        const QByteArray onDisk = openEdited(f, name);
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(f.buffer() != onDisk);
        const QStringList before = f.snap();

        run(f, key);
        QCOMPARE(f.prompts.messages, QList<Message>{});
        QVERIFY(waitForLaunches(1));
        const QList<Launched> got = launched(QStringLiteral("emulator"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].bytes, f.buffer());
        const QFileInfo copy(got[0].path);
        QCOMPARE(copy.fileName(), name);
        QCOMPARE(QFileInfo(copy.absolutePath()).absolutePath(), QDir::tempPath());
        QCOMPARE(modeOf(copy.absolutePath()), 0700);
        QCOMPARE(launched(QStringLiteral("own")).size(), 0);
        // Nothing was saved, and the window shows what it showed.
        QCOMPARE(readFile(f.pathOf(name)), onDisk);
        QVERIFY(!f.document.history().isClean());
        QCOMPARE(f.snap(), before);

        // At exit, when the window goes, the copy of an emulator that has ended goes with its folder.
        QVERIFY(QFileInfo::exists(copy.filePath()));
        QVERIFY(fakeregistry::waitForEnds());
        f.window.reset();
        QVERIFY(!QFileInfo::exists(copy.absolutePath()));
        QCOMPARE(f.tempFolderEntries(), QStringList{});
    }

    // Quit while the emulator plays: its copy stays for it to read or reload.
    void copyStaysAtQuitWhileTheEmulatorRuns()
    {
        QVERIFY(testsupport::writeFile(fakeregistry::holdFile(), ""));
        Fixture f;
        QVERIFY(!openEdited(f, QStringLiteral("game.nes")).isEmpty());
        run(f, false);
        QVERIFY(waitForLaunches(1));
        const QString copy = launched(QStringLiteral("emulator")).constFirst().path;
        f.prompts.answers = {1};  // Discard the edit

        f.w().action("quit")->trigger();
        f.window.reset();

        QCOMPARE(readFile(copy), f.buffer());
        QVERIFY(QFile::remove(fakeregistry::holdFile()));
        QVERIFY(fakeregistry::waitForEnds());
        QVERIFY(QDir(QFileInfo(copy).absolutePath()).removeRecursively());
    }
};

// Nothing but (at most) Chromawick itself opens ROM images.
class TestRunWithoutEmulator : public QObject
{
    Q_OBJECT

private slots:
    void messageShown()
    {
        Fixture f;
        QVERIFY(f.activate());
        QVERIFY(!openEdited(f, QStringLiteral("game.nes")).isEmpty());
        const QStringList before = f.snap();

        pressKeys(&f.w(), QStringLiteral("Ctrl+R"));
        QCOMPARE(f.prompts.messages,
                 (QList<Message>{{QStringLiteral("No emulator for NES ROM images is installed. Install one (for "
                                                 "example from your distribution's games), then try again."),
                                  QStringLiteral("Run in Emulator"), UserPrompts::Icon::Information}}));
        QCOMPARE(f.tempFolderEntries(), QStringList{});
        QCOMPARE(f.snap(), before);
        QCOMPARE(launched(QStringLiteral("own")).size(), 0);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::optional<fakeregistry::Setup> setup = fakeregistry::setUp(argc, argv);
    if (!setup)
        return 2;

    std::unique_ptr<QObject> test;
    if (setup->registry == QLatin1String("emulator") || setup->registry == QLatin1String("own-default"))
        test = std::make_unique<TestRunWithEmulator>();
    else
        test = std::make_unique<TestRunWithoutEmulator>();
    return QTest::qExec(test.get(), setup->testArguments);
}

#include "tst_runinemulator.moc"
