#include "filecommands.h"

#include "documentsession.h"
#include "filewrite.h"
#include "ips.h"
#include "pagegrid.h"
#include "prompts.h"

#include <QDir>
#include <QFileInfo>

#include <span>

namespace {

// A patch for the largest ROM takes a few MiB; a file many times larger is no
// patch for it, and is not read into memory.
constexpr std::int64_t MaxPatchFileSize = 64LL * 1024 * 1024;

const QString IpsFilter = QStringLiteral("IPS patches (*.ips)");

}  // namespace

FileCommands::FileCommands(DocumentSession& session, PageGrid& grid, UserPrompts& prompts, QObject* parent)
    : QObject(parent), session_(session), document_(session.document()), grid_(grid), prompts_(prompts),
      emulatorRuns_(QStringLiteral(CHROMAWICK_APP_ID ".desktop"))
{
}

void FileCommands::error(const QString& text)
{
    prompts_.showMessage(text, QStringLiteral("Error"), UserPrompts::Icon::Error);
}

FileResult FileCommands::openPath(const QString& path, MissingFile missing)
{
    FileResult result = session_.open(path, missing);
    if (result.status == FileResult::Status::TooLarge) {
        prompts_.showMessage(QStringLiteral("The file is too large, the program can\u00B4t read it due to scrollbar limits."),
                             QStringLiteral("File too large"), UserPrompts::Icon::Error);
        // A refused file changes neither the page count, nor the controls, nor
        // the save target; the view goes back to page 0 of the bytes kept.
        grid_.showOffset(0, PageGrid::PageStart::AtOffset);
    }
    return result;
}

void FileCommands::openFromCommandLine(const QString& path)
{
    const FileResult result = openPath(path, MissingFile::Refuse);
    // Opened, or refused as too large with its own message.
    if (result.status == FileResult::Status::Failed)
        refuseOpen(result.error);
}

void FileCommands::refuseOpen(const QString& reason)
{
    error(QStringLiteral("The file could not be opened: ") + reason);
}

void FileCommands::open()
{
    // A file that cannot be read ends the command without a word.
    if (const std::optional<QString> path = prompts_.chooseFileToOpen())
        (void)openPath(*path);
}

void FileCommands::save()
{
    const FileResult result = document_.save();
    if (!result.ok())
        error(QStringLiteral("The file could not be saved: ") + result.error);
}

// The whole buffer to a new or replaced file, which is then the save target.
void FileCommands::saveAs()
{
    const std::optional<QString> path =
        prompts_.chooseFileToWrite(QStringLiteral("Save As"), RomFileFilters, document_.path());
    if (!path)
        return;
    const FileResult result = document_.saveAs(*path);
    if (!result.ok())
        error(QStringLiteral("The file could not be saved: ") + result.error);
}

void FileCommands::applyPatch()
{
    const std::optional<QString> path =
        prompts_.chooseFileToRead(QStringLiteral("Apply IPS Patch"), {IpsFilter, QStringLiteral("All files (*)")});
    if (!path)
        return;
    const auto refuse = [this](const QString& reason) { error(QStringLiteral("The patch could not be applied: ") + reason); };
    ByteVector patch;
    const FileResult read = readWholeFile(*path, MaxPatchFileSize, patch);
    if (read.status == FileResult::Status::TooLarge)
        return refuse(QStringLiteral("The file is larger than 64 MiB"));
    if (!read.ok())
        return refuse(read.error);

    const PatchResult result = document_.applyPatch(patch);
    if (result.status == PatchResult::Status::Refused)
        return refuse(result.reason);
    if (result.status == PatchResult::Status::Unchanged) {
        prompts_.showMessage(QStringLiteral("The patch changes nothing in this ROM."),
                             QStringLiteral("Apply IPS Patch"), UserPrompts::Icon::Information);
        return;
    }
    grid_.showAndSelect(result.first, PageGrid::PageStart::PageOfOffset);
}

bool FileCommands::readOriginal(const QString& path, ByteVector& original)
{
    const FileResult read = readWholeFile(path, static_cast<std::int64_t>(IpsAddressLimit), original);
    if (read.status == FileResult::Status::TooLarge)
        error(QStringLiteral("The original ROM is larger than 16 MiB, the most an IPS patch can address."));
    else if (!read.ok())
        error(QStringLiteral("The original ROM could not be read: ") + read.error);
    return read.ok();
}

void FileCommands::compareWithOriginal()
{
    const std::optional<QString> path = prompts_.chooseFileToRead(QStringLiteral("Original ROM"), RomFileFilters);
    if (!path)
        return;
    ByteVector original;
    if (!readOriginal(*path, original))
        return;
    comparedPath_ = *path;
    document_.compareWith(std::move(original));
}

void FileCommands::exportPatch()
{
    // The original compared with is the one the patch is made against; otherwise the user names one.
    ByteVector read;
    std::span<const std::uint8_t> original = document_.comparedOriginal();
    QString originalPath = comparedPath_;
    if (!document_.hasComparedOriginal()) {
        const std::optional<QString> chosen = prompts_.chooseFileToRead(QStringLiteral("Original ROM"), RomFileFilters);
        if (!chosen || !readOriginal(*chosen, read))
            return;
        original = read;
        originalPath = *chosen;
    }
    const auto tell = [this](const QString& text) {
        prompts_.showMessage(text, QStringLiteral("Export IPS Patch"), UserPrompts::Icon::Information);
    };

    // The buffer as it is now, unsaved edits included.
    const MadeIpsPatch made = makeIpsPatch(original, document_.bytes().span());
    if (made.status == MadeIpsPatch::Status::Same)
        return tell(QStringLiteral("The ROM is the same as the original; no patch was written."));

    // Named after the ROM it patches, as emulators look for it, beside the ROM open.
    const QString proposed = QFileInfo(document_.path()).dir().filePath(QFileInfo(originalPath).completeBaseName() +
                                                                       QStringLiteral(".ips"));
    const std::optional<QString> target = prompts_.chooseFileToWrite(QStringLiteral("Export IPS Patch"), {IpsFilter}, proposed);
    if (!target)
        return;
    // Nothing else holds the ROM's or the original's bytes on disk.
    if (sameFile(*target, document_.path()) || sameFile(*target, originalPath))
        return error(PatchOverRomMessage);
    // All or nothing: a failed write leaves whatever file was there before.
    const FileResult written = writeWholeFile(*target, made.bytes);
    if (!written.ok())
        return error(QStringLiteral("The patch could not be written: ") + written.error);
    tell(QStringLiteral("The patch holds %1 changed bytes in %2 records.").arg(made.changedBytes).arg(made.records));
}

void FileCommands::runInEmulator()
{
    // The copy is written from the buffer now, unsaved edits included; the ROM file is not saved.
    if (const std::optional<EmulatorMessage> message = emulatorLaunchMessage(emulatorRuns_.run(document_)))
        prompts_.showMessage(message->text, message->title, message->icon);
}
