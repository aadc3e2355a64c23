#include "filewrite.h"

#include "descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
// process may not write, with the system's reason.
struct Found {
    FileResult refusal = done();
    bool exists = false;
    std::int64_t size = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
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
    return {done(), true, info.st_size, info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink};
}

// Writes all of size bytes at offset at; a short write is tried again for the
// rest, so the write that fails tells why. 0, or the errno of the failure.
int writeAt(int fd, const std::uint8_t* data, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return 0;
}

// All of size bytes from offset at into data; fewer only at the file's end.
int readAt(int fd, std::uint8_t* data, std::size_t size, off_t at, std::size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// An fsync that a file system without one (EINVAL) passes.
int syncFile(int fd)
{
    return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

// What a write puts into the file: the bytes, then, for a save that keeps a
// longer file's tail, the bytes of source from offset tailFrom on.
struct Content {
    std::span<const std::uint8_t> bytes;
    int tailSource = -1;
    std::int64_t tailFrom = 0;
};

// Writes content from the file's start; 0 or the errno of the failure.
int writeContent(int fd, const Content& content)
{
    if (const int error = writeAt(fd, content.bytes.data(), content.bytes.size(), 0))
        return error;
    if (content.tailSource < 0)
        return 0;
    std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
    auto from = static_cast<off_t>(content.tailFrom);
    auto to = static_cast<off_t>(content.bytes.size());
    for (;;) {
        std::size_t got = 0;
        if (const int error = readAt(content.tailSource, chunk.data(), chunk.size(), from, got))
            return error;
        if (got == 0)
            return 0;
        if (const int error = writeAt(fd, chunk.data(), got, to))
            return error;
        from += static_cast<off_t>(got);
        to += static_cast<off_t>(got);
    }
}

// The mode a new file gets from open(): 0666 less the umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the new file the old one's owner and group where the process may
// (root may, an ordinary user only its own groups), then its mode: on Linux a
// change of owner clears setuid and setgid, so the mode comes after. A bit the
// process may not set is left out, and the file written with the bits it may keep.
void keepOwnerAndMode(int fd, const Found& found)
{
    if (::fchown(fd, found.owner, found.group) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), found.group);
    // Setuid or setgid for an owner or group other than the old file's would
    // hand its rights to someone else: such a bit goes.
    mode_t mode = found.mode;
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_uid != found.owner)
        mode &= ~mode_t(S_ISUID);
    if (now.st_gid != found.group)
        mode &= ~mode_t(S_ISGID);
    if (::fchmod(fd, mode) != 0)
        (void)::fchmod(fd, mode & ~mode_t(S_ISUID | S_ISGID));
}

enum class NewMode { AsFound, Private };

// The replace: a new file under a short temporary name in the target's folder,
// so that it fits whatever the target's name, written, synced, closed and
// renamed over the name. On failure the temporary file goes and nothing else
// has changed.
FileResult replaceFile(const QString& path, const Found& found, const Content& content, NewMode mode)
{
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.chromawick-XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failedWith(errno);
    int error = writeContent(fd, content);
    // After the writes, which clear setuid and setgid for a process without the right to keep them.
    if (error == 0 && mode == NewMode::AsFound) {
        if (found.exists)
            keepOwnerAndMode(fd, found);
        else if (::fchmod(fd, newFileMode()) != 0)
            error = errno;
    }
    if (error == 0)
        error = syncFile(fd);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return failedWith(error);
    }
    return done();
}

// Writes bytes over the file's start in place, then, with cut, ends the file
// there. The bytes it overwrites are read first where the file can be read,
// and put back, with the old length, when a step fails; a failure to put them
// back is told too.
FileResult writeInPlace(const Target& target, std::span<const std::uint8_t> bytes, bool cut)
{
    bool readable = true;
    Descriptor file(::open(target.name.constData(), O_RDWR | O_CLOEXEC));
    if (!file.valid() && errno == EACCES) {
        readable = false;
        file.fd = ::open(target.name.constData(), O_WRONLY | O_CLOEXEC);
    }
    if (!file.valid())
        return failedWith(errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return failedWith(errno);
    const std::int64_t oldSize = info.st_size;

    std::vector<std::uint8_t> old;
    if (readable) {
        old.resize(static_cast<std::size_t>(std::min<std::int64_t>(oldSize, static_cast<std::int64_t>(bytes.size()))));
        std::size_t got = 0;
        if (const int error = readAt(file.fd, old.data(), old.size(), 0, got))
            return failedWith(error);
        old.resize(got);
    }

    const auto total = static_cast<off_t>(bytes.size());
    int error = writeAt(file.fd, bytes.data(), bytes.size(), 0);
    if (error == 0 && cut && total < oldSize && ::ftruncate(file.fd, total) != 0)
        error = errno;
    if (error == 0)
        error = syncFile(file.fd);
    if (error == 0)
        return done();

    QString reason = qt_error_string(error);
    if (!readable)
        return failed(reason);
    int restore = writeAt(file.fd, old.data(), old.size(), 0);
    if (restore == 0 && ::ftruncate(file.fd, static_cast<off_t>(oldSize)) != 0)
        restore = errno;
    if (restore == 0)
        restore = syncFile(file.fd);
    if (restore != 0)
        reason += QStringLiteral(" (the old contents could not be put back: %1)").arg(qt_error_string(restore));
    return failed(reason);
}

// Whether a new file may be made in the folder that holds target.
bool folderTakesNewFiles(const Target& target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target.path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

}  // namespace

FileResult writeWholeFile(const QString& path, std::span<const std::uint8_t> bytes, HardLinks links)
{
    const Target target = writeTarget(path);
    const Found found = examine(target);
    if (!found.refusal.ok())
        return found.refusal;
    if (links == HardLinks::WriteInPlace && found.exists && found.links > 1)
        return writeInPlace(target, bytes, true);
    return replaceFile(target.path, found, {bytes}, NewMode::AsFound);
}

FileResult writeNewFile(const QString& path, std::span<const std::uint8_t> bytes)
{
    return replaceFile(QFileInfo(path).absoluteFilePath(), {}, {bytes}, NewMode::Private);
}

FileResult saveRomFile(const RomBuffer& buffer, const QString& path, FileTail tail)
{
    const Target target = writeTarget(path);
    const Found found = examine(target);
    if (!found.refusal.ok())
        return found.refusal;
    const bool cut = tail == FileTail::Cut;
    if (found.exists && (found.links > 1 || !folderTakesNewFiles(target)))
        return writeInPlace(target, buffer.span(), cut);

    const bool keepTail = !cut && found.size > buffer.size();
    const Descriptor source(keepTail ? ::open(target.name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
    if (keepTail && !source.valid())
        return errno == EACCES ? writeInPlace(target, buffer.span(), cut) : failedWith(errno);
    return replaceFile(target.path, found, {buffer.span(), source.fd, buffer.size()}, NewMode::AsFound);
}

FileIdentity fileIdentity(const QString& path)
{
    struct stat info {};
    // Whatever else stands there is no rebuilt ROM: the save says why it cannot write it.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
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
