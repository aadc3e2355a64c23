#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The offset typed into the go-to box: hex digits, with "0x" or "&H" in front
// or nothing. The prefixes are matched exactly as written: "&h" and "0X" are
// not prefixes, so the text is refused. Blanks anywhere make the text invalid.
// Nothing when the text is malformed or its value does not fit 32 bits.
std::optional<std::uint32_t> parseGotoText(const QString& typed);
