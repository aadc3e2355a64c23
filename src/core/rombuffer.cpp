#include "rombuffer.h"

#include "prompts.h"

#include <QFile>
#include <QFileInfo>

bool RomBuffer::SetByte(std::int64_t offset, std::uint8_t value)
{
    if (!contains(offset))
        return false;
    bytes_[static_cast<std::size_t>(offset)] = value;
    return true;
}

std::int16_t LastPageNumber(const RomBuffer& buffer)
{
    if (buffer.empty())
        return 0;
    return static_cast<std::int16_t>((buffer.size() - 1) / PageSize);
}

namespace {

LoadResult Failed(const QString& error)
{
    return {LoadResult::Status::Failed, error};
}

}  // namespace

LoadResult LoadRomFile(RomBuffer& buffer, const QString& path, UserPrompts& prompts)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // A name that no file has yet becomes an empty file, which loads as an empty buffer.
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Failed(created.errorString());
        buffer.Replace({});
        return {LoadResult::Status::Loaded, {}};
    }
    // Devices and FIFOs report no length and may block a read forever.
    if (!info.isFile())
        return Failed(QStringLiteral("Not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Failed(file.errorString());

    const qint64 length = file.size();
    if (length > MaxRomFileSize) {
        file.close();
        prompts.ShowMessage(QStringLiteral("The file is too large, the program can\u00B4t read it due to scrollbar limits."),
                            QStringLiteral("File too large"), UserPrompts::Icon::Error);
        return {LoadResult::Status::TooLarge, {}};
    }

    // Read into a new buffer and swap it in only when the read is whole.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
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
    return {LoadResult::Status::Loaded, {}};
}

SaveResult SaveRomFile(const RomBuffer& buffer, const QString& path)
{
    QFile file(path);
    // ReadWrite creates a missing file and, unlike WriteOnly, never truncates.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return {false, file.errorString()};
    qint64 done = 0;
    const qint64 total = buffer.size();
    while (done < total) {
        const qint64 n = file.write(reinterpret_cast<const char*>(buffer.data()) + done, total - done);
        if (n <= 0)
            return {false, file.errorString()};
        done += n;
    }
    if (!file.flush())
        return {false, file.errorString()};
    file.close();
    if (file.error() != QFileDevice::NoError)
        return {false, file.errorString()};
    return {true, {}};
}
