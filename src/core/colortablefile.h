#pragma once

// Colour tables in the files ROM hackers bring: a .pal of 64 RGB triples (192
// bytes) or of the eight emphasis sets (1,536 bytes, the plain colours first),
// an Adobe ACT of 256 triples (768 bytes, or 772 with a big-endian colour count
// and a transparent index after them), a GIMP or Aseprite GPL ("GIMP Palette",
// optional "Name:" and "Columns:" lines, "#" comments, then "R G B [name]"
// lines) and a JASC-PAL ("JASC-PAL", "0100", a count, then "R G B" lines).

#include "colortable.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

struct ColorTableRead {
    std::optional<ColorTable> table;  // nothing when the file is refused
    QString reason;                   // why, as it ends "The color table could not be read: "
};

// The format told by the content (the first line, else the size), never by a
// name. More than 64 colours: the first 64. Fewer: refused with their count.
[[nodiscard]] ColorTableRead readColorTableFile(std::span<const std::uint8_t> bytes);
