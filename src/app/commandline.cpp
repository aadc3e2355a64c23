#include "commandline.h"

#include "filecommands.h"
#include "mainwindow.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>

#include <csignal>

namespace {

const QStringList HelpNames{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")};
const QStringList VersionNames{QStringLiteral("v"), QStringLiteral("version")};

bool names(const QString& argument, const QStringList& names)
{
    for (const QString& name : names) {
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        if (argument == dashes + name)
            return true;
    }
    return false;
}

}  // namespace

std::optional<CommandLine::Action> earlyAnswer(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (names(argument, HelpNames))
            return CommandLine::Action::Help;
        if (names(argument, VersionNames))
            return CommandLine::Action::Version;
    }
    return std::nullopt;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-frob" is one unknown option, not the unknown options f, r, o and b.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(HelpNames);
    const QCommandLineOption version(VersionNames);
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"), QString());

    CommandLine line;
    const auto refuse = [&line](const QString& problem) {
        line.action = CommandLine::Action::Refuse;
        line.error = QStringLiteral("chromawick: %1 Try 'chromawick --help'.").arg(problem);
        return line;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refuse(QStringLiteral("only one FILE can be opened, not %1.").arg(files.size()));
    if (!files.isEmpty())
        line.file = files.constFirst();
    return line;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: chromawick [options] [FILE]\n"
        "Edit the colour data inside NES ROM images.\n"
        "\n"
        "  FILE           the file to open, a path or a file:// URL\n"
        "\n"
        "Options:\n"
        "  -h, --help     print this usage and exit\n"
        "  -v, --version  print the version and exit\n"
        "\n"
        "Qt's own options, such as -platform, -style and -display, are accepted too.\n"
        "The program needs a graphical display; --help and --version do not.\n");
}

QString versionText()
{
    return QStringLiteral("chromawick " CHROMAWICK_VERSION "\n");
}

QString fileArgumentPath(const QString& argument)
{
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

void openCommandLineFile(MainWindow& window, const QString& argument)
{
    window.fileCommands().openFromCommandLine(fileArgumentPath(argument));
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
