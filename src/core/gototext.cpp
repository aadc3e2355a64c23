#include "gototext.h"

#include "hextext.h"

std::optional<std::uint32_t> parseGotoText(const QString& typed)
{
    QStringView digits(typed);
    if (digits.startsWith(u"0x") || digits.startsWith(u"&H"))
        digits = digits.mid(2);
    return parseHexDigits(digits);
}
