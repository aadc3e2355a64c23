#pragma once

#include "hitlistmodel.h"
#include "patternsearch.h"
#include "toolwindow.h"

#include <cstdint>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RomDocument;
class UserPrompts;

// Every hit of a byte pattern, or of a palette search (a dump's palettes, a
// pasted palette), in one list with its count. A tool window beside the main
// window: it reads the document when asked to search and asks the main view to
// show and select a chosen hit; the list stays as searched until the next
// search or open.
class FindAllWindow : public ToolWindow {
    Q_OBJECT
public:
    // Owned by owner; prompts tells of a pattern that cannot be searched.
    FindAllWindow(const RomDocument& document, UserPrompts& prompts, QWidget* owner);

    QLineEdit* patternEdit() const { return patternEdit_; }
    QPushButton* findButton() const { return findButton_; }
    QPushButton* paletteDumpButton() const { return paletteDumpButton_; }
    QPushButton* pastePaletteButton() const { return pastePaletteButton_; }
    QLabel* countLabel() const { return countLabel_; }
    QTableView* hitView() const { return hitView_; }
    const HitListModel& hits() const { return model_; }

    // Lists where the palettes of dump stand in the document; false, and
    // nothing listed, for a dump of a size that holds no palette memory.
    bool showPaletteDump(std::span<const std::uint8_t> dump);
    // Lists a palette search's hits, its count line after countPrefix.
    void showPaletteHits(PaletteHits found, const QString& countPrefix = QString());
    // Empties the list and its count line: they belong to the bytes searched.
    void clear();
    void documentOpened() override { clear(); }
    // The selected rows in order, one line each, the columns separated by tabs.
    QString selectedRowsText() const;

public slots:
    // Searches the whole document for the pattern box's pattern.
    void search();
    void copySelectedRows() const;
    // Searches the clipboard's text as a palette dump.
    void pastePalette();

signals:
    // A pattern was searched for; Find Next and Find Previous repeat it.
    void patternSearched(const BytePattern& pattern);
    void paletteDumpRequested();

protected:
    // Each time it comes forward the focus is in the pattern box, its text selected.
    void presented() override;
    // The list takes Ctrl+C, Ctrl+A and Enter, the pattern box Enter.
    bool claimsKey(const QKeyEvent& key, const QWidget* focus) const override;

private:
    void showCount(const QString& text);
    void activateRow(int row);

    const RomDocument& document_;
    UserPrompts& prompts_;
    HitListModel model_;
    QLineEdit* patternEdit_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* paletteDumpButton_ = nullptr;
    QPushButton* pastePaletteButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QTableView* hitView_ = nullptr;
};
