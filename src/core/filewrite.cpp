#include "filewrite.h"

#include "descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

FileResult failed(const QString& error)
{
    return {FileResult::Status::Failed, error};
}

FileResult failedWith(int error)
{
    return failed(qt_error_string(error));
}

FileResult done()
{
    return {FileResult::Status::Ok, {}};
}

// The file a write to path lands in: its symbolic links followed, as the
// kernel would follow them, to an absolute path.
struct Target {
    QString path;
    QByteArray name;  // path, encoded for the system calls
    int error = 0;    // ELOOP for a ring of links
};

Target writeTarget(const QString& path)
{
    if (path.isEmpty())
        return {{}, {}, ENOENT};
    QFileInfo info(path);
    // As many links as Linux follows before it gives up.
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == 40)
            return {{}, {}, ELOOP};
        info.setFile(info.symLinkTarget());
    }
    const QString absolute = info.absoluteFilePath();
    return {absolute, QFile::encodeName(absolute), 0};
}

// What a write finds at its target. A folder, a device or a FIFO is refused,
// as the rename would put a regular file in its place; so is a file this
// process may not write, with the system's reason rather than Qt's own text.
struct Found {
    FileResult refusal = done();
    bool exists = false;
    std::int64_t size = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

Found examine(const Target& target)
{
    if (target.error != 0)
        return {failedWith(target.error)};
    struct stat info {};
    if (::stat(target.name.constData(), &info) != 0)
        return {errno == ENOENT ? done() : failedWith(errno)};
    if (S_ISDIR(info.st_mode))
        return {failedWith(EISDIR)};
    if (!S_ISREG(info.st_mode))
        return {failed(QStringLiteral("Not a regular file"))};
    if (::access(target.name.constData(), W_OK) != 0)
        return {failedWith(errno)};
    return {done(), true, info.st_size, info.st_uid, info.st_gid};
}

// The system's reason for a failed step: Qt's text where it has one, else errno's.
QString reasonOf(const QFileDevice& file, int error)
{
    if (file.error() != QFileDevice::NoError) {
        QString text = file.errorString();
        if (!text.isEmpty() && text != QLatin1String("Unknown error"))
            return text;
    }
    return qt_error_string(error != 0 ? error : EIO);
}

// Opens the temporary file beside the target. Unbuffered, so that each write
// reaches the system and its failure is seen at that write. QSaveFile gives it
// the old file's permission bits; where the process may (root may, an
// ordinary user only for its own groups), it keeps the old owner and group
// too, so a file saved by root stays its owner's. It is written either way.
bool openReplacement(QSaveFile& file, const Found& found, QString& error)
{
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = reasonOf(file, errno);
        return false;
    }
    if (found.exists && ::fchown(file.handle(), found.owner, found.group) != 0)
        errno = 0;
    return true;
}

// A short write is tried again for the rest, so the write that fails tells why.
bool writeAll(QSaveFile& file, const std::uint8_t* data, std::size_t size, QString& error)
{
    while (size > 0) {
        errno = 0;
        const qint64 n = file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        if (n <= 0) {
            error = reasonOf(file, errno);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes of the file open on source from offset from on, to its end.
bool copyTail(const Descriptor& source, std::int64_t from, QSaveFile& file, QString& error)
{
    std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
    auto at = static_cast<off_t>(from);
    for (;;) {
        const ssize_t n = ::pread(source.fd, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = qt_error_string(errno);
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(file, chunk.data(), static_cast<std::size_t>(n), error))
            return false;
        at += n;
    }
}

// The last steps: the data synced to the disk, then the rename. commit()
// syncs too but ignores a failure, where a full disk may first show.
FileResult finish(QSaveFile& file)
{
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return failedWith(errno);
    errno = 0;
    if (!file.commit())
        return failed(reasonOf(file, errno));
    return done();
}

// The save of old: the buffer over the file's start, every write and the sync checked.
FileResult saveInPlace(const RomBuffer& buffer, const Target& target, FileTail tail)
{
    const Descriptor file(::open(target.name.constData(), O_WRONLY | O_CLOEXEC));
    if (!file.valid())
        return failedWith(errno);
    const auto* bytes = buffer.data();
    std::size_t written = 0;
    const auto total = static_cast<std::size_t>(buffer.size());
    while (written < total) {
        const ssize_t n = ::write(file.fd, bytes + written, total - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failedWith(errno);
        if (n == 0)
            return failed(QStringLiteral("Nothing could be written"));
        written += static_cast<std::size_t>(n);
    }
    if (tail == FileTail::Cut && ::ftruncate(file.fd, static_cast<off_t>(total)) != 0)
        return failedWith(errno);
    if (::fsync(file.fd) != 0 && errno != EINVAL)
        return failedWith(errno);
    return done();
}

// Whether a new file may be made in the folder that holds target.
bool folderTakesNewFiles(const Target& target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target.path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

}  // namespace

FileResult writeWholeFile(const QString& path, std::span<const std::uint8_t> bytes)
{
    const Target target = writeTarget(path);
    const Found found = examine(target);
    if (!found.refusal.ok())
        return found.refusal;
    QSaveFile file(target.path);
    QString error;
    if (!openReplacement(file, found, error) || !writeAll(file, bytes.data(), bytes.size(), error))
        return failed(error);
    return finish(file);
}

FileResult saveRomFile(const RomBuffer& buffer, const QString& path, FileTail tail)
{
    const Target target = writeTarget(path);
    const Found found = examine(target);
    if (!found.refusal.ok())
        return found.refusal;
    if (found.exists && !folderTakesNewFiles(target))
        return saveInPlace(buffer, target, tail);

    const bool keepTail = tail == FileTail::Keep && found.size > buffer.size();
    const Descriptor source(keepTail ? ::open(target.name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
    if (keepTail && !source.valid())
        return errno == EACCES ? saveInPlace(buffer, target, tail) : failedWith(errno);

    QSaveFile file(target.path);
    QString error;
    const auto size = static_cast<std::size_t>(buffer.size());
    if (!openReplacement(file, found, error) || !writeAll(file, buffer.data(), size, error) ||
        (keepTail && !copyTail(source, buffer.size(), file, error)))
        return failed(error);
    return finish(file);
}

bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const Target first = writeTarget(a);
    const Target second = writeTarget(b);
    if (first.error != 0 || second.error != 0)
        return false;
    struct stat one {};
    struct stat two {};
    const bool firstThere = ::stat(first.name.constData(), &one) == 0;
    const bool secondThere = ::stat(second.name.constData(), &two) == 0;
    if (firstThere || secondThere)
        return firstThere && secondThere && one.st_dev == two.st_dev && one.st_ino == two.st_ino;
    // Neither is there yet: the same name in the same folder, that folder's links resolved.
    const auto place = [](const QString& path) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
    };
    return place(first.path) == place(second.path);
}
