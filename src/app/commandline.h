#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class MainWindow;

// What main() does around the window: the command line and the process set-up.

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QByteArray file;  // Run: the FILE argument's bytes as given, empty for none
    QString error;    // Refuse: a one-line message naming the problem
};

// Help and version, looked for in the raw arguments before the QApplication
// exists, so both are answered without a display. The arguments after "--"
// are file names.
std::optional<CommandLine::Action> earlyAnswer(const QStringList& arguments);

// The whole command line, each argument as main() received its bytes, read
// before the QApplication exists, so that a refusal needs no display. Qt's own
// options (-platform NAME, -style NAME, -reverse, ...) are passed over as Qt
// takes them; one of them without its value is refused.
CommandLine parseCommandLine(const QByteArrayList& arguments);

QString usageText();
QString versionText();

// Prints the usage or the version on out and returns the exit status: 0, or 1
// with the reason on err when the text could not be written whole.
int printAnswer(const QString& text, std::FILE* out = stdout, std::FILE* err = stderr);

// The path a FILE argument names: a file:// URL (also file://localhost/)
// becomes its local path, and a relative path is taken from the current directory.
QString fileArgumentPath(const QString& argument);

// Opens the FILE argument once the window is shown, exactly as File > Open
// would, except that a file that does not exist is an error rather than a new
// empty file: a typing mistake must not leave a stray file behind. A file
// that cannot be opened is reported in a message box, and so is a name that
// is not valid UTF-8, which Qt cannot hold as a path to open or to save.
void openCommandLineFile(MainWindow& window, const QByteArray& argument);

// Writing past the file-size limit (ulimit -f) then fails with EFBIG, which the
// save reports, instead of the signal ending the program and losing the edit.
void ignoreFileSizeSignal();
