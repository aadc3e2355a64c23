/*
 * Checks the program's command line from the parsing functions up to the running executable. Table
 * rows hold a command line as one string, which is split into arguments; the first tests hand
 * these to the parser and compare action, file and error text, the later ones start the built
 * program with them and judge exit code, output, signal mask and loaded libraries. Child processes
 * get an environment without a display and a temporary runtime folder that has to outlive them.
 * The last test saves inside the test process through a window fixture while a file-size limit is
 * in force.
 */
#include "commandline.h"
#include "faults.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

using Action = CommandLine::Action;

// Splits at spaces, so an argument in a table row can't contain one, and an empty row gives just
// the program name. The name goes first because argument 0 holds it in main(); tests that start a
// process cut it off again with mid(1).
QStringList Args(const QString& line)
{
    return QStringList{QStringLiteral("chromawick")} + line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The same as main() receives them; "''" is an empty argument.
QByteArrayList rawArgs(const QString& line)
{
    QByteArrayList out;
    // The split drops empty parts, so an empty argument can't be written directly in a row. The
    // two quotes survive as a part of their own and become zero bytes here, while other arguments
    // become their UTF-8 bytes.
    for (const QString& argument : Args(line))
        out << (argument == QLatin1String("''") ? QByteArray("") : argument.toUtf8());
    return out;
}

QString program()
{
    // Looks beside the test binary, so both have to be built into the same folder.
    // applicationDirPath() needs a live application object, which QTEST_MAIN creates.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("chromawick"));
}

// The program's environment with no display of any kind, and a runtime
// folder of its own so Qt has nothing to warn about on standard error.
QProcessEnvironment noDisplay(const QTemporaryDir& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go along with the display variables: a value such as offscreen,
    // inherited from the test run, would let the child create its QApplication without a display,
    // and the "no display" rows would no longer prove that it answers before that.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // The folder belongs to the caller, whose QTemporaryDir removes it on destruction and
    // therefore has to live until the child has ended.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return env;
}

// The signals a running process ignores, from its /proc status.
quint64 ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // 0 is also the mask of a process that ignores nothing, so a status that can't be read makes a
    // test for a set bit fail instead of pass.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The value is a hexadecimal mask in which signal n is bit n - 1. On x86 Linux SIGXFSZ is 25,
    // so a process ignoring just that one shows 0000000001000000. MultilineOption lets ^ and $
    // match at this one line inside the whole status text.
    const QRegularExpression line(QStringLiteral("^SigIgn:\\s*([0-9a-f]+)$"), QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toULongLong(nullptr, 16);
}

// Whether the running process has a library of that file name mapped.
bool mapsLibrary(qint64 pid, const QString& name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // A substring search over the list of mappings. A process that has ended gives false, the same
    // as one that hasn't loaded the library yet, so a caller that polls has to watch the process
    // state too.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name.toLatin1());
}

}  // namespace

// Where a slot has a partner ending in _data, Qt Test runs it once per row of that table. A failed
// check returns from the slot at once, which decides the order of steps wherever something has to
// be restored or killed first.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // ---- help and version before the QApplication ----

    void earlyAnswers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("answer");  // -1: none, the QApplication is made
        const int none = -1;
        QTest::newRow("no argument") << "" << none;
        QTest::newRow("FILE") << "game.nes" << none;
        QTest::newRow("--help") << "--help" << int(Action::Help);
        QTest::newRow("-h") << "-h" << int(Action::Help);
        QTest::newRow("-?") << "-?" << int(Action::Help);
        QTest::newRow("--version") << "--version" << int(Action::Version);
        QTest::newRow("-v") << "-v" << int(Action::Version);
        QTest::newRow("after a Qt option") << "-platform offscreen --version" << int(Action::Version);
        QTest::newRow("after FILE") << "game.nes -h" << int(Action::Help);
        QTest::newRow("first one wins") << "-v --help" << int(Action::Version);
        QTest::newRow("after --, a file name") << "-- --help" << none;
        // Whole words in their exact spelling count here. No early answer isn't yet acceptance:
        // --frob gives none in this table, and parseCommandLine() refuses it in the next one.
        QTest::newRow("longer word") << "--helpful" << none;
        QTest::newRow("long name with one dash") << "-version" << none;
        QTest::newRow("unknown option") << "--frob" << none;
    }
    void earlyAnswers()
    {
        QFETCH(QString, line);
        QFETCH(int, answer);
        // The optional is flattened to an int, with -1 for no answer, so that one column can hold
        // both cases.
        const std::optional<Action> got = earlyAnswer(Args(line));
        QCOMPARE(got ? int(*got) : -1, answer);
    }

    // ---- the rest, Qt's options passed over ----

    void commandLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");  // part of the refusal
        const int run = int(Action::Run);
        const int refuse = int(Action::Refuse);
        QTest::newRow("no argument") << "" << run << "" << "";
        QTest::newRow("FILE") << "game.nes" << run << "game.nes" << "";
        QTest::newRow("relative FILE") << "roms/game.nes" << run << "roms/game.nes" << "";
        // The argument comes back as typed. Turning a URL into a path is the work of
        // fileArgumentPath(), which has its own table below.
        QTest::newRow("file URL") << "file:///tmp/game.nes" << run << "file:///tmp/game.nes" << "";
        QTest::newRow("FILE after --") << "-- -odd.nes" << run << "-odd.nes" << "";
        QTest::newRow("two files") << "a.nes b.nes" << refuse << "" << "only one FILE";
        QTest::newRow("two files after --") << "-- a.nes b.nes" << refuse << "" << "only one FILE";
        QTest::newRow("unknown long option") << "--frob game.nes" << refuse << "" << "'frob'";
        QTest::newRow("unknown one-dash word") << "-frob" << refuse << "" << "'frob'";
        QTest::newRow("unknown short option") << "-x" << refuse << "" << "'x'";
        QTest::newRow("help") << "--help" << int(Action::Help) << "" << "";
        QTest::newRow("version") << "-v" << int(Action::Version) << "" << "";
        // An option that takes a value has to swallow the next argument as well. Otherwise
        // offscreen would count as the FILE and game.nes as a second one, and the row would end in
        // a refusal; the -qwindowtitle row tests the same with a value that looks like a ROM.
        QTest::newRow("-platform and its value") << "-platform offscreen game.nes" << run << "game.nes" << "";
        QTest::newRow("--platform and its value") << "--platform offscreen game.nes" << run << "game.nes" << "";
        QTest::newRow("-style and its value") << "-style Fusion game.nes" << run << "game.nes" << "";
        QTest::newRow("-style=") << "-style=Fusion game.nes" << run << "game.nes" << "";
        QTest::newRow("X11's -display") << "-display :0 game.nes" << run << "game.nes" << "";
        QTest::newRow("a value like a FILE") << "game.nes -qwindowtitle title.nes" << run << "game.nes" << "";
        QTest::newRow("flags") << "-reverse game.nes --widgetcount" << run << "game.nes" << "";
        QTest::newRow("a Qt option after --") << "-- -style" << run << "-style" << "";
        QTest::newRow("Qt options, two files") << "-style Fusion a.nes b.nes" << refuse << "" << "only one FILE";
        QTest::newRow("a Qt option without its value") << "game.nes -style" << refuse << "" << "'-style' needs a value";
        // Unlike -style=Fusion above, this spelling isn't passed over as Qt's and ends as an
        // unknown option named platform.
        QTest::newRow("-platform= is not Qt's") << "-platform=offscreen game.nes" << refuse << "" << "'platform'";
        QTest::newRow("a value after --help=") << "--help=all" << refuse << "" << "'--help'";
        QTest::newRow("an empty FILE") << "''" << refuse << "" << "FILE name is empty";
        QTest::newRow("a file URL of another host") << "file://server/game.nes" << refuse << ""
                                                    << "'file://server/game.nes' is not a local file";
        QTest::newRow("a file URL of localhost") << "file://localhost/tmp/game.nes" << run
                                                 << "file://localhost/tmp/game.nes" << "";
    }
    void commandLines()
    {
        QFETCH(QString, line);
        QFETCH(int, action);
        QFETCH(QString, file);
        QFETCH(QString, problem);
        const CommandLine got = parseCommandLine(rawArgs(line));
        QCOMPARE(int(got.action), action);
        QCOMPARE(got.file, file.toUtf8());
        // The error text is a single line without its newline; the executable's rows expect the
        // newline after it. For other actions the problem column stays empty and the error has to
        // be empty too.
        if (action == int(Action::Refuse)) {
            QVERIFY2(got.error.startsWith(QLatin1String("chromawick: ")), qPrintable(got.error));
            QVERIFY2(got.error.contains(problem), qPrintable(got.error));
            QVERIFY(!got.error.contains(QLatin1Char('\n')));
        } else {
            QVERIFY(got.error.isEmpty());
        }
    }

    void fileArgumentPaths_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path");  // "~" stands for the current directory
        QTest::newRow("absolute") << "/tmp/game.nes" << "/tmp/game.nes";
        QTest::newRow("relative") << "game.nes" << "~/game.nes";
        QTest::newRow("relative with ..") << "roms/../game.nes" << "~/game.nes";
        QTest::newRow("file URL") << "file:///tmp/game.nes" << "/tmp/game.nes";
        QTest::newRow("file URL, escaped space") << "file:///tmp/my%20game.nes" << "/tmp/my game.nes";
        QTest::newRow("file URL, upper-case scheme") << "FILE:///tmp/game.nes" << "/tmp/game.nes";
        QTest::newRow("file URL of localhost") << "file://localhost/tmp/game.nes" << "/tmp/game.nes";
        QTest::newRow("file URL of LOCALHOST") << "file://LOCALHOST/tmp/game.nes" << "/tmp/game.nes";
        QTest::newRow("a name with a colon is a name") << "files:game.nes" << "~/files:game.nes";
        QTest::newRow("percent in a plain path stays") << "my%20game.nes" << "~/my%20game.nes";
        QTest::newRow("empty") << "" << "";
    }
    void fileArgumentPaths()
    {
        QFETCH(QString, argument);
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString cwd = QDir::currentPath();
        // Relative arguments resolve against the current directory, so the test moves into a new,
        // empty one to have a known base. roms/../game.nes has to come out clean although no roms
        // folder exists there.
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString got = fileArgumentPath(argument);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the following tests in a folder that the QTemporaryDir deletes.
        QDir::setCurrent(cwd);
        QCOMPARE(got, QString(path).replace(QLatin1Char('~'), QDir(dir.path()).absolutePath()));
    }

    // ---- the real executable: output and exit codes ----

    void executable_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");  // a pattern for the whole of standard error
        const QString version = versionText();
        // The patterns run without MultilineOption, so ^ and $ belong to the text as a whole and
        // not to its lines. A Qt warning printed before or after the expected message therefore
        // makes the row fail.
        QTest::newRow("--help, no display") << "--help" << 0 << usageText() << "^$";
        QTest::newRow("-h, no display") << "-h" << 0 << usageText() << "^$";
        QTest::newRow("--version, no display") << "--version" << 0 << version << "^$";
        QTest::newRow("-v, no display") << "-v" << 0 << version << "^$";
        QTest::newRow("--version after a Qt option") << "-platform offscreen --version" << 0 << version << "^$";
        QTest::newRow("unknown option") << "-platform offscreen --frob" << 1 << ""
                                        << "^chromawick: [^\n]*'frob'[^\n]*\n$";
        QTest::newRow("two files") << "-platform offscreen a.nes b.nes" << 1 << ""
                                   << "^chromawick: [^\n]*only one FILE[^\n]*\n$";
        // Refused before anything needs a display.
        QTest::newRow("unknown option, no display") << "--frob" << 1 << "" << "^chromawick: [^\n]*'frob'[^\n]*\n$";
        QTest::newRow("two files, no display") << "a.nes b.nes" << 1 << ""
                                               << "^chromawick: [^\n]*only one FILE[^\n]*\n$";
        QTest::newRow("a Qt option and two files, no display")
            << "-style Fusion a.nes b.nes" << 1 << "" << "^chromawick: [^\n]*only one FILE[^\n]*\n$";
        QTest::newRow("a Qt option without its value, no display")
            << "a.nes -platform" << 1 << "" << "^chromawick: [^\n]*'-platform' needs a value[^\n]*\n$";
        QTest::newRow("a value after --version=, no display") << "--version=2" << 1 << ""
                                                              << "^chromawick: [^\n]*'--version'[^\n]*\n$";
        QTest::newRow("a remote file URL, no display") << "file://server/a.nes" << 1 << ""
                                                       << "^chromawick: [^\n]*not a local file[^\n]*\n$";
    }
    void executable()
    {
        QFETCH(QString, line);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir runtime;
        QProcess p;
        p.setProcessEnvironment(noDisplay(runtime));
        // mid(1) drops the program name, since QProcess supplies argument 0 itself.
        p.start(program(), Args(line).mid(1));
        // A program that went on to open its window instead of answering would run into this limit
        // of 30 seconds rather than block the test for good.
        QVERIFY2(p.waitForFinished(30000), "the program did not end by itself");
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), out);
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(QRegularExpression(err).match(errors).hasMatch(), qPrintable(errors));
    }

    // Standard output that takes nothing, or none at all: the program says so
    // on standard error and ends with 1.
    void answerNotWritten_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("closed");  // else /dev/full
        QTest::addColumn<QString>("reason");
        // The reasons are the system's English texts for ENOSPC and EBADF, so these rows need a
        // run whose system messages aren't translated.
        QTest::newRow("--help to a full device") << "--help" << false << "No space left on device";
        QTest::newRow("--version to a full device") << "--version" << false << "No space left on device";
        QTest::newRow("--help, output closed") << "--help" << true << "Bad file descriptor";
        QTest::newRow("--version, output closed") << "-v" << true << "Bad file descriptor";
    }
    void answerNotWritten()
    {
        QFETCH(QString, option);
        QFETCH(bool, closed);
        QFETCH(QString, reason);
        QTemporaryDir runtime;
        QProcess p;
        p.setProcessEnvironment(noDisplay(runtime));
        // The modifier runs in the child after QProcess has set up the standard descriptors and
        // before the exec, so the program starts with descriptor 1 closed. Just async-signal-safe
        // calls such as close() are allowed there. /dev/full, by contrast, opens normally and
        // fails on writing.
        if (closed)
            p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(program(), {option});
        QVERIFY2(p.waitForFinished(30000), "the program did not end by itself");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
                 QStringLiteral("chromawick: cannot write to standard output: ") + reason + QLatin1Char('\n'));
    }

    void versionIsTheAboutVersion()
    {
        // Takes the first line of the About text and keeps what follows its first lower-case v: a
        // line ending in "v1.2" would require "chromawick 1.2" and a newline from versionText().
        // Another v earlier in that line would shift the cut.
        const QString about = MainWindow::aboutText().section(QStringLiteral("\r\n"), 0, 0);
        QCOMPARE(versionText(), QStringLiteral("chromawick ") + about.mid(about.indexOf(QLatin1Char('v')) + 1) +
                                    QLatin1Char('\n'));
    }

    // Qt's options with FILE: the program takes them all and runs, ignoring SIGXFSZ.
    // (That FILE is then the one File > Save writes is shown on Xvfb by smoke_xvfb.)
    void qtOptionWithFileRuns_data()
    {
        QTest::addColumn<QString>("options");
        // The rows all name offscreen themselves, because noDisplay() removes the variable that
        // could select it and the test waits for that very plugin.
        QTest::newRow("-platform") << "-platform offscreen";
        QTest::newRow("-style after -platform") << "-platform offscreen -style Fusion";
        QTest::newRow("--platform, -style= and a flag") << "-style=Fusion --platform offscreen -reverse";
    }
    void qtOptionWithFileRuns()
    {
        QFETCH(QString, options);
        QTemporaryDir runtime;
        const QString rom = runtime.filePath(QStringLiteral("game.nes"));
        QVERIFY(testsupport::writeFile(rom, QByteArray(300, '\x0F')));
        QProcess p;
        p.setProcessEnvironment(noDisplay(runtime));
        // The path is appended after the split, as Args() would break a temporary path at a space.
        p.start(program(), Args(options).mid(1) << rom);
        QVERIFY(p.waitForStarted());
        // The command line is refused, if at all, before the application loads its
        // platform: once that is loaded and the program still runs, it took them all.
        const QString platform = QStringLiteral("libqoffscreen.so");
        // Polling also stops when the process ends, so a refused command line fails at once
        // instead of after 30 seconds. The next check tells the two outcomes apart and shows what
        // the program wrote to standard error.
        QTRY_VERIFY_WITH_TIMEOUT(p.state() != QProcess::Running || mapsLibrary(p.processId(), platform), 30000);
        QVERIFY2(p.state() == QProcess::Running, qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
        // Read while the process lives, because its mask disappears with it. The kill then comes
        // before the check, so that a failed check doesn't leave the program running.
        const quint64 ignored = ignoredSignals(p.processId());
        p.kill();
        p.waitForFinished();
        QVERIFY2(ignored & (quint64{1} << (SIGXFSZ - 1)), "SIGXFSZ is not ignored");
    }

    // ---- the file-size limit ----

    // Under ulimit -f, the save fails with its message; the program and the edit stay.
    void saveUnderFileSizeLimit()
    {
        testsupport::WindowFixture f(std::nullopt);
        const QString path = f.openBytes(QByteArray(1000, '\x0F'));
        // Byte 700 lies beyond the 512 allowed below, and 0x30 differs from the 0x0F filling the
        // file, so it shows afterwards whether the edit survived.
        QVERIFY(f.document.setByte(700, 0x30));

        // Has to come before the limit. Writing past the limit raises SIGXFSZ, whose default
        // action ends the process; once the signal is ignored, the write fails with EFBIG instead,
        // the "File too large" expected below.
        ignoreFileSizeSignal();
        {
            // The block confines the limit to this one Save, so that the second Save below can
            // write the 1000 bytes.
            const faults::FileSizeLimit limit(512);
            QVERIFY(limit.ok());
            f.w().action("save")->trigger();
        }
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].text, QStringLiteral("The file could not be saved: File too large"));
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts.messages[0].icon, UserPrompts::Icon::Error);
        QCOMPARE(f.document.size(), 1000);
        QCOMPARE(f.document.bytes()[700], 0x30);

        // Without the limit the same Save writes the edit.
        f.w().action("save")->trigger();
        // Still the one message of the failed Save, so the second Save raised none.
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(testsupport::readFile(path), f.buffer());
    }
};

// The last test opens a window, so a full GUI application object is needed here.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
