#include "filecommands.h"

#include "bps.h"
#include "documentsession.h"
#include "filewrite.h"
#include "ips.h"
#include "pagegrid.h"
#include "patchfile.h"
#include "prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

#include <span>

namespace {

// A patch for the largest ROM takes a few MiB; a file many times larger is no
// patch for it, and is not read into memory.
constexpr std::int64_t MaxPatchFileSize = 64LL * 1024 * 1024;
// An original is many times the largest ROM only by mistake; larger ones are not read.
constexpr std::int64_t MaxOriginalSize = 64LL * 1024 * 1024;

const QString IpsOriginalTooLarge =
    QStringLiteral("The original ROM is larger than 16 MiB, the most an IPS patch can address.");
const QString OriginalTooLarge = QStringLiteral("The original ROM is larger than 64 MiB.");

const QString IpsFilter = QStringLiteral("IPS patches (*.ips)");
const QString BpsFilter = QStringLiteral("BPS patches (*.bps)");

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

void FileCommands::openDropped(const QString& path)
{
    if (confirmOpenAnother())
        (void)openPath(path);
}

QString FileCommands::fileName() const
{
    return QFileInfo(document_.path()).fileName();
}

bool FileCommands::confirmLoss(const QString& before)
{
    if (document_.path().isEmpty() || document_.history().isClean())
        return true;
    const QString text = QStringLiteral("The changes to %1 are not saved. Save them before %2?").arg(fileName(), before);
    const QList<UserPrompts::Button> buttons = {{QStringLiteral("&Save"), UserPrompts::Button::Role::Accept},
                                                {QStringLiteral("&Discard"), UserPrompts::Button::Role::Destructive},
                                                {QStringLiteral("Cancel"), UserPrompts::Button::Role::Reject}};
    switch (prompts_.ask(text, QStringLiteral("Chromawick"), UserPrompts::Icon::Warning, buttons, 0, 2)) {
    case 0:
        return save();
    case 1:
        return true;
    default:
        return false;
    }
}

bool FileCommands::confirmQuit()
{
    return confirmLoss(QStringLiteral("quitting"));
}

bool FileCommands::confirmOpenAnother()
{
    return confirmLoss(QStringLiteral("opening another file"));
}

void FileCommands::open()
{
    if (!confirmOpenAnother())
        return;
    // A file that cannot be read ends the command without a word.
    if (const std::optional<QString> path = prompts_.chooseFileToOpen())
        (void)openPath(*path);
}

bool FileCommands::save()
{
    // Another program rebuilt or touched the file: writing over it is the user's call.
    if (document_.changedOnDisk()) {
        const QString text =
            QStringLiteral("%1 has changed on disk since it was opened or saved. Save over it?").arg(fileName());
        const QList<UserPrompts::Button> buttons = {{QStringLiteral("&Yes"), UserPrompts::Button::Role::Yes},
                                                    {QStringLiteral("&No"), UserPrompts::Button::Role::No}};
        if (prompts_.ask(text, QStringLiteral("Save"), UserPrompts::Icon::Warning, buttons, 1, 1) != 0)
            return false;
    }
    const FileResult result = document_.save();
    if (!result.ok())
        error(QStringLiteral("The file could not be saved: ") + result.error);
    return result.ok();
}

// The whole buffer to a new or replaced file, which is then the save target.
void FileCommands::saveAs()
{
    const std::optional<QString> path =
        prompts_.chooseFileToWrite(QStringLiteral("Save As"), RomFileFilters, document_.path());
    if (!path)
        return;
    // The original stays as it was, so the changes can still be counted and exported from it.
    if (document_.hasComparedOriginal() && sameFile(*path, comparedPath_))
        return error(QStringLiteral("The ROM cannot be saved over its original."));
    const FileResult result = document_.saveAs(*path);
    if (!result.ok())
        error(QStringLiteral("The file could not be saved: ") + result.error);
}

void FileCommands::applyPatch()
{
    const std::optional<QString> path = prompts_.chooseFileToRead(
        QStringLiteral("Apply Patch"),
        {QStringLiteral("Patches (*.ips *.bps)"), IpsFilter, BpsFilter, QStringLiteral("All files (*)")});
    if (!path)
        return;
    const auto refuse = [this](const QString& reason) { error(QStringLiteral("The patch could not be applied: ") + reason); };
    ByteVector patch;
    const FileResult read = readWholeFile(*path, MaxPatchFileSize, patch);
    if (read.status == FileResult::Status::TooLarge)
        return refuse(QStringLiteral("The file is larger than 64 MiB"));
    if (!read.ok())
        return refuse(read.error);

    const PatchResult result = ::applyPatch(document_, patch);
    if (result.status == PatchResult::Status::Refused)
        return refuse(result.reason);
    const auto tell = [this](const QString& text) {
        prompts_.showMessage(text, QStringLiteral("Apply Patch"), UserPrompts::Icon::Information);
    };
    if (result.status == PatchResult::Status::Unchanged)
        return tell(QStringLiteral("The patch changes nothing in this ROM."));
    if (result.status == PatchResult::Status::AlreadyApplied)
        return tell(QStringLiteral("The patch is already applied: the ROM matches its result."));
    grid_.showAndSelect(result.first, PageGrid::PageStart::PageOfOffset);
}

bool FileCommands::readOriginal(const QString& path, ByteVector& original, std::int64_t maxSize,
                                const QString& tooLarge)
{
    const FileResult read = readWholeFile(path, maxSize, original);
    if (read.status == FileResult::Status::TooLarge)
        error(tooLarge);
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
    if (!readOriginal(*path, original, MaxOriginalSize, OriginalTooLarge))
        return;
    comparedPath_ = *path;
    document_.compareWith(std::move(original));
}

bool FileCommands::exportOriginal(ByteVector& read, std::span<const std::uint8_t>& original, QString& path,
                                  std::int64_t maxSize, const QString& tooLarge)
{
    // The original compared with is the one the patch is made against; otherwise the user names one.
    original = document_.comparedOriginal();
    path = comparedPath_;
    if (document_.hasComparedOriginal()) {
        // Compare reads originals larger than some formats can address.
        if (original.size() > static_cast<std::size_t>(maxSize)) {
            error(tooLarge);
            return false;
        }
        return true;
    }
    const std::optional<QString> chosen = prompts_.chooseFileToRead(QStringLiteral("Original ROM"), RomFileFilters);
    if (!chosen || !readOriginal(*chosen, read, maxSize, tooLarge))
        return false;
    original = read;
    path = *chosen;
    return true;
}

// Beside the ROM open, named after the original. RetroArch and the emulators
// that follow it load <name>.ips or <name>.bps beside <name>.nes; fceux loads
// <name>.nes.ips instead, and no .bps.
QString FileCommands::proposedPatchPath(const QString& originalPath, const QString& extension) const
{
    return QFileInfo(document_.path()).dir().filePath(QFileInfo(originalPath).completeBaseName() + extension);
}

bool FileCommands::writePatch(const QString& title, const QString& filter, const QString& originalPath,
                              const QString& extension, std::span<const std::uint8_t> patch)
{
    const std::optional<QString> target =
        prompts_.chooseFileToWrite(title, {filter}, proposedPatchPath(originalPath, extension));
    if (!target)
        return false;
    // Nothing else holds the ROM's or the original's bytes on disk.
    if (sameFile(*target, document_.path()) || sameFile(*target, originalPath)) {
        error(PatchOverRomMessage);
        return false;
    }
    // All or nothing: a failed write leaves whatever file was there before.
    const FileResult written = writeWholeFile(*target, patch);
    if (!written.ok()) {
        error(QStringLiteral("The patch could not be written: ") + written.error);
        return false;
    }
    return true;
}

void FileCommands::exportPatch()
{
    ByteVector read;
    std::span<const std::uint8_t> original;
    QString originalPath;
    if (!exportOriginal(read, original, originalPath, static_cast<std::int64_t>(IpsAddressLimit), IpsOriginalTooLarge))
        return;
    const QString title = QStringLiteral("Export IPS Patch");
    const auto tell = [this, &title](const QString& text) {
        prompts_.showMessage(text, title, UserPrompts::Icon::Information);
    };

    // The buffer as it is now, unsaved edits included.
    const MadeIpsPatch made = makeIpsPatch(original, document_.bytes().span());
    if (made.status == MadeIpsPatch::Status::Same)
        return tell(QStringLiteral("The ROM is the same as the original; no patch was written."));
    if (writePatch(title, IpsFilter, originalPath, QStringLiteral(".ips"), made.bytes))
        tell(QStringLiteral("The patch holds %1 changed bytes in %2 records.").arg(made.changedBytes).arg(made.records));
}

void FileCommands::exportBpsPatch()
{
    ByteVector read;
    std::span<const std::uint8_t> original;
    QString originalPath;
    // A BPS patch addresses any size; the limit only keeps a wrong choice out of memory.
    if (!exportOriginal(read, original, originalPath, MaxOriginalSize, OriginalTooLarge))
        return;
    const QString title = QStringLiteral("Export BPS Patch");
    const auto tell = [this, &title](const QString& text) {
        prompts_.showMessage(text, title, UserPrompts::Icon::Information);
    };

    // The buffer as it is now, unsaved edits included.
    const MadeBpsPatch made = makeBpsPatch(original, document_.bytes().span());
    if (made.status == MadeBpsPatch::Status::Same)
        return tell(QStringLiteral("The ROM is the same as the original; no patch was written."));
    if (writePatch(title, BpsFilter, originalPath, QStringLiteral(".bps"), made.bytes))
        tell(QStringLiteral("The patch holds %1 changed bytes.").arg(made.changedBytes));
}

void FileCommands::runInEmulator()
{
    // The copy is written from the buffer now, unsaved edits included; the ROM file is not saved.
    if (const std::optional<EmulatorMessage> message = emulatorLaunchMessage(emulatorRuns_.run(document_)))
        prompts_.showMessage(message->text, message->title, message->icon);
}
