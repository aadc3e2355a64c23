#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class MainWindow;

// What main() does around the window: the command line and the process set-up.

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString file;   // Run: the FILE argument as given, empty for none
    QString error;  // Refuse: a one-line message naming the problem
};

// Help and version, looked for in the raw arguments before the QApplication
// exists, so both are answered without a display. The arguments after "--"
// are file names.
std::optional<CommandLine::Action> earlyAnswer(const QStringList& arguments);

// The whole command line, once the QApplication has taken its own options
// (-platform, -style, -display, ...) out of it.
CommandLine parseCommandLine(const QStringList& arguments);

QString usageText();
QString versionText();

// The path a FILE argument names: a file:// URL becomes its local path, and a
// relative path is taken from the current directory.
QString fileArgumentPath(const QString& argument);

// Opens the FILE argument once the window is shown, exactly as File > Open
// would, except that a file that does not exist is an error rather than a new
// empty file: a typing mistake must not leave a stray file behind. A file
// that cannot be opened is reported in a message box.
void openCommandLineFile(MainWindow& window, const QString& argument);

// Writing past the file-size limit (ulimit -f) then fails with EFBIG, which the
// save reports, instead of the signal ending the program and losing the edit.
void ignoreFileSizeSignal();
