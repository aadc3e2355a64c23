#pragma once

// Ways to make a write fail, for the suites that check every write: a full
// file system, a file-size limit, a folder that takes no new file. Each lasts
// for one scope and says whether it could be set up here.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faults {

// A mount namespace of the process's own, whose mounts reach no other
// process; only where the process may mount (as root, as in CI).
inline bool privateMounts()
{
    static const bool ok =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

// A tmpfs of a few kilobytes, mounted over a fresh folder.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes) : size_(QByteArrayLiteral("size=") + QByteArray::number(kilobytes) + 'k')
    {
        mounted_ = dir_.isValid() && privateMounts() &&
                   ::mount("tmpfs", name().constData(), "tmpfs", 0, size_.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(name().constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool ok() const { return mounted_; }
    QString path() const { return dir_.path(); }

    // Takes all the room but room bytes (rounded to pages) with a filler file.
    bool fill(int room) const
    {
        const QByteArray filler = QFile::encodeName(dir_.filePath(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(4096, 'F');
        off_t size = 0;
        ssize_t n = 0;
        while ((n = ::write(fd, page.constData(), static_cast<std::size_t>(page.size()))) > 0)
            size += n;
        const bool full = n < 0 && errno == ENOSPC && ::ftruncate(fd, std::max<off_t>(0, size - room)) == 0;
        ::close(fd);
        return full;
    }

private:
    QByteArray name() const { return QFile::encodeName(dir_.path()); }

    QTemporaryDir dir_;
    QByteArray size_;
    bool mounted_ = false;
};

// A soft file-size limit (ulimit -f), with SIGXFSZ ignored so a write past it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

// Makes a file or folder unwritable: a folder then takes no new file, and
// nothing can be renamed into it. For an ordinary user its write permission
// bits are taken away; root is not held by those, so it gets the immutable
// attribute instead, where the file system has one.
class Unwritable {
public:
    explicit Unwritable(const QString& path) : name_(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            struct stat info {};
            ok_ = ::stat(name_.constData(), &info) == 0 && ::chmod(name_.constData(), info.st_mode & 0555) == 0;
            mode_ = info.st_mode & 07777;
            return;
        }
        const int fd = ::open(name_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        int flags = 0;
        ok_ = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags |= FS_IMMUTABLE_FL;
        ok_ = ok_ && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~Unwritable()
    {
        if (!ok_)
            return;
        if (::geteuid() != 0) {
            ::chmod(name_.constData(), mode_);
            return;
        }
        const int fd = ::open(name_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool ok() const { return ok_; }

    // What the system says to a write it refuses.
    static QString reason() { return qt_error_string(::geteuid() != 0 ? EACCES : EPERM); }

private:
    QByteArray name_;
    mode_t mode_ = 0;
    bool ok_ = false;
};

}  // namespace faults
