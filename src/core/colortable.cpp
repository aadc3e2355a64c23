#include "colortable.h"

#include "prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString PaletteFilePath(const QString& executableDir)
{
    return QDir(executableDir).filePath(QStringLiteral("nes.pal"));
}

void LoadPaletteFile(const QString& path, ColorTable& colors, PaletteBytes& paletteBytes, UserPrompts& prompts)
{
    // Only an ordinary file counts: a directory or a device of that name is no palette.
    if (!QFileInfo(path).isFile())
        return;

    const auto unreadable = [&prompts](const QFile& file) {
        prompts.ShowMessage(QStringLiteral("The palette file could not be read: ") + file.errorString(),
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
            prompts.ShowMessage(QStringLiteral("The palette file must be 192 bytes"), QStringLiteral("Error"),
                                UserPrompts::Icon::Error);
            return;
        }
        PaletteBytes bytes{};
        if (file.read(reinterpret_cast<char*>(bytes.data()), PaletteFileSize) != PaletteFileSize) {
            unreadable(file);
            return;
        }
        paletteBytes = bytes;
    }

    for (std::size_t k = 0; k < colors.size(); ++k)
        colors[k] = paletteBytes[3 * k] + paletteBytes[3 * k + 1] * 256u + paletteBytes[3 * k + 2] * 65536u;
}
