#pragma once

#include "patternsearch.h"
#include "rombuffer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// One find box: a hex number from 0 to FF, leading zeros allowed.
std::optional<std::uint8_t> parseFindByte(const QString& text);

// The four find boxes in order: each a byte as parseFindByte reads it, or "?"
// or "??" for any byte. Nothing when a box holds anything else (an empty box
// included) or all four are wildcards.
std::optional<BytePattern> parseFindBoxes(std::span<const QString, 4> boxes);
