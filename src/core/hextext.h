#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Upper-case hex digits without prefix or leading zeros ("0" for zero).
// Offsets are 32-bit: a negative one shows its two's complement.
QString Hex(std::uint32_t value);
inline QString Hex(std::int32_t value) { return Hex(static_cast<std::uint32_t>(value)); }

// Puts "0"s in front of text until it is width characters long; never shortens.
QString PadHex(const QString& text, std::int16_t width);

// Reads a text of hex digits only (either case, at least one digit).
// Nothing when the text holds anything else or its value exceeds 32 bits.
std::optional<std::uint32_t> ParseHexDigits(QStringView text);

// The offset in a selection caption "0x" + 8 hex digits: its last eight
// characters read as a hexadecimal number.
std::optional<std::uint32_t> ParseSelectionCaption(const QString& caption);
