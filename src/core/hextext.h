#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Upper-case hex digits without prefix or leading zeros ("0" for zero).
// Offsets are 32-bit: a negative one shows its two's complement.
QString hexText(std::uint32_t value);
inline QString hexText(std::int32_t value) { return hexText(static_cast<std::uint32_t>(value)); }

// Puts "0"s in front of text until it is width characters long; never shortens.
QString padHex(const QString& text, std::int16_t width);

// Reads a text of hex digits only (either case, at least one digit).
// Nothing when the text holds anything else or its value exceeds 32 bits.
std::optional<std::uint32_t> parseHexDigits(QStringView text);

// A byte as two hex digits, as cells, swatches and copies show it ("0F").
QString byteCaption(std::uint8_t value);

// An offset as the status row shows it and Copy Offset copies it: "0x" and eight hex digits.
QString offsetCaption(std::uint32_t offset);
inline QString offsetCaption(std::int32_t offset) { return offsetCaption(static_cast<std::uint32_t>(offset)); }
inline QString offsetCaption(std::int64_t offset) { return offsetCaption(static_cast<std::uint32_t>(offset)); }
