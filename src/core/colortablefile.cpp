#include "colortablefile.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t Colors = 64;

QString unknown()
{
    return QStringLiteral("it is not a color table this program knows.");
}

ColorTableRead tooFew(std::size_t count)
{
    return {std::nullopt, QStringLiteral("it has %1 colors; 64 are needed.").arg(count)};
}

ColorTableRead fromRgb(std::span<const std::uint8_t> rgb)
{
    ColorTable table{};
    for (std::size_t k = 0; k < Colors; ++k)
        table[k] = rgb[3 * k] + rgb[3 * k + 1] * 256u + rgb[3 * k + 2] * 65536u;
    return {table, {}};
}

// "R G B" with each a number 0..255, then anything (a GPL colour's name) when
// named; nothing when the line is not that.
std::optional<std::uint32_t> colorLine(const QByteArray& line, bool named)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 3 || (!named && fields.size() != 3))
        return std::nullopt;
    std::uint32_t color = 0;
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const uint value = fields[k].toUInt(&ok);
        if (!ok || value > 255 || fields[k].startsWith('+'))
            return std::nullopt;
        color |= value << (8 * k);
    }
    return color;
}

ColorTableRead fromColors(const std::vector<std::uint32_t>& colors)
{
    if (colors.size() < Colors)
        return tooFew(colors.size());
    ColorTable table{};
    std::copy_n(colors.begin(), Colors, table.begin());
    return {table, {}};
}

ColorTableRead readGpl(const QList<QByteArray>& lines)
{
    std::vector<std::uint32_t> colors;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Header lines come before the colours.
        if (colors.empty() && (line.startsWith("Name:") || line.startsWith("Columns:")))
            continue;
        const std::optional<std::uint32_t> color = colorLine(line, true);
        if (!color)
            return {std::nullopt, unknown()};
        colors.push_back(*color);
    }
    return fromColors(colors);
}

ColorTableRead readJasc(const QList<QByteArray>& lines)
{
    if (lines.size() < 3 || lines[1].trimmed() != "0100")
        return {std::nullopt, unknown()};
    bool ok = false;
    const QByteArray countText = lines[2].trimmed();
    const uint count = countText.toUInt(&ok);
    if (!ok || countText.startsWith('+'))
        return {std::nullopt, unknown()};
    std::vector<std::uint32_t> colors;
    qsizetype i = 3;
    for (; i < lines.size() && colors.size() < count; ++i) {
        const std::optional<std::uint32_t> color = colorLine(lines[i], false);
        if (!color)
            return {std::nullopt, unknown()};
        colors.push_back(*color);
    }
    // The count says how many lines follow; only blank ones may come after them.
    for (; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            return {std::nullopt, unknown()};
    if (colors.size() != count)
        return {std::nullopt, unknown()};
    return fromColors(colors);
}

}  // namespace

ColorTableRead readColorTableFile(std::span<const std::uint8_t> bytes)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    const qsizetype firstEnd = text.indexOf('\n');
    QByteArray first = text.left(firstEnd < 0 ? text.size() : firstEnd);
    // A UTF-8 byte order mark and a Windows line end are no part of the line.
    if (first.startsWith("\xEF\xBB\xBF"))
        first.remove(0, 3);
    first = first.trimmed();
    if (first == "GIMP Palette" || first == "JASC-PAL") {
        QList<QByteArray> lines = text.split('\n');
        for (QByteArray& line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        return first == "GIMP Palette" ? readGpl(lines) : readJasc(lines);
    }

    switch (bytes.size()) {
    case 192:   // 64 colours
    case 768:   // ACT: 256 colours
    case 1536:  // the eight emphasis sets, the plain one first
        return fromRgb(bytes);
    case 772: {
        // ACT with the number of colours it uses, and a transparent index.
        const std::size_t count = std::size_t(bytes[768]) << 8 | bytes[769];
        if (count > 256)
            return {std::nullopt, unknown()};
        if (count < Colors)
            return tooFew(count);
        return fromRgb(bytes);
    }
    default:
        return {std::nullopt, unknown()};
    }
}
