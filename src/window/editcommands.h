#pragma once

#include "pagemodel.h"
#include "patternsearch.h"
#include "romdocument.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class ColorPickerDialog;
class DocumentSession;
class FindAllWindow;
class FindDialog;
class PageGrid;
class QDialog;
class QWidget;
class Selection;
class UserPrompts;

// The Edit menu's work and the picker: go to an offset, find four bytes and
// repeat the last search forward or back, recolour the selected byte, copy it
// or its offset; and moving the view to the byte a step of the history took
// back or again. None of them draws: they change the document and the
// selection and tell the grid where the view goes, and the grid paints itself.
// The dialogs are made on first use and kept, so they keep what was entered.
class EditCommands : public QObject {
    Q_OBJECT
public:
    // The dialogs are owned by and centred on dialogOwner.
    EditCommands(DocumentSession& session, PageGrid& grid, UserPrompts& prompts, std::function<GridOptions()> options,
                 QWidget* dialogOwner);

    // Shows a dialog modally; tests replace it to drive the dialog themselves.
    void setModalRunner(std::function<void(QDialog&)> runner) { runModal_ = std::move(runner); }

    // Nothing until first used.
    ColorPickerDialog* colorPicker() const { return colorPicker_; }
    FindDialog* findDialog() const { return findDialog_; }

public slots:
    void gotoOffset();
    void find();
    // Searches for pattern from the start of the buffer, or from the byte after
    // the selection; Find Next and Find Previous repeat it.
    void findPattern(const BytePattern& pattern, bool fromSelection);
    // A hit at or after start is shown as the page's first cell and selected; a miss is told.
    void findFrom(const BytePattern& pattern, std::int64_t start);
    // The last pattern searched, from the byte after (or before) the selection;
    // before any search, the find dialog.
    void findNext();
    void findPrevious();
    // What Find Next and Find Previous repeat from now on (a Find All search).
    void setLastPattern(const BytePattern& pattern) { lastPattern_ = pattern; }
    // Lists in window where the palettes of a dump the user picks stand.
    void searchPaletteDump(FindAllWindow& window);
    // The picker on cell index of the page shown, whose byte is the selected one.
    void pickColor(int index);
    // The picker on the byte at offset, which the view moves to and selects as for an undo.
    void pickColorAt(std::int32_t offset);
    void copyValue();
    void copyOffset();
    // Game Genie codes for the changed bytes of PRG ROM, one line each.
    void copyGameGenieCodes();
    // Selects the first changed byte after the selection, or the last one before it.
    void nextChange();
    void previousChange();

private:
    void showChange(std::optional<std::int32_t> offset, const QString& title);
    void showHit(std::int32_t hit);
    void notFound();
    void storeColor(std::uint8_t value);
    void showHistoryStep(std::int32_t first, std::int32_t end, RomDocument::Cause cause);

    DocumentSession& session_;
    RomDocument& document_;
    Selection& selection_;
    PageGrid& grid_;
    UserPrompts& prompts_;
    std::function<GridOptions()> options_;
    QWidget* dialogOwner_;
    std::function<void(QDialog&)> runModal_;
    ColorPickerDialog* colorPicker_ = nullptr;
    FindDialog* findDialog_ = nullptr;
    // What Find Next and Find Previous repeat: the last pattern a search was given.
    std::optional<BytePattern> lastPattern_;
};
