#pragma once

// Colour table files of every format, built from one test table, for the
// reader's suite and the command's.

#include "colortable.h"

#include <QByteArray>

#include <cstdint>

namespace colortablebytes {

// Colour k of a test table: every channel different, so a swap shows.
inline std::uint32_t colorOf(int k)
{
    return std::uint32_t(k * 3) | std::uint32_t(k * 3 + 1) << 8 | std::uint32_t(255 - k) << 16;
}

// count RGB triples of colorOf, from colour 0 (past 255 it starts again).
inline QByteArray rgb(int count)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t c = colorOf(k % 256);
        bytes += char(c & 0xFF);
        bytes += char((c >> 8) & 0xFF);
        bytes += char((c >> 16) & 0xFF);
    }
    return bytes;
}

// "R G B" lines of colorOf, with a name after each when named.
inline QByteArray colorLines(int count, bool named)
{
    QByteArray text;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t c = colorOf(k);
        text += QByteArray::number(c & 0xFF) + ' ' + QByteArray::number((c >> 8) & 0xFF) + '\t' +
                QByteArray::number((c >> 16) & 0xFF);
        if (named)
            text += "  Colour " + QByteArray::number(k);
        text += '\n';
    }
    return text;
}

inline QByteArray gpl(int count, const QByteArray& header = "Name: NES\nColumns: 16\n#\n")
{
    return "GIMP Palette\n" + header + colorLines(count, true);
}

// A JASC-PAL with count colour lines that says it has said.
inline QByteArray jasc(int count, int said)
{
    return "JASC-PAL\r\n0100\r\n" + QByteArray::number(said) + "\r\n" + colorLines(count, false).replace("\n", "\r\n");
}

// A 772-byte ACT whose colour count is count.
inline QByteArray act772(int count)
{
    return rgb(256) + char(count >> 8) + char(count & 0xFF) + QByteArray("\xFF\xFF", 2);
}

// The table every file above that is read gives: the first 64 of colorOf.
inline ColorTable expectedTable()
{
    ColorTable table{};
    for (int k = 0; k < 64; ++k)
        table[std::size_t(k)] = colorOf(k);
    return table;
}

}  // namespace colortablebytes
