// Any text in a find box: a byte exactly when it is hex digits worth 0 to FF.
#include "fuzzsupport.h"
#include "findboxes.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = parseFindByte(text);

    bool hexOnly = !text.isEmpty();
    for (QChar c : text)
        hexOnly = hexOnly && c.unicode() < 128 && std::isxdigit(c.unicode());
    QString trimmed = text;
    while (trimmed.size() > 1 && trimmed.startsWith(QLatin1Char('0')))
        trimmed.remove(0, 1);
    const bool isByte = hexOnly && trimmed.size() <= 2;
    check(parsed.has_value() == isByte);
    check(!parsed || *parsed == trimmed.toUInt(nullptr, 16));
    return 0;
}
