// Any bytes as a colour table file: a table, or a refusal with a reason,
// never both. The same bytes as a table written out as GPL and JASC-PAL text
// read back as that table.
#include "colortablefile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::span<const std::uint8_t> bytesOf(const QByteArray& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.constData()), static_cast<std::size_t>(text.size())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ColorTableRead read = readColorTableFile(std::span(data, size));
    check(read.table.has_value() == read.reason.isEmpty());

    if (size < 192)
        return 0;
    ColorTable table{};
    QByteArray gpl = "GIMP Palette\nName: fuzz\n# a comment\n";
    QByteArray jasc = "JASC-PAL\r\n0100\r\n64\r\n";
    for (std::size_t k = 0; k < table.size(); ++k) {
        const std::uint8_t r = data[3 * k];
        const std::uint8_t g = data[3 * k + 1];
        const std::uint8_t b = data[3 * k + 2];
        table[k] = r + g * 256u + b * 65536u;
        const QByteArray line = QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(b);
        gpl += line + "\tcolour\n";
        jasc += line + "\r\n";
    }
    for (const QByteArray& text : {gpl, jasc}) {
        const ColorTableRead back = readColorTableFile(bytesOf(text));
        check(back.table.has_value() && *back.table == table);
    }
    return 0;
}
