// GIO's headers name a member "signals", which Qt defines as a keyword: they
// must come before every Qt header, and this is the one file that includes them.
#include <gio/gio.h>
#include <gio/gdesktopappinfo.h>

#include "emulator.h"

#include "filewrite.h"
#include "romdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectUnref>;

bool isApp(GAppInfo* app, const QByteArray& desktopId)
{
    const char* id = g_app_info_get_id(app);
    return id != nullptr && desktopId == id;
}

// The application a file manager opens a ROM image with: the default for the
// type, else the first recommended one, never this program itself, which
// claims the type to be offered for editing.
AppInfo findEmulator(const QByteArray& ownDesktopId)
{
    const QByteArray type = NesRomMimeType.toUtf8();
    AppInfo chosen(g_app_info_get_default_for_type(type.constData(), FALSE));
    if (chosen && !isApp(chosen.get(), ownDesktopId))
        return chosen;
    chosen.reset();

    GList* recommended = g_app_info_get_recommended_for_type(type.constData());
    for (GList* item = recommended; item != nullptr; item = item->next) {
        auto* app = static_cast<GAppInfo*>(item->data);
        if (!isApp(app, ownDesktopId)) {
            chosen.reset(static_cast<GAppInfo*>(g_object_ref(app)));
            break;
        }
    }
    g_list_free_full(recommended, g_object_unref);
    return chosen;
}

void tellPid(GDesktopAppInfo*, GPid pid, gpointer data)
{
    *static_cast<qint64*>(data) = pid;
}

// Starts app on the file without waiting for it: GIO detaches the child, so
// it goes on running when this program ends. pid is the emulator's process,
// where GIO starts one itself (not for an application D-Bus starts).
bool launchOn(GAppInfo* app, const QString& path, QString& reason, qint64& pid)
{
    std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GError* error = nullptr;
    bool launched = false;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        gchar* uri = g_file_get_uri(file.get());
        GList uris{};
        uris.data = uri;
        launched = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app), &uris, nullptr,
                                                             G_SPAWN_SEARCH_PATH, nullptr, nullptr, tellPid, &pid,
                                                             &error);
        g_free(uri);
    } else {
        GList files{};
        files.data = file.get();
        launched = g_app_info_launch(app, &files, nullptr, &error);
    }
    if (launched)
        return true;
    reason = error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error");
    g_clear_error(&error);
    return false;
}

// A folder this user made: after a temp cleaner has removed it, anyone may
// have made another of the same name.
bool isOwnFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
}

const QString FolderPrefix = QStringLiteral("chromawick-emulator-");
// The record in each folder of the processes that may still read its copies.
const QString RecordName = QStringLiteral(".chromawick-runs");

using Process = EmulatorRuns::Process;

// The process as it runs now, from /proc/PID/stat: its state (field 3) and
// start time (field 22) follow the name in parentheses. Nothing for a process
// that has ended, reaped or not.
std::optional<Process> processNow(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return std::nullopt;
    return Process{pid, fields[19].toULongLong()};
}

// An unknown process (pid 0) may run for all the program can tell.
bool mayRun(const Process& process)
{
    if (process.pid == 0)
        return true;
    const std::optional<Process> now = processNow(process.pid);
    return now && now->started == process.started;
}

QByteArray recordLine(const char* kind, const QString& name, const Process& process)
{
    QByteArray line(kind);
    if (!name.isNull())
        line += ' ' + QUrl::toPercentEncoding(name);
    return line + ' ' + QByteArray::number(process.pid) + ' ' + QByteArray::number(process.started) + '\n';
}

QString tempFolder()
{
    // tempPath() is empty when TMPDIR names no folder; the name itself then gives mkdtemp's reason.
    QString temp = QDir::tempPath();
    if (temp.isEmpty())
        temp = qEnvironmentVariable("TMPDIR");
    if (temp.isEmpty())
        temp = QStringLiteral("/tmp");
    return temp;
}

// Removes a folder an earlier run left, when it is one: this user's, 0700,
// with a record whose program and emulators have all ended. Only the copies
// it names go, with the record; the folder goes when nothing else is in it.
void removeLeftFolder(const QString& folder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 07777) != S_IRWXU)
        return;
    ByteVector bytes;
    if (!readWholeFile(folder + QLatin1Char('/') + RecordName, std::int64_t{64} * 1024, bytes).ok())
        return;
    const QByteArray text(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QStringList copies;
    bool program = false;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (line.isEmpty())
            continue;
        const bool isProgram = fields[0] == "program" && fields.size() == 3;
        const bool isCopy = fields[0] == "copy" && (fields.size() == 2 || fields.size() == 4);
        if (!isProgram && !isCopy)
            return;
        if (isCopy) {
            const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
                name == QLatin1String(".."))
                return;
            copies << name;
        }
        program = program || isProgram;
        if (fields.size() > 2 && mayRun({fields[fields.size() - 2].toLongLong(), fields.last().toULongLong()}))
            return;
    }
    if (!program)
        return;
    for (const QString& name : std::as_const(copies))
        ::unlink(QFile::encodeName(folder + QLatin1Char('/') + name).constData());
    ::unlink(QFile::encodeName(folder + QLatin1Char('/') + RecordName).constData());
    ::rmdir(QFile::encodeName(folder).constData());
}

}  // namespace

QString emulatorStartFailedMessage(const QString& reason)
{
    return QStringLiteral("The emulator could not be started: ") + reason;
}

QString romCopyFailedMessage(const QString& reason)
{
    return QStringLiteral("The ROM could not be written for the emulator: ") + reason;
}

std::optional<EmulatorMessage> emulatorLaunchMessage(const EmulatorLaunch& launch)
{
    const QString error = QStringLiteral("Error");
    switch (launch.status) {
    case EmulatorLaunch::Status::Launched:
        return std::nullopt;
    case EmulatorLaunch::Status::NoEmulator:
        return EmulatorMessage{NoEmulatorMessage, RunInEmulatorTitle, UserPrompts::Icon::Information};
    case EmulatorLaunch::Status::StartFailed:
        return EmulatorMessage{emulatorStartFailedMessage(launch.reason), error, UserPrompts::Icon::Error};
    case EmulatorLaunch::Status::WriteFailed:
        return EmulatorMessage{romCopyFailedMessage(launch.reason), error, UserPrompts::Icon::Error};
    }
    return std::nullopt;
}

EmulatorRuns::EmulatorRuns(QString ownDesktopId) : ownDesktopId_(std::move(ownDesktopId))
{
    const QDir temp(tempFolder());
    for (const QString& name : temp.entryList({FolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        removeLeftFolder(temp.filePath(name));
}

EmulatorRuns::~EmulatorRuns()
{
    cleanup();
}

bool EmulatorRuns::ensureFolder(QString& error)
{
    if (!folder_.isEmpty() && isOwnFolder(folder_))
        return true;
    // Gone, or no longer ours: its copies are no longer ours to remove either.
    folder_.clear();
    copies_.clear();

    QByteArray name = QFile::encodeName(tempFolder() + QLatin1Char('/') + FolderPrefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr) {
        error = qt_error_string(errno);
        return false;
    }
    // mkdtemp asks for 0700, but a umask could still take bits away.
    if (::chmod(name.constData(), S_IRWXU) != 0) {
        error = qt_error_string(errno);
        ::rmdir(name.constData());
        return false;
    }
    folder_ = QFile::decodeName(name);
    writeRecord();
    return true;
}

void EmulatorRuns::writeRecord() const
{
    QByteArray text = recordLine("program", {}, processNow(::getpid()).value_or(Process{}));
    for (const Copy& copy : copies_) {
        if (copy.emulators.empty())
            text += "copy " + QUrl::toPercentEncoding(copy.name) + '\n';
        for (const Process& emulator : copy.emulators)
            text += recordLine("copy", copy.name, emulator);
    }
    // Without its record the folder is only never removed by a later start.
    (void)writeNewFile(folder_ + QLatin1Char('/') + RecordName,
                       {reinterpret_cast<const std::uint8_t*>(text.constData()), static_cast<std::size_t>(text.size())});
}

EmulatorLaunch EmulatorRuns::run(std::span<const std::uint8_t> bytes, const QString& romPath)
{
    EmulatorLaunch launch;
    const QString fileName = QFileInfo(romPath).fileName();
    if (fileName.isEmpty()) {
        launch.status = EmulatorLaunch::Status::WriteFailed;
        launch.reason = QStringLiteral("The ROM has no file name");
        return launch;
    }

    // Looked for first, so that without an emulator nothing is written.
    const AppInfo emulator = findEmulator(ownDesktopId_.toUtf8());
    if (!emulator) {
        launch.status = EmulatorLaunch::Status::NoEmulator;
        return launch;
    }
    if (const char* id = g_app_info_get_id(emulator.get()))
        launch.emulatorId = QString::fromUtf8(id);

    launch.status = EmulatorLaunch::Status::WriteFailed;
    if (!ensureFolder(launch.reason))
        return launch;

    // A new file renamed over the old copy, so an emulator still reading the
    // last copy never sees a half-written one, and whatever the emulator put
    // in its place (a link) is replaced, never written through.
    const QString path = folder_ + QLatin1Char('/') + fileName;
    if (const FileResult written = writeNewFile(path, bytes); !written.ok()) {
        launch.reason = written.error;
        return launch;
    }
    auto copy = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return c.name == fileName; });
    if (copy == copies_.end())
        copy = copies_.insert(copies_.end(), Copy{fileName, {}});
    launch.copyPath = path;

    const bool started = launchOn(emulator.get(), path, launch.reason, launch.pid);
    if (started)
        copy->emulators.push_back(processNow(launch.pid).value_or(Process{launch.pid, 0}));
    writeRecord();
    launch.status = started ? EmulatorLaunch::Status::Launched : EmulatorLaunch::Status::StartFailed;
    return launch;
}

EmulatorLaunch EmulatorRuns::run(const RomDocument& document)
{
    return run(document.bytes().span(), document.path());
}

void EmulatorRuns::cleanup()
{
    if (!folder_.isEmpty() && isOwnFolder(folder_)) {
        // A copy goes once every emulator started on it has ended.
        std::erase_if(copies_, [this](const Copy& copy) {
            if (std::any_of(copy.emulators.begin(), copy.emulators.end(), mayRun))
                return false;
            ::unlink(QFile::encodeName(folder_ + QLatin1Char('/') + copy.name).constData());
            return true;
        });
        if (copies_.empty()) {
            ::unlink(QFile::encodeName(folder_ + QLatin1Char('/') + RecordName).constData());
            // Fails, and so keeps the folder, when anything else is in it.
            ::rmdir(QFile::encodeName(folder_).constData());
        } else {
            writeRecord();
        }
    }
    folder_.clear();
    copies_.clear();
}

bool processRuns(qint64 pid)
{
    return processNow(pid).has_value();
}
