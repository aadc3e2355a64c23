#include "commandline.h"
#include "documentsession.h"
#include "mainwindow.h"
#include "qtprompts.h"

#include <QApplication>

#include <cstdio>

namespace {

int print(std::FILE* stream, const QString& text, int status)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    return status;
}

// Help and version go to standard output and end the program with 0, or 1
// when they cannot be written.
std::optional<int> answer(CommandLine::Action action)
{
    if (action == CommandLine::Action::Help)
        return printAnswer(usageText());
    if (action == CommandLine::Action::Version)
        return printAnswer(versionText());
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
    ignoreFileSizeSignal();

    // All of it before the QApplication, which needs a display.
    QStringList raw;
    QByteArrayList bytes;
    for (int i = 0; i < argc; ++i) {
        raw << QString::fromLocal8Bit(argv[i]);
        bytes << QByteArray(argv[i]);
    }
    if (const auto early = earlyAnswer(raw))
        return *answer(*early);
    const CommandLine line = parseCommandLine(bytes);
    if (const auto answered = answer(line.action))
        return *answered;
    if (line.action == CommandLine::Action::Refuse)
        return print(stderr, line.error + QLatin1Char('\n'), 1);

    QApplication app(argc, argv);
    // No application display name: every window shows only its own caption.
    // The desktop file name ties the windows to the launcher entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(CHROMAWICK_APP_ID));

    // Made after the application and destroyed before it; the window goes first.
    DocumentSession session;
    QtPrompts prompts;
    // The palette comes before the window, so that its message shows first.
    loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), prompts);
    MainWindow window(session, prompts);
    prompts.setParent(&window);
    window.show();
    // After the window, as a file chosen in File > Open would be.
    if (!line.file.isEmpty())
        openCommandLineFile(window, line.file);
    return app.exec();
}
