#pragma once

// Pieces of IPS patch files, so that a table of patches reads like their bytes.

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ipsbytes {

// A big-endian number of width bytes.
inline QByteArray number(std::size_t value, int width)
{
    QByteArray out;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// A record that writes data at offset.
inline QByteArray rec(std::size_t offset, const QByteArray& data)
{
    return number(offset, 3) + number(static_cast<std::size_t>(data.size()), 2) + data;
}

// A run record: count times value at offset.
inline QByteArray run(std::size_t offset, std::size_t count, char value)
{
    return number(offset, 3) + number(0, 2) + number(count, 2) + QByteArray(1, value);
}

// A whole patch: its records, and what follows "EOF" (a 3-byte cut length).
inline QByteArray ipsPatch(const QByteArray& records, const QByteArray& after = {})
{
    return "PATCH" + records + "EOF" + after;
}

inline QByteArray cut(std::size_t length)
{
    return ipsPatch({}, number(length, 3));
}

// What any patcher makes of a patch, written for the tests without the program's reader:
// the bytes, the records as they stand in the file, and whether it parsed.
struct Decoded {
    struct Record {
        std::size_t offset;
        std::size_t length;
        bool run;
        std::size_t end() const { return offset + length; }
    };
    bool ok = false;
    std::vector<std::uint8_t> result;
    std::vector<Record> records;
    std::optional<std::size_t> cut;
};

inline Decoded applyLikeAPatcher(const std::vector<std::uint8_t>& patch, std::vector<std::uint8_t> target)
{
    Decoded d;
    auto num = [&](std::size_t at, int width) {
        std::size_t v = 0;
        for (int k = 0; k < width; ++k)
            v = v * 256 + patch[at + static_cast<std::size_t>(k)];
        return v;
    };
    if (patch.size() < 8 || std::string(patch.begin(), patch.begin() + 5) != "PATCH")
        return d;
    std::size_t at = 5;
    while (at + 3 <= patch.size() && std::string(patch.begin() + at, patch.begin() + at + 3) != "EOF") {
        if (at + 5 > patch.size())
            return d;
        Decoded::Record r{num(at, 3), num(at + 3, 2), false};
        at += 5;
        if (r.length == 0) {
            if (at + 3 > patch.size())
                return d;
            r = {r.offset, num(at, 2), true};
            if (target.size() < r.end())
                target.resize(r.end(), 0);
            std::fill_n(target.begin() + r.offset, r.length, patch[at + 2]);
            at += 3;
        } else {
            if (at + r.length > patch.size())
                return d;
            if (target.size() < r.end())
                target.resize(r.end(), 0);
            std::copy_n(patch.begin() + at, r.length, target.begin() + r.offset);
            at += r.length;
        }
        d.records.push_back(r);
    }
    if (at + 3 > patch.size())
        return d;
    at += 3;
    if (patch.size() - at == 3) {
        d.cut = num(at, 3);
        if (*d.cut < target.size())
            target.resize(*d.cut);
    } else if (patch.size() != at) {
        return d;
    }
    d.ok = true;
    d.result = std::move(target);
    return d;
}

}  // namespace ipsbytes
