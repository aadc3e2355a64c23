// The ways a file reaches the main window besides File > Open: the FILE named
// on the command line and a file dropped on the window. Each is compared with
// the same file chosen in File > Open.
#include "commandline.h"
#include "testsupport.h"

#include <QMimeData>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::WindowFixture;

namespace {

// Checks that a file given to openCommandLineFile, or dropped on the window as a URL, leaves the
// window as the menu would, or is refused with one message and no other change. In the
// table-driven tests a row says what to make and how to name it; the file is built in the folder
// of a WindowFixture and handed to that window. The outcome is then compared with a second window
// from throughMenu, or with openError and a snapshot. That snapshot must be taken after the file
// is made and before it is handed over.
enum class Kind { Rom, Empty, TooLarge, Missing, MissingFolder, Folder, Fifo, Unreadable, DanglingLink };
// How the argument is spelt. Relative only works while the current directory is the fixture's
// folder. LocalhostUrl is built in commandLineNames alone; commandLineFile would pass it as a
// plain path, so none of its rows use it.
enum class Form { Absolute, Relative, Url, LocalhostUrl };

// Makes the file of a kind in dir and returns its path.
QString make(const WindowFixture& f, Kind kind, const QString& name)
{
    const QString path = f.pathOf(name);
    switch (kind) {
    case Kind::Rom:
        // 404 bytes: four different ones, then 400 of 0x21. Offset 2 holds 0x27, which
        // commandLineFileIsTheSaveTarget relies on when it writes 0x30 there.
        f.writeFile(name, QByteArray::fromHex("0F162738") + QByteArray(400, '\x21'));
        break;
    case Kind::Empty:
        f.writeFile(name, {});
        break;
    case Kind::TooLarge:
        // One byte past MaxRomFileSize, the smallest file that exceeds it.
        f.writeFile(name, QByteArray(int(MaxRomFileSize) + 1, '\x0F'));
        break;
    case Kind::Missing:
        break;
    case Kind::MissingFolder:
        // The folder is never made, so the lookup fails on the way to the name, not at the name
        // itself.
        return f.pathOf(QStringLiteral("no such folder/") + name);
    case Kind::Folder:
        QDir().mkdir(path);
        break;
    case Kind::Fifo:
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        break;
    case Kind::Unreadable:
        f.writeFile(name, QByteArray(16, '\x0F'));
        // Leaves only the owner's write bit, so reading is denied to an ordinary user. It has to
        // follow writeFile, which makes the file.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        break;
    case Kind::DanglingLink:
        // The first argument is where the link leads. target.nes is never made, so the name is in
        // the folder but opening it finds nothing.
        QFile::link(f.pathOf(QStringLiteral("target.nes")), path);
        break;
    }
    return path;
}

// The whole list of prompts expected after a refusal. It holds one message, so a second prompt
// fails the comparison as surely as a wrong text.
QList<FakePrompts::Message> openError(const QString& reason)
{
    return {{QStringLiteral("The file could not be opened: ") + reason, QStringLiteral("Error"),
             UserPrompts::Icon::Error}};
}

QByteArray palette()
{
    // Gives each entry its own colour: k = 0 is 0x010203, k = 1 is 0x020406. The three parts do
    // not carry into each other up to k = 84, where they are 85, 170 and 255.
    return testsupport::paletteFileBytes([](int k) { return std::uint32_t(0x010203 * (k + 1)); });
}

// What a second window shows after File > Open of path.
struct OpenedThroughMenu {
    QStringList snapshot;
    QList<FakePrompts::Message> messages;
};
// Uses the same palette as the tests' own windows, so a difference in the snapshots comes from the
// way of opening. The path lies in the caller's fixture folder, so that fixture must still be
// alive. Both results are returned by value, as g is gone afterwards.
OpenedThroughMenu throughMenu(const QString& path)
{
    WindowFixture g(palette());
    g.open(path);
    return {g.snap(), g.prompts.messages};
}

}  // namespace

class TestFileOpening : public QObject {
    Q_OBJECT

private slots:
    // ---- FILE on the command line ----

    void commandLineFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");  // empty: as File > Open
        QTest::newRow("FILE") << Kind::Rom << Form::Absolute << "game.nes" << "";
        QTest::newRow("relative FILE") << Kind::Rom << Form::Relative << "game.nes" << "";
        QTest::newRow("file URL") << Kind::Rom << Form::Url << "game.nes" << "";
        // A bare # would start a URL's fragment and cut the name short, so this row passes only if
        // the name is escaped in the URL and unescaped again.
        QTest::newRow("file URL, space and #") << Kind::Rom << Form::Url << "my game #2.nes" << "";
        // This row and the next give no reason: they ask only for the menu's outcome, whatever
        // that is, messages included.
        QTest::newRow("empty file") << Kind::Empty << Form::Absolute << "empty.nes" << "";
        QTest::newRow("too large") << Kind::TooLarge << Form::Absolute << "big.nes" << "";
        QTest::newRow("missing") << Kind::Missing << Form::Absolute << "missing.nes" << "No such file or directory";
        QTest::newRow("missing, relative") << Kind::Missing << Form::Relative << "missing.nes"
                                           << "No such file or directory";
        QTest::newRow("missing, file URL") << Kind::Missing << Form::Url << "missing.nes"
                                           << "No such file or directory";
        QTest::newRow("in a missing folder") << Kind::MissingFolder << Form::Absolute << "game.nes"
                                             << "No such file or directory";
        QTest::newRow("link to nothing") << Kind::DanglingLink << Form::Absolute << "link.nes"
                                         << "No such file or directory";
        QTest::newRow("directory") << Kind::Folder << Form::Absolute << "folder.nes" << "Is a directory";
        QTest::newRow("FIFO") << Kind::Fifo << Form::Absolute << "pipe.nes" << "Not a regular file";
        QTest::newRow("no permission") << Kind::Unreadable << Form::Absolute << "locked.nes" << "Permission denied";
    }
    void commandLineFile()
    {
        QFETCH(Kind, kind);
        QFETCH(Form, form);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Permission bits do not stop root, so the expected "Permission denied" would not come.
        if (kind == Kind::Unreadable && ::geteuid() == 0)
            QSKIP("root reads any file");
        WindowFixture f(palette());
        const QString path = make(f, kind, name);
        const QStringList atStart = f.snap();
        // QDir::System is needed to list FIFOs and dangling links, and Hidden shows files whose
        // names start with a dot.
        const QStringList listing = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

        const QString cwd = QDir::currentPath();
        // Set for every form, though only Relative depends on it. The current directory belongs to
        // the whole process, so it is put back before the comparisons: a failing one returns at
        // once and would leave later tests in a deleted folder.
        QVERIFY(QDir::setCurrent(f.dir.path()));
        const QString argument = form == Form::Relative ? QDir(f.dir.path()).relativeFilePath(path)
                                 : form == Form::Url    ? QUrl::fromLocalFile(path).toString()
                                                        : path;
        openCommandLineFile(f.w(), QFile::encodeName(argument));
        QDir::setCurrent(cwd);

        if (reason.isEmpty()) {
            // The menu gets the absolute path whatever the form was, so a relative name or a URL
            // must lead to the very same state.
            const OpenedThroughMenu menu = throughMenu(path);
            QCOMPARE(f.prompts.messages, menu.messages);
            QCOMPARE(f.snap(), menu.snapshot);
        } else {
            QCOMPARE(f.prompts.messages, openError(reason));
            QCOMPARE(f.snap(), atStart);
            // Nothing was created, not even the target of a dangling link.
            QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), listing);
        }
    }

    // Names Qt cannot hold, local URLs that name a host, and files that report
    // no length. name: bytes of a name in the fixture's folder, made as a ROM
    // unless missing is set; "/..." a path as it stands.
    void commandLineNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("reason");  // empty: opened as File > Open opens it
        const QString notUtf8 = QStringLiteral("its name is not valid UTF-8.");
        // The escape ends before the "o", which is no hex digit, so the name is n, 0xFF, o, .nes.
        // The byte 0xFF occurs nowhere in valid UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("n\xFFo.nes") << false << Form::Absolute << notUtf8;
        QTest::newRow("not UTF-8, relative") << QByteArray("n\xFFo.nes") << false << Form::Relative << notUtf8;
        // Expects the complaint about the name, not "No such file or directory": the name is
        // judged before the missing file is reported.
        QTest::newRow("not UTF-8, missing") << QByteArray("n\xFFo.nes") << true << Form::Absolute << notUtf8;
        QTest::newRow("not UTF-8, a file URL") << QByteArray("n\xFFo.nes") << false << Form::Url << notUtf8;
        QTest::newRow("a file URL of localhost") << QByteArray("game.nes") << false << Form::LocalhostUrl << "";
        QTest::newRow("a file URL of localhost, missing") << QByteArray("missing.nes") << true << Form::LocalhostUrl
                                                           << "No such file or directory";
        QTest::newRow("a file of /proc") << QByteArray("/proc/self/status") << false << Form::Absolute << "";
    }
    void commandLineNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, missing);
        QFETCH(Form, form);
        QFETCH(QString, reason);
        WindowFixture f(palette());
        const QByteArray folder = QFile::encodeName(f.dir.path());
        // Kept as bytes throughout, because a QString could not carry 0xFF to the file system and
        // back.
        const QByteArray path = name.startsWith('/') ? name : folder + '/' + name;
        if (!name.startsWith('/') && !missing) {
            const QByteArray rom = QByteArray::fromHex("0F162738") + QByteArray(400, '\x21');
            // The system call takes the raw bytes, where QFile would need a QString. O_EXCL makes
            // the setup fail if the name is already there.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, rom.constData(), std::size_t(rom.size())), ssize_t(rom.size()));
            ::close(fd);
        }
        const QStringList atStart = f.snap();
        const QStringList listing = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        const QByteArray argument = form == Form::Relative       ? name
                                    : form == Form::Url          ? "file://" + path.toPercentEncoding("/")
                                    : form == Form::LocalhostUrl ? "file://localhost" + path.toPercentEncoding("/")
                                                                 : path;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.dir.path()));
        openCommandLineFile(f.w(), argument);
        QDir::setCurrent(cwd);

        if (!reason.isEmpty()) {
            QCOMPARE(f.prompts.messages, openError(reason));
            QCOMPARE(f.snap(), atStart);
        } else if (name.startsWith('/')) {
            // Its content changes from one read to the next; that it has some is what counts.
            QVERIFY(f.prompts.messages.isEmpty());
            QVERIFY(f.buffer().startsWith("Name:\t"));
            QCOMPARE(f.w().saveTarget(), QString::fromUtf8(path));
        } else {
            // The conversion loses nothing here, since the rows with a name that is not UTF-8 all
            // have a reason and took the first branch.
            const OpenedThroughMenu menu = throughMenu(QString::fromUtf8(path));
            QCOMPARE(f.prompts.messages, menu.messages);
            QCOMPARE(f.snap(), menu.snapshot);
        }
        // Checked after successes too: opening a file must not leave another one beside it.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), listing);
    }

    // Save after a command-line FILE writes to that FILE.
    void commandLineFileIsTheSaveTarget()
    {
        WindowFixture f(palette());
        const QString path = make(f, Kind::Rom, QStringLiteral("game.nes"));
        openCommandLineFile(f.w(), QUrl::fromLocalFile(path).toEncoded());
        // Changes 0x27 to 0x30, so that the file on disk differs from the buffer until Save has
        // written it.
        QVERIFY(f.document.setByte(2, 0x30));
        f.w().saveButton()->click();
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(testsupport::readFile(path), f.buffer());
        // Pins the edit itself; the comparison above would also hold if buffer and file both had
        // the old byte.
        QCOMPARE(testsupport::readFile(path).at(2), '\x30');
    }

    // ---- drag and drop ----

    void drop_data()
    {
        QTest::addColumn<QStringList>("urls");  // "@name": a file of the fixture's folder
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one local file") << QStringList{"@game.nes"} << true;
        // Accepted although the file is too large: size plays no part in taking the drop, and the
        // outcome afterwards is the menu's.
        QTest::newRow("one local file, too large") << QStringList{"@big.nes"} << true;
        QTest::newRow("two local files") << QStringList{"@game.nes", "@big.nes"} << false;
        // The addresses are counted, not the different files behind them.
        QTest::newRow("the same file twice") << QStringList{"@game.nes", "@game.nes"} << false;
        QTest::newRow("a folder") << QStringList{"@folder"} << false;
        QTest::newRow("a web address") << QStringList{"https://example.org/game.nes"} << false;
        QTest::newRow("a remote file share") << QStringList{"smb://host/share/game.nes"} << false;
        QTest::newRow("no address, only text") << QStringList{} << false;
    }
    void drop()
    {
        QFETCH(QStringList, urls);
        QFETCH(bool, accepted);
        WindowFixture f(palette());
        make(f, Kind::Rom, QStringLiteral("game.nes"));
        make(f, Kind::TooLarge, QStringLiteral("big.nes"));
        make(f, Kind::Folder, QStringLiteral("folder"));
        QList<QUrl> list;
        for (const QString& u : urls)
            list << (u.startsWith(QLatin1Char('@')) ? QUrl::fromLocalFile(f.pathOf(u.mid(1))) : QUrl(u));
        QMimeData data;
        data.setUrls(list);
        // The text is the path of a file that exists, so the refusal shows that a path given as
        // text does not count as a file.
        if (list.isEmpty())
            data.setText(f.pathOf(QStringLiteral("game.nes")));
        const QStringList atStart = f.snap();
        MainWindow& w = f.w();
        QVERIFY(w.acceptDrops());

        // A point 5 pixels inside cell 20 of the grid, in the window's coordinates, since the
        // events go to the window itself.
        const QPoint at = w.grid()->mapTo(&w, PageGrid::cellRect(20).topLeft() + QPoint(5, 5));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the answer can be read from the event straight
        // away. Enter, move and drop are separate events, and each must be answered for itself.
        QCoreApplication::sendEvent(&w, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &move);
        QCOMPARE(move.isAccepted(), accepted);
        // Sent even when refused, as a stray drop must change nothing either.
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &dropped);
        QCOMPARE(dropped.isAccepted(), accepted);

        if (accepted) {
            // Accepted rows hold exactly one URL, so the list has a first entry.
            const OpenedThroughMenu menu = throughMenu(list.constFirst().toLocalFile());
            QCOMPARE(f.prompts.messages, menu.messages);
            QCOMPARE(f.snap(), menu.snapshot);
        } else {
            QVERIFY(f.prompts.messages.isEmpty());
            QCOMPARE(f.snap(), atStart);
        }
    }
};

// Creates the application object before the tests run, which the fixture's widgets need.
QTEST_MAIN(TestFileOpening)
#include "tst_fileopening.moc"
