#include "editcommands.h"

#include "colorpickerdialog.h"
#include "finddialog.h"
#include "gototext.h"
#include "hextext.h"
#include "pagegrid.h"
#include "prompts.h"
#include "selection.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>

EditCommands::EditCommands(RomDocument& document, Selection& selection, PageGrid& grid, const ColorTable& colors,
                           UserPrompts& prompts, std::function<GridOptions()> options, QWidget* dialogOwner)
    : QObject(dialogOwner),
      document_(document),
      selection_(selection),
      grid_(grid),
      colors_(colors),
      prompts_(prompts),
      options_(std::move(options)),
      dialogOwner_(dialogOwner),
      runModal_([](QDialog& d) { d.exec(); })
{
    connect(&document_, &RomDocument::bytesChanged, this, &EditCommands::showHistoryStep);
}

// An edit is drawn by the command that made it; a step taken back or again is
// shown here, with its byte selected.
void EditCommands::showHistoryStep(std::int32_t first, RomDocument::Cause cause)
{
    if (cause == RomDocument::Cause::Edit)
        return;
    grid_.showOffset(first, PageGrid::PageStart::PageOfOffset);
    grid_.selectOffset(first);
}

void EditCommands::gotoOffset()
{
    const QString typed = prompts_.inputBox(QStringLiteral("Enter an offset in hex:"), QStringLiteral("Goto"));
    if (typed.isEmpty())
        return;
    const GotoTarget target = resolveGotoText(typed, document_.header(), document_.size());
    if (!target.ok()) {
        prompts_.showMessage(gotoRefusalText(target), QStringLiteral("Error"), UserPrompts::Icon::Error);
        return;
    }
    // The byte gone to is selected as a click on it would, so the keys and Find go on from there.
    grid_.showOffset(target.offset, PageGrid::PageStart::AtOffset);
    grid_.selectOffset(target.offset);
}

void EditCommands::find()
{
    if (findDialog_ == nullptr) {
        findDialog_ = new FindDialog(prompts_, dialogOwner_);
        connect(findDialog_, &FindDialog::findRequested, this, &EditCommands::findRun);
    }
    runModal_(*findDialog_);
}

void EditCommands::findRun(const ColorRun& run, bool fromSelection)
{
    // "Actual Position" starts one byte after the selection, so repeating a
    // search walks on to the next hit.
    findFrom(run, fromSelection ? std::int64_t{selection_.offset()} + 1 : 0);
}

void EditCommands::findFrom(const ColorRun& run, std::int64_t start)
{
    const std::optional<std::int32_t> hit = locateRun(document_.bytes(), start, run);
    if (!hit) {
        prompts_.showMessage(QStringLiteral("String not found."), QStringLiteral("Find..."),
                             UserPrompts::Icon::Information);
        return;
    }
    grid_.showOffset(*hit, PageGrid::PageStart::AtOffset);
    grid_.selectOffset(*hit);
}

void EditCommands::pickColor(int index)
{
    const PageCell& cell = grid_.pageView().cells[static_cast<std::size_t>(index)];
    if (!cell.color && options_().disableXEditing)
        return;
    if (colorPicker_ == nullptr) {
        colorPicker_ = new ColorPickerDialog(colors_, dialogOwner_);
        connect(colorPicker_, &ColorPickerDialog::colorChosen, this, &EditCommands::storeColor);
    }
    colorPicker_->openFor(cell, document_.bytes().contains(selection_.offset()));
    runModal_(*colorPicker_);
}

void EditCommands::storeColor(std::uint8_t value)
{
    document_.setByte(selection_.offset(), value);
    grid_.showScrollPage();
}

// The byte itself, also where the cell shows "X"; past the end there is none to copy.
void EditCommands::copyValue()
{
    const std::int32_t selected = selection_.offset();
    if (!document_.bytes().contains(selected))
        return;
    QGuiApplication::clipboard()->setText(padHex(hexText(std::uint32_t{document_.bytes()[selected]}), 2));
}

void EditCommands::copyOffset()
{
    QGuiApplication::clipboard()->setText(offsetCaption(selection_.offset()));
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
    grid_.showOffset(*offset, PageGrid::PageStart::PageOfOffset);
    grid_.selectOffset(*offset);
}
