/*
 * Turns the raw command line into an action, a file name or an error, prints the answers, and
 * later hands the file to the window. earlyAnswer is a quick look for exact help and version
 * spellings; parseCommandLine then drops Qt's options, parses what is left and returns a
 * CommandLine. The FILE stays undecoded bytes until openCommandLineFile checks that it is UTF-8
 * and fileArgumentPath makes it an absolute path. Apart from that last step and printAnswer, the
 * functions work on their arguments alone and need no window.
 */
#include "commandline.h"

#include "filecommands.h"
#include "mainwindow.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace {

const QStringList HelpNames{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")};
const QStringList VersionNames{QStringLiteral("v"), QStringLiteral("version")};

// The options QApplication takes out of the command line (with one or two
// dashes), those of the X11 platform included: with a value that follows,
// with one after "=", and alone.
const QByteArrayList QtValueOptions{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                    "qwindowtitle", "qwindowicon", "style", "stylesheet", "session", "qmljsdebugger",
                                    "display", "geometry", "title", "icon", "name", "visual"};
// Compared as prefixes, and the "=" is part of each: "style=fusion" matches, "styles" does not.
constexpr const char* QtAttachedValueOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};
const QByteArrayList QtFlagOptions{"reverse", "testability", "widgetcount", "nograb", "dograb", "qdevel", "qdebug"};

// One-letter names take one dash and longer ones two, so "-h" and "--help" match but "-help" does
// not; the full parser picks that one up.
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
    // Index 0 is the program's name. The first match decides, so "--version --help" answers with
    // the version.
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

CommandLine parseCommandLine(const QByteArrayList& arguments)
{
    CommandLine line;
    // Drops any file already stored, so a refusal carries only its message, and returns a copy of
    // line that the caller can return directly.
    const auto refuse = [&line](const QString& problem) {
        line.action = CommandLine::Action::Refuse;
        line.file.clear();
        line.error = QStringLiteral("chromawick: %1 Try 'chromawick --help'.").arg(problem);
        return line;
    };

    // Qt's options out, as the QApplication will take them; the rest, with
    // where each came from, so that FILE keeps its bytes.
    QStringList rest{QString::fromLocal8Bit(arguments.value(0))};
    // Runs parallel to rest: origins[k] is the index in arguments of rest[k]. For "chromawick
    // -style fusion a.nes", rest holds the program name and a.nes, and origins holds 0 and 3.
    // Append to both together.
    QList<qsizetype> origins{0};
    bool filesOnly = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        filesOnly = filesOnly || argument == "--";
        if (!filesOnly && argument.startsWith('-')) {
            // A lone "-" leaves an empty name, which matches no Qt option, so it stays in rest as
            // a possible FILE.
            const QByteArray name = argument.mid(argument.startsWith("--") ? 2 : 1);
            if (QtValueOptions.contains(name)) {
                // Steps onto the value so that it is skipped as well, whatever it looks like;
                // reaching the end means the option came last.
                if (++i == arguments.size())
                    return refuse(QStringLiteral("option '%1' needs a value.").arg(QString::fromLocal8Bit(argument)));
                continue;
            }
            const bool attached = std::any_of(std::begin(QtAttachedValueOptions), std::end(QtAttachedValueOptions),
                                              [&name](const char* option) { return name.startsWith(option); });
            if (QtFlagOptions.contains(name) || attached)
                continue;
        }
        rest << QString::fromLocal8Bit(argument);
        origins << i;
    }

    QCommandLineParser parser;
    // "-frob" is one unknown option, not the unknown options f, r, o and b.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(HelpNames);
    const QCommandLineOption version(VersionNames);
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"), QString());
    if (!parser.parse(rest))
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
    if (files.isEmpty())
        return line;

    // The one argument the parser took as FILE: after "--", or not an option.
    filesOnly = false;
    // The parser returns decoded text without positions, so its walk is repeated to find the
    // index. Only the first "--" is a separator: in "-- --", the second one is the FILE.
    for (qsizetype k = 1; k < rest.size(); ++k) {
        if (!filesOnly && rest[k] == QLatin1String("--")) {
            filesOnly = true;
        } else if (filesOnly || !rest[k].startsWith(QLatin1Char('-')) || rest[k] == QLatin1String("-")) {
            line.file = arguments[origins[k]];
            break;
        }
    }
    // Reached when an empty argument was given, as with a quoted empty string; giving no FILE at
    // all has already returned above.
    if (line.file.isEmpty())
        return refuse(QStringLiteral("the FILE name is empty."));
    const QString& text = files.constFirst();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (url.isValid() && !url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return refuse(QStringLiteral("'%1' is not a local file.").arg(text));
    }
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

int printAnswer(const QString& text, std::FILE* out, std::FILE* err)
{
    const QByteArray bytes = text.toLocal8Bit();
    const auto size = static_cast<std::size_t>(bytes.size());
    // Cleared so that an error left by an earlier call is not reported as this one's; if the
    // failure sets none, EIO stands in below.
    errno = 0;
    // Buffered: a full disk or a closed stream first shows at the flush.
    if (std::fwrite(bytes.constData(), 1, size, out) == size && std::fflush(out) == 0 && !std::ferror(out))
        return 0;
    const QString reason = qt_error_string(errno != 0 ? errno : EIO);
    std::fputs(QStringLiteral("chromawick: cannot write to standard output: %1\n").arg(reason).toLocal8Bit().constData(),
               err);
    return 1;
}

QString fileArgumentPath(const QString& argument)
{
    QString path = argument;
    // The host must go before toLocalFile, which would otherwise put it in the path as
    // "//localhost/...".
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QUrl url(argument);
        // file://localhost/path is the local path, as desktops write it.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

void openCommandLineFile(MainWindow& window, const QByteArray& argument)
{
    // A file URL spells the name's bytes with % escapes.
    const bool url = argument.left(5).toLower() == "file:";
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The unescaped name serves a URL only for the UTF-8 check. The URL itself is passed on still
    // escaped, because fileArgumentPath unescapes it: doing so twice would turn "%2541" into "A"
    // instead of "%41".
    const QString name = utf8(url ? QByteArray::fromPercentEncoding(argument) : argument);
    if (utf8.hasError())
        return window.fileCommands().refuseOpen(QStringLiteral("its name is not valid UTF-8."));
    window.fileCommands().openFromCommandLine(fileArgumentPath(url ? QString::fromUtf8(argument) : name));
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
