#pragma once

// Writing files so that a failure leaves nothing half done: a new file is
// written whole beside the old one and renamed over it, every step is checked,
// and a failure is reported with the system's reason.

#include "rombuffer.h"

#include <QString>

#include <cstdint>
#include <span>

// Writes bytes as the whole content of the file at path: to a temporary file
// in the same folder, flushed and synced, then renamed over the old file, whose
// permission bits it keeps. A symbolic link is written through to its target
// and stays a link. On failure the old file is left exactly as it was.
[[nodiscard]] FileResult writeWholeFile(const QString& path, std::span<const std::uint8_t> bytes);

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
// Where the folder takes no new file but the file may be written, or the file
// may be written but not read, the buffer is written over the file's start in
// place instead, the only save such a file allows; a failure there may leave
// the file part written.
[[nodiscard]] FileResult saveRomFile(const RomBuffer& buffer, const QString& path, FileTail tail = FileTail::Keep);
