#include "rombuffer.h"

#include "descriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RomBuffer::setByte(std::int64_t offset, std::uint8_t value)
{
    if (!contains(offset))
        return false;
    bytes_[static_cast<std::size_t>(offset)] = value;
    return true;
}

void RomBuffer::resize(std::int32_t size)
{
    const std::size_t old = bytes_.size();
    bytes_.resize(static_cast<std::size_t>(size));
    if (bytes_.size() > old)
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(old), bytes_.end(), std::uint8_t{0});
}

std::int16_t lastPageNumber(const RomBuffer& buffer)
{
    if (buffer.empty())
        return 0;
    return static_cast<std::int16_t>((buffer.size() - 1) / PageSize);
}

namespace {

FileResult failed(const QString& error)
{
    return {FileResult::Status::Failed, error};
}

// Files of /proc and the like report a length of 0 but have content: read
// until the end, and refuse the file once it has given more than limit bytes.
FileResult readToEnd(const Descriptor& file, std::int64_t limit, ByteVector& bytes)
{
    constexpr std::int64_t Chunk = std::int64_t{64} * 1024;
    ByteVector read;
    std::int64_t got = 0;
    for (;;) {
        read.resize(static_cast<std::size_t>(got + Chunk));
        const ssize_t n = ::read(file.fd, read.data() + got, static_cast<std::size_t>(Chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(qt_error_string(errno));
        if (n == 0)
            break;
        got += n;
        if (got > limit)
            return {FileResult::Status::TooLarge, {}};
    }
    read.resize(static_cast<std::size_t>(got));
    read.shrink_to_fit();
    bytes = std::move(read);
    return {FileResult::Status::Ok, {}};
}

// Reads the file open on fd whole into bytes, when it is a regular file of at most limit bytes.
FileResult readOpenFile(const Descriptor& file, std::int64_t limit, ByteVector& bytes)
{
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return failed(qt_error_string(errno));
    if (S_ISDIR(info.st_mode))
        return failed(qt_error_string(EISDIR));
    // Devices and FIFOs report no length and may block a read forever.
    if (!S_ISREG(info.st_mode))
        return failed(QStringLiteral("Not a regular file"));

    const std::int64_t length = info.st_size;
    if (length == 0)
        return readToEnd(file, limit, bytes);
    if (length > limit)
        return {FileResult::Status::TooLarge, {}};

    // Read into a new buffer and hand it over only when the read is whole.
    ByteVector read(static_cast<std::size_t>(length));
    std::int64_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(file.fd, read.data() + got, static_cast<std::size_t>(length - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(qt_error_string(errno));
        if (n == 0)
            return failed(QStringLiteral("The file became shorter while it was read"));
        got += n;
    }
    bytes = std::move(read);
    return {FileResult::Status::Ok, {}};
}

// Non-blocking, so that opening a FIFO with no writer does not wait for one.
int openForReading(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

}  // namespace

FileResult loadRomFile(RomBuffer& buffer, const QString& path, MissingFile missing)
{
    const Descriptor file(openForReading(path));
    if (!file.valid()) {
        if (errno != ENOENT || missing == MissingFile::Refuse)
            return failed(qt_error_string(errno));
        // A name that no file has yet becomes an empty file, which loads as an empty buffer.
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(created.errorString());
        buffer.replace({});
        return {FileResult::Status::Ok, {}};
    }
    ByteVector bytes;
    FileResult result = readOpenFile(file, MaxRomFileSize, bytes);
    if (result.ok())
        buffer.replace(std::move(bytes));
    return result;
}

FileResult readWholeFile(const QString& path, std::int64_t limit, ByteVector& bytes)
{
    const Descriptor file(openForReading(path));
    if (!file.valid())
        return failed(qt_error_string(errno));
    return readOpenFile(file, limit, bytes);
}
