/*
 * Chooses black or white frames by contrast and fills the colour table from a raw RGB file. The
 * loader checks the kind of file, opens it, checks its size and reads it whole before it touches
 * the table, so a failure at any of these steps leaves the earlier colours intact.
 */
#include "colortable.h"

#include "prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

QString paletteFilePath(const QString& executableDir)
{
    return QDir(executableDir).filePath(QStringLiteral("nes.pal"));
}

namespace {

// One sRGB channel (0..255) as linear light (0..1).
double linearChannel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::uint32_t frameColorFor(std::uint32_t color)
{
    const double luminance = 0.2126 * linearChannel(redOf(color)) + 0.7152 * linearChannel(greenOf(color)) +
                             0.0722 * linearChannel(blueOf(color));
    // Contrast ratios (lighter + 0.05) / (darker + 0.05) against white and against black.
    const double againstWhite = 1.05 / (luminance + 0.05);
    // The two ratios meet at a luminance of about 0.179. A grey of 128 has about 0.216 and gets
    // black; a tie gives white.
    const double againstBlack = (luminance + 0.05) / 0.05;
    return againstBlack > againstWhite ? Black : White;
}

void loadPaletteFile(const QString& path, ColorTable& colors, UserPrompts& prompts)
{
    // Only an ordinary file counts: a directory or a device of that name is no palette.
    if (!QFileInfo(path).isFile())
        return;

    const auto unreadable = [&prompts](const QFile& file) {
        prompts.showMessage(QStringLiteral("The palette file could not be read: ") + file.errorString(),
                            QStringLiteral("Error"), UserPrompts::Icon::Error);
    };
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            unreadable(file);
            return;
        }
        if (file.size() != PaletteFileSize) {
            file.close();
            prompts.showMessage(QStringLiteral("The palette file must be 192 bytes"), QStringLiteral("Error"),
                                UserPrompts::Icon::Error);
            return;
        }
        std::array<std::uint8_t, PaletteFileSize> bytes{};
        // A read error (-1) and a short read both fail this comparison.
        if (file.read(reinterpret_cast<char*>(bytes.data()), PaletteFileSize) != PaletteFileSize) {
            unreadable(file);
            return;
        }
        // The first byte of each triple goes lowest, as redOf expects: 255, 128, 0 becomes
        // 0x0080FF.
        for (std::size_t k = 0; k < colors.size(); ++k)
            colors[k] = bytes[3 * k] + bytes[3 * k + 1] * 256u + bytes[3 * k + 2] * 65536u;
    }
}
