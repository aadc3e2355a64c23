#pragma once

// Pieces of BPS patch files, so that a table of patches reads like their
// actions, and a BPS applier written from the format's description alone,
// without the program's reader. CRC32s are zlib's.

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <cstdint>

namespace bpsbytes {

inline quint32 crcOf(const QByteArray& bytes)
{
    return static_cast<quint32>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), std::size_t(bytes.size())));
}

// A number: seven bits a byte, the last one marked by its top bit, each further byte one more.
inline QByteArray number(std::uint64_t value)
{
    QByteArray out;
    for (;;) {
        const char x = char(value & 0x7F);
        value >>= 7;
        if (value == 0)
            return out + char(0x80 | x);
        out += x;
        --value;
    }
}

inline QByteArray le32(quint32 value)
{
    QByteArray out;
    for (int shift = 0; shift < 32; shift += 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

inline QByteArray action(std::uint64_t length, int kind)
{
    return number((length - 1) << 2 | std::uint64_t(kind));
}
inline QByteArray sourceRead(std::uint64_t length)
{
    return action(length, 0);
}
inline QByteArray targetRead(const QByteArray& bytes)
{
    return action(std::uint64_t(bytes.size()), 1) + bytes;
}
inline QByteArray cursorMove(qint64 delta)
{
    return number(std::uint64_t(delta < 0 ? -delta : delta) << 1 | (delta < 0 ? 1 : 0));
}
inline QByteArray sourceCopy(std::uint64_t length, qint64 delta)
{
    return action(length, 2) + cursorMove(delta);
}
inline QByteArray targetCopy(std::uint64_t length, qint64 delta)
{
    return action(length, 3) + cursorMove(delta);
}

// "BPS1", the header, the actions and the three CRCs as given, then the patch's own.
inline QByteArray bpsPatchWith(std::uint64_t sourceSize, std::uint64_t targetSize, quint32 sourceCrc, quint32 targetCrc,
                               const QByteArray& actions, const QByteArray& metadata = {})
{
    QByteArray out = "BPS1" + number(sourceSize) + number(targetSize) + number(std::uint64_t(metadata.size())) +
                     metadata + actions + le32(sourceCrc) + le32(targetCrc);
    return out + le32(crcOf(out));
}

// A patch from source to target by the actions, its CRCs right.
inline QByteArray bpsPatch(const QByteArray& source, const QByteArray& target, const QByteArray& actions,
                           const QByteArray& metadata = {})
{
    return bpsPatchWith(std::uint64_t(source.size()), std::uint64_t(target.size()), crcOf(source), crcOf(target),
                        actions, metadata);
}

// What a BPS patcher makes of a patch and a source: the result, or what is wrong.
struct Applied {
    QByteArray result;
    QString error;  // empty when applied
    quint32 sourceCrc = 0;
    quint32 targetCrc = 0;
    quint32 patchCrc = 0;
};

inline Applied applyBps(const QByteArray& patch, const QByteArray& source)
{
    Applied a;
    const auto u = [&patch](qsizetype i) { return quint32(quint8(patch[i])); };
    const auto crcAt = [&u](qsizetype i) { return u(i) | u(i + 1) << 8 | u(i + 2) << 16 | u(i + 3) << 24; };
    if (patch.size() < 19 || !patch.startsWith("BPS1")) {
        a.error = QStringLiteral("not a BPS patch");
        return a;
    }
    const qsizetype end = patch.size() - 12;
    a.sourceCrc = crcAt(end);
    a.targetCrc = crcAt(end + 4);
    a.patchCrc = crcAt(end + 8);
    qsizetype at = 4;
    bool past = false;
    const auto read = [&]() -> std::uint64_t {
        std::uint64_t data = 0;
        std::uint64_t shift = 1;
        for (;;) {
            if (at >= end) {
                past = true;
                return 0;
            }
            const quint8 x = quint8(patch[at++]);
            data += (x & 0x7F) * shift;
            if (x & 0x80)
                return data;
            shift <<= 7;
            data += shift;
        }
    };
    const std::uint64_t sourceSize = read();
    const std::uint64_t targetSize = read();
    at += qsizetype(read());
    if (past || at > end || sourceSize != std::uint64_t(source.size())) {
        a.error = QStringLiteral("bad header");
        return a;
    }
    QByteArray& out = a.result;
    qsizetype sourceCursor = 0;
    qsizetype targetCursor = 0;
    while (at < end && !past) {
        const std::uint64_t word = read();
        const qsizetype length = qsizetype(word >> 2) + 1;
        const int kind = int(word & 3);
        if (kind == 0) {
            out += source.mid(out.size(), length);
        } else if (kind == 1) {
            out += patch.mid(at, length);
            at += length;
        } else {
            const std::uint64_t d = read();
            const qsizetype delta = (d & 1 ? -1 : 1) * qsizetype(d >> 1);
            qsizetype& cursor = kind == 2 ? sourceCursor : targetCursor;
            cursor += delta;
            for (qsizetype k = 0; k < length; ++k)
                out += kind == 2 ? source[cursor++] : out[cursor++];
        }
    }
    if (past || at != end || std::uint64_t(out.size()) != targetSize)
        a.error = QStringLiteral("the actions do not make the target");
    else if (crcOf(patch.left(patch.size() - 4)) != a.patchCrc)
        a.error = QStringLiteral("the patch's CRC");
    else if (crcOf(source) != a.sourceCrc)
        a.error = QStringLiteral("the source's CRC");
    else if (crcOf(out) != a.targetCrc)
        a.error = QStringLiteral("the target's CRC");
    return a;
}

}  // namespace bpsbytes
