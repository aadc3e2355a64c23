#pragma once

// Pieces of IPS patch files, so that a table of patches reads like their bytes.

#include <QByteArray>

#include <cstddef>

namespace ipsbytes {

// A big-endian number of width bytes.
inline QByteArray Number(std::size_t value, int width)
{
    QByteArray out;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// A record that writes data at offset.
inline QByteArray Rec(std::size_t offset, const QByteArray& data)
{
    return Number(offset, 3) + Number(static_cast<std::size_t>(data.size()), 2) + data;
}

// A run record: count times value at offset.
inline QByteArray Run(std::size_t offset, std::size_t count, char value)
{
    return Number(offset, 3) + Number(0, 2) + Number(count, 2) + QByteArray(1, value);
}

// A whole patch: its records, and what follows "EOF" (a 3-byte cut length).
inline QByteArray Patch(const QByteArray& records, const QByteArray& after = {})
{
    return "PATCH" + records + "EOF" + after;
}

inline QByteArray Cut(std::size_t length)
{
    return Patch({}, Number(length, 3));
}

}  // namespace ipsbytes
