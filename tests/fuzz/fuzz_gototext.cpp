// Any text typed into the go-to box: it is accepted exactly when it is hex
// digits with an optional "0x" or "&H" in front, and then means their value.
#include "fuzzsupport.h"
#include "gototext.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = parseGotoText(typed);

    QString digits = typed;
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("&H")))
        digits.remove(0, 2);
    bool wellFormed = !digits.isEmpty();
    for (QChar c : digits)
        wellFormed = wellFormed && c.unicode() < 128 && std::isxdigit(c.unicode());
    // Leading zeros do not count against the 32 bits.
    QString significant = digits;
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    const bool fits = wellFormed && significant.size() <= 8;
    check(parsed.has_value() == fits);
    check(!parsed || *parsed == significant.toULongLong(nullptr, 16));
    return 0;
}
