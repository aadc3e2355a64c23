#include "editcommands.h"

#include "colorpickerdialog.h"
#include "documentsession.h"
#include "findallwindow.h"
#include "finddialog.h"
#include "gamegenie.h"
#include "gototext.h"
#include "palettedump.h"
#include "hextext.h"
#include "pagegrid.h"
#include "prompts.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>

#include <algorithm>

EditCommands::EditCommands(DocumentSession& session, PageGrid& grid, UserPrompts& prompts,
                           std::function<GridOptions()> options, QWidget* dialogOwner)
    : QObject(dialogOwner),
      session_(session),
      document_(session.document()),
      selection_(session.selection()),
      grid_(grid),
      prompts_(prompts),
      options_(std::move(options)),
      dialogOwner_(dialogOwner),
      runModal_([](QDialog& d) { d.exec(); })
{
    connect(&document_, &RomDocument::bytesChanged, this, &EditCommands::showHistoryStep);
}

// An edit's view is the command's to say; a step taken back or again moves
// the view to its first byte, selected.
void EditCommands::showHistoryStep(std::int32_t first, std::int32_t, RomDocument::Cause cause)
{
    if (cause == RomDocument::Cause::Edit)
        return;
    // Taken back, a patch that grew the ROM leaves its first new byte past the end.
    grid_.showAndSelect(std::max(0, std::min(first, document_.size() - 1)), PageGrid::PageStart::PageOfOffset);
}

void EditCommands::gotoOffset()
{
    const QString typed = prompts_.inputBox(QStringLiteral("Enter an offset in hex:"), QStringLiteral("Goto"));
    if (typed.isEmpty())
        return;
    const GotoTarget target = resolveGotoText(typed, document_.header(), document_.bytes().span());
    if (!target.ok()) {
        prompts_.showMessage(gotoRefusalText(target), QStringLiteral("Error"), UserPrompts::Icon::Error);
        return;
    }
    // The byte gone to is selected as a click on it would, so the keys and Find go on from there.
    grid_.showAndSelect(target.offset, PageGrid::PageStart::AtOffset);
}

void EditCommands::find()
{
    if (findDialog_ == nullptr) {
        findDialog_ = new FindDialog(prompts_, dialogOwner_);
        connect(findDialog_, &FindDialog::findRequested, this, &EditCommands::findPattern);
    }
    runModal_(*findDialog_);
}

void EditCommands::findPattern(const BytePattern& pattern, bool fromSelection)
{
    lastPattern_ = pattern;
    // "Actual Position" starts one byte after the selection, so repeating a
    // search walks on to the next hit.
    findFrom(pattern, fromSelection ? std::int64_t{selection_.offset()} + 1 : 0);
}

void EditCommands::findFrom(const BytePattern& pattern, std::int64_t start)
{
    if (const std::optional<std::int32_t> hit = ::findNext(document_.bytes().span(), pattern, start))
        showHit(*hit);
    else
        notFound();
}

void EditCommands::findNext()
{
    if (!lastPattern_)
        return find();
    findFrom(*lastPattern_, std::int64_t{selection_.offset()} + 1);
}

void EditCommands::findPrevious()
{
    if (!lastPattern_)
        return find();
    // The selection may lie past the end: every byte of the buffer is then before it.
    const std::int64_t start = std::min(std::int64_t{selection_.offset()} - 1, std::int64_t{document_.size()} - 1);
    if (const std::optional<std::int32_t> hit = ::findPrevious(document_.bytes().span(), *lastPattern_, start))
        showHit(*hit);
    else
        notFound();
}

void EditCommands::searchPaletteDump(FindAllWindow& window)
{
    const std::optional<QString> path = prompts_.chooseFileToRead(
        QStringLiteral("Palette Dump"),
        {QStringLiteral("Palette dumps (*.pal *.bin *.dmp)"), QStringLiteral("All files (*)")});
    if (!path)
        return;
    const auto error = [this](const QString& text) {
        prompts_.showMessage(text, QStringLiteral("Error"), UserPrompts::Icon::Error);
    };
    ByteVector dump;
    const FileResult read = readWholeFile(*path, static_cast<std::int64_t>(PpuMemoryDumpSize), dump);
    if (read.status == FileResult::Status::Failed)
        return error(QStringLiteral("The palette dump could not be read: ") + read.error);
    // A file too large is no dump either; the search itself refuses any other size.
    if (read.status == FileResult::Status::TooLarge || !window.showPaletteDump(dump))
        return error(PaletteDumpSizeMessage);
}

void EditCommands::showHit(std::int32_t hit)
{
    grid_.showAndSelect(hit, PageGrid::PageStart::AtOffset);
}

void EditCommands::notFound()
{
    prompts_.showMessage(QStringLiteral("String not found."), QStringLiteral("Find..."), UserPrompts::Icon::Information);
}

void EditCommands::pickColor(int index)
{
    const PageCell& cell = grid_.pageView().cells[static_cast<std::size_t>(index)];
    if (!cell.color && options_().disableXEditing)
        return;
    if (colorPicker_ == nullptr) {
        colorPicker_ = new ColorPickerDialog(session_.palette(), dialogOwner_);
        connect(colorPicker_, &ColorPickerDialog::colorChosen, this, &EditCommands::storeColor);
    }
    colorPicker_->openFor(cell, document_.bytes().contains(selection_.offset()));
    runModal_(*colorPicker_);
}

void EditCommands::pickColorAt(std::int32_t offset)
{
    if (!document_.bytes().contains(offset))
        return;
    grid_.showAndSelect(offset, PageGrid::PageStart::PageOfOffset);
    pickColor(offset - grid_.viewStart());
}

// The grid shows the byte's page already and follows the change itself.
void EditCommands::storeColor(std::uint8_t value)
{
    document_.setByte(selection_.offset(), value);
}

// The byte itself, also where the cell shows "X"; past the end there is none to copy.
void EditCommands::copyValue()
{
    const std::int32_t selected = selection_.offset();
    if (!document_.bytes().contains(selected))
        return;
    QGuiApplication::clipboard()->setText(byteCaption(document_.bytes()[selected]));
}

void EditCommands::copyOffset()
{
    QGuiApplication::clipboard()->setText(offsetCaption(selection_.offset()));
}

void EditCommands::copyGameGenieCodes()
{
    const GameGenieLines lines =
        gameGenieCodeLines(document_.header(), document_.bytes().span(), document_.changes());
    const QString title = QStringLiteral("Copy Game Genie Codes");
    switch (lines.status) {
    case GameGenieLines::Status::NoHeader:
        prompts_.showMessage(gameGenieNeedsHeaderText(), title, UserPrompts::Icon::Information);
        return;
    case GameGenieLines::Status::NoChangedPrg:
        prompts_.showMessage(QStringLiteral("No changed bytes in PRG ROM."), title, UserPrompts::Icon::Information);
        return;
    case GameGenieLines::Status::Ok:
        QGuiApplication::clipboard()->setText(lines.text);
        return;
    }
}

void EditCommands::nextChange()
{
    showChange(document_.changes().nextChange(selection_.offset()), QStringLiteral("Next Change"));
}

void EditCommands::previousChange()
{
    showChange(document_.changes().previousChange(selection_.offset()), QStringLiteral("Previous Change"));
}

// Moves to the byte as an undo does.
void EditCommands::showChange(std::optional<std::int32_t> offset, const QString& title)
{
    if (!offset) {
        prompts_.showMessage(QStringLiteral("No more changes."), title, UserPrompts::Icon::Information);
        return;
    }
    grid_.showAndSelect(*offset, PageGrid::PageStart::PageOfOffset);
}
