#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class UserPrompts;

// Bytes shown on one page: 16 columns by 10 rows.
inline constexpr std::int32_t PageSize = 160;

// 32767 pages: the page scroll bar's value is a signed 16-bit number, and the
// last page must still be reachable.
inline constexpr std::int64_t MaxRomFileSize = 32767LL * PageSize;

// The bytes of the file last loaded, exactly as many as the file holds.
// Its size changes only when a load replaces it whole; an edit overwrites
// one byte in place.
class RomBuffer {
public:
    std::int32_t size() const { return static_cast<std::int32_t>(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }
    bool contains(std::int64_t offset) const { return offset >= 0 && offset < size(); }
    std::uint8_t operator[](std::int32_t offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
    const std::uint8_t* data() const { return bytes_.data(); }

    // Overwrites the byte at offset; false (and nothing written) outside the buffer.
    bool SetByte(std::int64_t offset, std::uint8_t value);

    void Replace(std::vector<std::uint8_t>&& bytes) { bytes_ = std::move(bytes); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The page that holds the buffer's last byte; 0 for an empty buffer.
std::int16_t LastPageNumber(const RomBuffer& buffer);

struct LoadResult {
    enum class Status { Loaded, TooLarge, Failed };
    Status status = Status::Failed;
    QString error;  // why it failed, for Status::Failed
};

// Reads the whole file into the buffer with one read. A file larger than
// MaxRomFileSize is refused with a message; a path that names no file is
// created empty. On refusal or failure the buffer keeps what it held.
[[nodiscard]] LoadResult LoadRomFile(RomBuffer& buffer, const QString& path, UserPrompts& prompts);

struct SaveResult {
    bool ok = false;
    QString error;
};

// Writes the whole buffer over the start of the file, without truncating it:
// bytes past the buffer's end stay as they are. A missing file is created.
[[nodiscard]] SaveResult SaveRomFile(const RomBuffer& buffer, const QString& path);
