#include "rombuffer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool RomBuffer::SetByte(std::int64_t offset, std::uint8_t value)
{
    if (!contains(offset))
        return false;
    bytes_[static_cast<std::size_t>(offset)] = value;
    return true;
}

void RomBuffer::Resize(std::int32_t size)
{
    const std::size_t old = bytes_.size();
    bytes_.resize(static_cast<std::size_t>(size));
    if (bytes_.size() > old)
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(old), bytes_.end(), std::uint8_t{0});
}

std::int16_t LastPageNumber(const RomBuffer& buffer)
{
    if (buffer.empty())
        return 0;
    return static_cast<std::int16_t>((buffer.size() - 1) / PageSize);
}

namespace {

FileResult Failed(const QString& error)
{
    return {FileResult::Status::Failed, error};
}

}  // namespace

FileResult LoadRomFile(RomBuffer& buffer, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // A name that no file has yet becomes an empty file, which loads as an empty buffer.
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Failed(created.errorString());
        buffer.Replace({});
        return {FileResult::Status::Ok, {}};
    }
    // Devices and FIFOs report no length and may block a read forever.
    if (!info.isFile())
        return Failed(QStringLiteral("Not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Failed(file.errorString());

    const qint64 length = file.size();
    if (length > MaxRomFileSize)
        return {FileResult::Status::TooLarge, {}};

    // Read into a new buffer and swap it in only when the read is whole.
    ByteVector bytes(static_cast<std::size_t>(length));
    qint64 got = 0;
    while (got < length) {
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got, length - got);
        if (n < 0)
            return Failed(file.errorString());
        if (n == 0)
            return Failed(QStringLiteral("The file became shorter while it was read"));
        got += n;
    }
    buffer.Replace(std::move(bytes));
    return {FileResult::Status::Ok, {}};
}

FileResult SaveRomFile(const RomBuffer& buffer, const QString& path)
{
    // A FIFO or device in the file's place could block the write forever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Failed(QStringLiteral("Not a regular file"));

    // Write-only, created when missing and never truncated: bytes past the
    // buffer's end stay, and a file that may be written but not read still saves.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failed(qt_error_string(errno));
    const auto* bytes = buffer.data();
    std::size_t done = 0;
    const auto total = static_cast<std::size_t>(buffer.size());
    while (done < total) {
        const ssize_t n = ::write(fd, bytes + done, total - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString error = n < 0 ? qt_error_string(errno) : QStringLiteral("Nothing could be written");
            ::close(fd);
            return Failed(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return Failed(qt_error_string(errno));
    return {FileResult::Status::Ok, {}};
}
