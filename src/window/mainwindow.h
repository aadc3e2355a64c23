#pragma once

#include "pagemodel.h"

#include <QMainWindow>

#include <vector>

class DocumentSession;
class EditCommands;
class FileCommands;
class GameCapture;
class GameWindow;
class NesEngine;
class PageGrid;
class Palette;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class RomDocument;
class RomInfoWindow;
class Selection;
class TilePreviewWindow;
class UserPrompts;

// The main window: the page grid, the status row with the selection, the
// menus and their actions. The commands do the work; the window lays out,
// enables what a document enables, and keeps the two options.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The session outlives the window; its palette is read before the window is made.
    MainWindow(DocumentSession& session, UserPrompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The options as their menu items are checked: the only record of them.
    GridOptions options() const;

    FileCommands& fileCommands() const { return *fileCommands_; }
    EditCommands& editCommands() const { return *editCommands_; }

    PageGrid* grid() const { return grid_; }
    QLabel* offsetLabel() const { return offsetLabel_; }
    QLabel* valueLabel() const { return valueLabel_; }
    QFrame* valueSwatch() const { return valueSwatch_; }
    QPushButton* saveButton() const { return saveButton_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QAction* openAction() const { return openAction_; }
    QAction* saveAction() const { return saveAction_; }
    QAction* saveAsAction() const { return saveAsAction_; }
    QAction* applyPatchAction() const { return applyPatchAction_; }
    QAction* exportPatchAction() const { return exportPatchAction_; }
    QAction* exportBpsPatchAction() const { return exportBpsPatchAction_; }
    QAction* runInEmulatorAction() const { return runInEmulatorAction_; }
    QAction* compareAction() const { return compareAction_; }
    QAction* quitAction() const { return quitAction_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    QAction* gotoAction() const { return gotoAction_; }
    QAction* findAction() const { return findAction_; }
    QAction* findNextAction() const { return findNextAction_; }
    QAction* findPreviousAction() const { return findPreviousAction_; }
    QAction* findAllAction() const { return findAllAction_; }
    QAction* nextChangeAction() const { return nextChangeAction_; }
    QAction* previousChangeAction() const { return previousChangeAction_; }
    QAction* copyValueAction() const { return copyValueAction_; }
    QAction* copyOffsetAction() const { return copyOffsetAction_; }
    QAction* copyGameGenieCodesAction() const { return copyGameGenieCodesAction_; }
    QAction* romInformationAction() const { return romInformationAction_; }
    QAction* tilePreviewAction() const { return tilePreviewAction_; }
    QAction* disableXEditingAction() const { return disableXEditingAction_; }
    QAction* hideUnlikelyValuesAction() const { return hideUnlikelyValuesAction_; }
    QAction* markChangedBytesAction() const { return markChangedBytesAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    QAction* gameAction() const { return gameAction_; }
    // Nothing until View > ROM Information first shows it; then kept.
    RomInfoWindow* romInfoWindow() const { return romInfoWindow_; }
    // Nothing until View > Tile Preview is first used.
    TilePreviewWindow* tilePreview() const { return tilePreview_; }
    // Nothing until View > Game first shows it; then kept, with its engine.
    GameWindow* gameWindow() const { return gameWindow_; }
    NesEngine* nesEngine() const { return nesEngine_; }
    // The session's one capture from the Game window; an open clears it.
    GameCapture& gameCapture() const { return *gameCapture_; }
    // The file File > Save writes: the file last opened, or last written by Save As.
    QString saveTarget() const;

    static QString aboutText();

private:
    void createControls();
    void createActions();
    void createMenus();
    // Everything that waits for the first successful open, enabled from then on.
    void enableDocumentControls();
    void showSelectedOffset();
    // Shows the selected byte as it is now, as a page would draw it.
    void showSelectedValue();
    void showAbout();
    void showRomInformation();
    void showTilePreview();
    void showGame();

    void showEvent(QShowEvent* event) override;
    // Asks before unsaved edits go; the game stops before anything else goes.
    void closeEvent(QCloseEvent* event) override;
    // One local file dropped on the window opens as File > Open would open it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    DocumentSession& session_;
    RomDocument& document_;
    Selection& selection_;
    const Palette& palette_;
    UserPrompts& prompts_;
    bool centred_ = false;

    PageGrid* grid_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    QFrame* valueSwatch_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;

    FileCommands* fileCommands_ = nullptr;
    EditCommands* editCommands_ = nullptr;
    TilePreviewWindow* tilePreview_ = nullptr;

    QMenu* editMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* applyPatchAction_ = nullptr;
    QAction* exportPatchAction_ = nullptr;
    QAction* exportBpsPatchAction_ = nullptr;
    QAction* runInEmulatorAction_ = nullptr;
    QAction* compareAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* gotoAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* findNextAction_ = nullptr;
    QAction* findPreviousAction_ = nullptr;
    QAction* findAllAction_ = nullptr;
    QAction* nextChangeAction_ = nullptr;
    QAction* previousChangeAction_ = nullptr;
    QAction* copyValueAction_ = nullptr;
    QAction* copyOffsetAction_ = nullptr;
    QAction* copyGameGenieCodesAction_ = nullptr;
    QAction* romInformationAction_ = nullptr;
    QAction* tilePreviewAction_ = nullptr;
    QAction* disableXEditingAction_ = nullptr;
    QAction* hideUnlikelyValuesAction_ = nullptr;
    QAction* markChangedBytesAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    RomInfoWindow* romInfoWindow_ = nullptr;
    QAction* gameAction_ = nullptr;
    GameCapture* gameCapture_ = nullptr;
    NesEngine* nesEngine_ = nullptr;
    GameWindow* gameWindow_ = nullptr;
    // The actions a document enables, shortcuts and all: disabled until the first open.
    std::vector<QAction*> documentActions_;
};
