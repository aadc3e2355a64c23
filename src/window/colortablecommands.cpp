/*
 * Asks for a file, reads it up to a size limit and parses it as a colour table. Each step can end
 * the command with an empty result; cancelling is silent, while a failed read or parse shows one
 * message first.
 */
#include "colortablecommands.h"

#include "colortablefile.h"
#include "prompts.h"
#include "rombuffer.h"

#include <QStringList>

namespace {

// Far more than any colour table in text takes; a larger file is no table and is not read.
constexpr std::int64_t MaxColorTableFileSize = std::int64_t{1024} * 1024;

}  // namespace

std::optional<ColorTable> chooseColorTable(UserPrompts& prompts)
{
    const std::optional<QString> path = prompts.chooseFileToRead(
        QStringLiteral("Color Table"), {QStringLiteral("Color tables (*.pal *.act *.gpl)"), QStringLiteral("All files (*)")});
    if (!path)
        return std::nullopt;
    // Returns nullopt itself, so a failing step can report and leave in one statement.
    const auto refuse = [&prompts](const QString& reason) {
        prompts.showMessage(QStringLiteral("The color table could not be read: ") + reason, QStringLiteral("Error"),
                            UserPrompts::Icon::Error);
        return std::nullopt;
    };
    ByteVector bytes;
    const FileResult read = readWholeFile(*path, MaxColorTableFileSize, bytes);
    // Tested before the general failure because it has its own wording; other read errors show the
    // text from the reader.
    if (read.status == FileResult::Status::TooLarge)
        return refuse(QStringLiteral("it is not a color table this program knows."));
    if (!read.ok())
        return refuse(read.error);
    ColorTableRead table = readColorTableFile(bytes);
    if (!table.table)
        return refuse(table.reason);
    return table.table;
}
