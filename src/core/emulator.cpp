// GIO's headers name a member "signals", which Qt defines as a keyword: they
// must come before every Qt header, and this is the one file that includes them.
#include <gio/gio.h>

#include "emulator.h"

#include "filewrite.h"
#include "romdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <memory>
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

// Starts app on the file without waiting for it: GIO detaches the child, so
// it goes on running when this program ends.
bool launchOn(GAppInfo* app, const QString& path, QString& reason)
{
    std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GList files{};
    files.data = file.get();
    GError* error = nullptr;
    if (g_app_info_launch(app, &files, nullptr, &error))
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

EmulatorRuns::EmulatorRuns(QString ownDesktopId) : ownDesktopId_(std::move(ownDesktopId)) {}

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

    // tempPath() is empty when TMPDIR names no folder; the name itself then gives mkdtemp's reason.
    QString temp = QDir::tempPath();
    if (temp.isEmpty())
        temp = qEnvironmentVariable("TMPDIR");
    if (temp.isEmpty())
        temp = QStringLiteral("/tmp");
    QByteArray name = QFile::encodeName(temp + QStringLiteral("/chromawick-emulator-XXXXXX"));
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
    return true;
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

    // Written whole beside the old copy and renamed over it, so an emulator
    // still reading the last copy never sees a half-written one.
    const QString path = folder_ + QLatin1Char('/') + fileName;
    if (const FileResult written = writeWholeFile(path, bytes); !written.ok()) {
        launch.reason = written.error;
        return launch;
    }
    if (!copies_.contains(fileName))
        copies_.append(fileName);
    launch.copyPath = path;

    if (!launchOn(emulator.get(), path, launch.reason)) {
        launch.status = EmulatorLaunch::Status::StartFailed;
        return launch;
    }
    launch.status = EmulatorLaunch::Status::Launched;
    return launch;
}

EmulatorLaunch EmulatorRuns::run(const RomDocument& document)
{
    return run(document.bytes().span(), document.path());
}

void EmulatorRuns::cleanup()
{
    if (!folder_.isEmpty() && isOwnFolder(folder_)) {
        for (const QString& name : std::as_const(copies_))
            ::unlink(QFile::encodeName(folder_ + QLatin1Char('/') + name).constData());
        // Fails, and so keeps the folder, when anything else is in it.
        ::rmdir(QFile::encodeName(folder_).constData());
    }
    folder_.clear();
    copies_.clear();
}
