#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Screen colour of each NES colour number 0..63, as red + green * 256 + blue * 65536.
using ColorTable = std::array<std::uint32_t, 64>;

// The palette file: red, green, blue for colours 0..63.
inline constexpr int PaletteFileSize = 192;

class UserPrompts;

inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t White = 0xFFFFFF;

inline constexpr int redOf(std::uint32_t color) { return static_cast<int>(color & 0xFF); }
inline constexpr int greenOf(std::uint32_t color) { return static_cast<int>((color >> 8) & 0xFF); }
inline constexpr int blueOf(std::uint32_t color) { return static_cast<int>((color >> 16) & 0xFF); }

// Colour numbers 0x20 and 0x30 are near white, so their text is black.
inline constexpr std::uint32_t textColorFor(int colorNumber)
{
    return colorNumber == 0x20 || colorNumber == 0x30 ? Black : White;
}

// Black or white, whichever stands out more against color by relative
// luminance: the frame that marks a selected cell or swatch without hiding it.
std::uint32_t frameColorFor(std::uint32_t color);

// The palette file beside the executable.
QString paletteFilePath(const QString& executableDir);

// Fills the table from a 192-byte palette file. A missing file leaves the table
// as it is without a word; a file of any other size is refused with a message.
void loadPaletteFile(const QString& path, ColorTable& colors, UserPrompts& prompts);
