#pragma once

// Writing files so that a failure leaves nothing half done: a new file is
// written whole beside the old one under a short temporary name and renamed
// over it, every step is checked, and a failure is reported with the system's
// reason. The new file keeps the old one's mode bits, and where the process
// may set them its owner and group.

#include "rombuffer.h"

#include <QString>

#include <cstdint>
#include <span>

// What a write does with a file that has more than one name (hard links).
enum class HardLinks {
    Replace,      // the name gets a new file; the other names keep the old bytes
    WriteInPlace  // the file itself is written, so every name sees the new bytes
};

// Writes bytes as the whole content of the file at path: to a temporary file
// in the same folder, synced, then renamed over the old file, whose mode bits,
// owner and group it keeps. A symbolic link is written through to its target
// and stays a link. On failure the old file is left exactly as it was. With
// HardLinks::WriteInPlace a file of several names is written in place instead:
// its old bytes are read first and put back when a write fails, but a crash
// in the middle may leave it mixed.
[[nodiscard]] FileResult writeWholeFile(const QString& path, std::span<const std::uint8_t> bytes,
                                        HardLinks links = HardLinks::Replace);

// Writes bytes as a new file (mode 0600) renamed to path, whatever stands
// there: a symbolic link or another name of some file is replaced, never
// followed or written through. For files in a folder of the program's own.
[[nodiscard]] FileResult writeNewFile(const QString& path, std::span<const std::uint8_t> bytes);

// Who a file is, as far as a save can tell that someone else rewrote it: its
// device, inode, size and modification time (in nanoseconds), links followed.
// Only a regular file exists as one.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
[[nodiscard]] FileIdentity fileIdentity(const QString& path);

// Whether a and b lead to the same file: the same device and inode, or, for a
// file not yet there, the same place once symbolic links and "." and ".." are
// resolved. An empty path is no file.
[[nodiscard]] bool sameFile(const QString& a, const QString& b);

// Told when a patch would be written over the open ROM or the original it was made against.
inline const QString PatchOverRomMessage = QStringLiteral("The patch cannot be written over the ROM or its original.");

// What a save does with a file longer than the buffer.
enum class FileTail { Keep, Cut };

// Writes the buffer as the file's new content, the whole file replaced as with
// writeWholeFile. With FileTail::Keep the file's own bytes past the buffer's
// length, read just before, follow the buffer, so the file is never shortened;
// FileTail::Cut leaves the file exactly the buffer. A missing file is created.
// A file with more than one name is written in place, as with
// HardLinks::WriteInPlace. So is a file in a folder that takes no new file, or
// one that may be written but not read, the only save such a file allows; the
// old bytes are put back after a failure where they could be read.
[[nodiscard]] FileResult saveRomFile(const RomBuffer& buffer, const QString& path, FileTail tail = FileTail::Keep);
