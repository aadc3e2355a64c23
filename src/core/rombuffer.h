#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// Bytes shown on one page: 16 columns by 10 rows.
inline constexpr std::int32_t PageSize = 160;

// 32767 pages: the page scroll bar's value is a signed 16-bit number, and the
// last page must still be reachable.
inline constexpr std::int64_t MaxRomFileSize = 32767LL * PageSize;

// Leaves new elements uninitialised, so a buffer sized for a read is not first
// zero-filled only to be overwritten by the read.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteVector = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// The bytes of the file last loaded, exactly as many as the file holds.
class RomBuffer {
public:
    RomBuffer() = default;
    explicit RomBuffer(ByteVector bytes) : bytes_(std::move(bytes)) {}

    std::int32_t size() const { return static_cast<std::int32_t>(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }
    bool contains(std::int64_t offset) const { return offset >= 0 && offset < size(); }
    std::uint8_t operator[](std::int32_t offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::span<const std::uint8_t> span() const { return {bytes_.data(), bytes_.size()}; }
    std::span<std::uint8_t> mutableSpan() { return {bytes_.data(), bytes_.size()}; }

    // Overwrites the byte at offset; false (and nothing written) outside the buffer.
    bool setByte(std::int64_t offset, std::uint8_t value);

    // Grows (new bytes are 0) or shrinks the buffer.
    void resize(std::int32_t size);

    void replace(ByteVector&& bytes) { bytes_ = std::move(bytes); }

private:
    ByteVector bytes_;
};

// The page that holds the buffer's last byte; 0 for an empty buffer.
std::int16_t lastPageNumber(const RomBuffer& buffer);

// What a load or a save came to. A load may also be refused as too large; the
// caller tells the user, the file routines show nothing.
struct FileResult {
    enum class Status { Ok, TooLarge, Failed };
    Status status = Status::Failed;
    QString error;  // the system's reason, for Status::Failed

    bool ok() const { return status == Status::Ok; }
};

// What a load does with a path that names no file: File > Open creates it
// empty; a name given on the command line must not leave a stray file.
enum class MissingFile { Create, Refuse };

// Reads the whole file into the buffer with one read (to its end, for a file
// that reports no length). A file larger than MaxRomFileSize is refused; a
// path that names no file is created empty, or fails when missing is Refuse. On refusal or failure the buffer keeps what it held.
[[nodiscard]] FileResult loadRomFile(RomBuffer& buffer, const QString& path,
                                     MissingFile missing = MissingFile::Create);

// Reads a whole regular file of at most limit bytes with one read; a larger
// one is refused as TooLarge. A file that reports no length (those of /proc)
// is read to its end. A missing file fails like any other.
[[nodiscard]] FileResult readWholeFile(const QString& path, std::int64_t limit, ByteVector& bytes);
