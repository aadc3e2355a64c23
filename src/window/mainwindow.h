#pragma once

#include "colortable.h"
#include "commandtable.h"
#include "pagemodel.h"
#include "toolwindow.h"

#include <QMainWindow>

#include <map>

class DocumentSession;
class EditCommands;
class FileCommands;
class GameCapture;
class NesEngine;
class PageGrid;
class Palette;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class RomDocument;
class Selection;
struct ToolWindowRow;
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
    QMenu* editMenu() const { return menu(CommandMenu::Edit); }
    QMenu* viewMenu() const { return menu(CommandMenu::View); }
    QMenu* menu(CommandMenu menu) const;
    // The action of the command table's row id (commandtable.h); nothing for an unknown id.
    QAction* action(const QString& id) const;
    // The tool window the command id shows (toolwindowtable.h): nothing until
    // the command is first used, then kept.
    ToolWindow* toolWindow(const QString& command) const;
    template <class Window>
    Window* toolWindow(const QString& command) const
    {
        return qobject_cast<Window*>(toolWindow(command));
    }
    // The session's one capture from the Game window; an open clears it.
    GameCapture& gameCapture() const { return *gameCapture_; }
    // Nothing until a window first needs the NES engine; then kept.
    NesEngine* nesEngine() const { return nesEngine_; }
    // The file File > Save writes: the file last opened, or last written by Save As.
    QString saveTarget() const;

    static QString aboutText();

private:
    void createControls();
    friend const std::vector<CommandRow>& commandTable();

    // The actions and the menus, from the command table.
    void createCommands();
    // Every command's predicate asked again, with the controls that wait for a document.
    void updateCommands();
    void showSelectedOffset();
    // Shows the selected byte as it is now, as a page would draw it.
    void showSelectedValue();
    void showAbout();
    // Options > Color Table...: the table chosen replaces the colours of every view.
    void loadColorTable();
    // Options > Default Colors: back to the table the window started with.
    void restoreStartColors();
    void createToolWindowCommands();
    void showToolWindow(const ToolWindowRow& row);
    // Another file became the document: the commands and every tool window learn of it.
    void documentOpened();
    // A capture was taken: Find All lists its ranked palette search.
    void showCapturedPalettes();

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
    // The table read at start (nes.pal beside the program), kept for Default Colors.
    const ColorTable startColors_;
    UserPrompts& prompts_;
    bool centred_ = false;

    PageGrid* grid_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    QFrame* valueSwatch_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;

    FileCommands* fileCommands_ = nullptr;
    EditCommands* editCommands_ = nullptr;

    std::map<QString, QAction*> actions_;
    std::map<QString, ToolWindow*> toolWindows_;
    std::map<CommandMenu, QMenu*> menus_;
    GameCapture* gameCapture_ = nullptr;
    NesEngine* nesEngine_ = nullptr;
};
