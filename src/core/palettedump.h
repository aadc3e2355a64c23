#pragma once

// Finding where a game keeps the palettes an emulator shows: a dump of the
// picture processor's palette memory, from a file or pasted as text, searched
// as its palettes ranked by the blocks they make.

#include "palettesearch.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The whole palette memory (4 background and 4 sprite palettes), or its
// background half, which some memory viewers save alone; or the picture
// processor's whole memory, $0000-$3FFF, as emulators save it, whose palette
// memory is its bytes from PpuPaletteOffset.
inline constexpr std::size_t PaletteDumpSize = 32;
inline constexpr std::size_t BackgroundDumpSize = 16;
inline constexpr std::size_t PpuMemoryDumpSize = 16384;
inline constexpr std::size_t PpuPaletteOffset = 0x3F00;

inline const QString PaletteDumpSizeMessage = QStringLiteral("A palette dump is 16, 32 or 16,384 bytes.");
inline const QString PastedPaletteMessage = QStringLiteral("The clipboard holds no palette of 16 or 32 bytes.");

// The palette memory a dump holds: a 16- or 32-byte dump whole, the 32 bytes
// at PpuPaletteOffset of a PPU memory dump. Empty for any other size.
std::span<const std::uint8_t> paletteMemoryOf(std::span<const std::uint8_t> dump);

// Each palette of the dump, one value a byte, searched by findPalettes: a
// palette that occurs twice in the dump is named twice wherever it stands.
// Nothing, and nothing searched, for a dump of a size paletteMemoryOf refuses.
std::optional<PaletteHits> findPaletteDump(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> dump,
                                           std::size_t cap = MaxListedHits);

// A palette as emulators and assemblers show it as text: bytes of one or two
// hex digits, each optionally after "$", "0x" or "#$", separated by blanks,
// commas or line breaks. The words db, .db, byte, .byte and dc.b in any case
// and a "label:" are skipped, and ";" starts a comment to the end of the line.
// Nothing for any other token, or unless 16 or 32 bytes are read.
std::optional<std::vector<std::uint8_t>> parsePastedPalette(QStringView text);
