/*
 * Converts numbers to upper-case hex text and back without keeping any state; the captions put the
 * digits from hexText through padHex to reach a fixed width.
 */
#include "hextext.h"

QString hexText(std::uint32_t value)
{
    return QString::number(value, 16).toUpper();
}

QString padHex(const QString& text, std::int16_t width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

std::optional<std::uint32_t> parseHexDigits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        std::uint32_t digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
        // Testing after each digit keeps the 64-bit value from wrapping, since a value that passes
        // is at most 0xFFFFFFFF. "100000000" is refused at its ninth digit, while leading zeros
        // may go on.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

QString byteCaption(std::uint8_t value)
{
    return padHex(hexText(std::uint32_t{value}), 2);
}

QString offsetCaption(std::uint32_t offset)
{
    return QStringLiteral("0x") + padHex(hexText(offset), 8);
}
