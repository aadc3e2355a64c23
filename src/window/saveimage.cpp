#include "saveimage.h"

#include "filewrite.h"
#include "imagefile.h"
#include "prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

QString proposedImagePath(const QString& romPath, const QString& suffix)
{
    const QFileInfo rom(romPath);
    return rom.dir().filePath(rom.completeBaseName() + suffix);
}

void saveImage(UserPrompts& prompts, const QImage& image, const QString& proposed)
{
    const std::optional<QString> target =
        prompts.chooseFileToWrite(QStringLiteral("Save Image"), {QStringLiteral("PNG images (*.png)")}, proposed);
    if (!target)
        return;
    const auto fail = [&prompts](const QString& reason) {
        prompts.showMessage(QStringLiteral("The image could not be saved: ") + reason, QStringLiteral("Error"),
                            UserPrompts::Icon::Error);
    };
    const std::optional<QByteArray> png = pngBytes(image);
    if (!png)
        return fail(QStringLiteral("it could not be encoded as PNG."));
    const auto* data = reinterpret_cast<const std::uint8_t*>(png->constData());
    const FileResult written = writeWholeFile(*target, std::span<const std::uint8_t>(data, static_cast<std::size_t>(png->size())));
    if (!written.ok())
        fail(written.error);
}
