#pragma once

#include "pagemodel.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class ClickLabel;
class PrintBox;
class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;
class UserPrompts;
class frmFind;
class frmPal;
struct GlobalState;

// The main window: one page of the buffer as a 16 x 10 grid of colour cells,
// the offset column, the page scroll bar, the selection and the commands.
class frmMain : public QMainWindow, private PageTarget {
    Q_OBJECT
public:
    static constexpr int CellCount = PageColumns * PageRows;

    // Reads the palette from programDir before anything else, so a message
    // about it shows before the window does.
    frmMain(GlobalState& state, UserPrompts& prompts, const QString& programDir, QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows a dialog modally; tests replace it to drive the dialog themselves.
    void SetModalRunner(std::function<void(QDialog&)> runner) { runModal_ = std::move(runner); }
    void RunModal(QDialog& dialog);

    GlobalState& State() { return state_; }
    UserPrompts& Prompts() { return prompts_; }

    // Draws the page that begins at start on the grid and the offset column, nothing else.
    void RenderPage(std::int32_t start);

    // The selection: the offset label is its only record.
    void SetSelectedOffset(std::uint32_t offset);
    std::optional<std::uint32_t> SelectedOffset() const;
    // Shows cell k's value and colour as the selected value.
    void ShowCellValue(int k);

    // The controls other windows and the tests work on.
    ClickLabel* lblColor(int k) const { return lblColor_[static_cast<std::size_t>(k)]; }
    PrintBox* picOffset() const { return picOffset_; }
    QWidget* picData() const { return picData_; }
    QScrollBar* vsFile() const { return vsFile_; }
    QLabel* lblOffset() const { return lblOffset_; }
    QLabel* lblHex() const { return lblHex_; }
    QFrame* picHex() const { return picHex_; }
    QPushButton* cmdSave() const { return cmdSave_; }
    QMenu* mnuEdit() const { return mnuEdit_; }
    QAction* mnuFileOpen() const { return mnuFileOpen_; }
    QAction* mnuFileSave() const { return mnuFileSave_; }
    QAction* mnuFileQuit() const { return mnuFileQuit_; }
    QAction* mnuEditGoto() const { return mnuEditGoto_; }
    QAction* mnuEditFind() const { return mnuEditFind_; }
    QAction* mnuDisableEditingXBytes() const { return mnuDisableEditingXBytes_; }
    QAction* mnuHideUnlikelyValues() const { return mnuHideUnlikelyValues_; }
    QAction* mnuAbout() const { return mnuAbout_; }
    frmPal* PaletteEditor() const { return frmPal_; }
    frmFind* FindDialog() const { return frmFind_; }
    QString SaveTarget() const { return saveTarget_; }

    // Loads a file into the buffer and draws page 0 of what the buffer then holds.
    LoadResult OpenRomFile(const QString& path);
    void SetFileControlsEnabled(bool enabled);

    static QString AboutText();

private:
    void CreateControls();
    void CreateMenus();
    void CreateCells();

    // Event handlers, named after the control and the event.
    void lblColor_Click(int index);
    void lblColor_DblClick(int index);
    void vsFile_Change(int value);
    void vsFile_Scroll(int value);
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void cmdSave_Click();
    void mnuFileQuit_Click();
    void mnuEditGoto_Click();
    void mnuEditFind_Click();
    void mnuDisableEditingXBytes_Click();
    void mnuHideUnlikelyValues_Click();
    void mnuAbout_Click();

    void showEvent(QShowEvent* event) override;

    // PageTarget: how a page view reaches the controls.
    void SetCellForeColor(int index, std::uint32_t color) override;
    void SetCellBackColor(int index, std::uint32_t color) override;
    void SetCellCaption(int index, const QString& caption) override;
    void SetCellTag(int index, const QString& tag) override;
    void ClearOffsets() override;
    void PrintOffset(int y, const QString& text) override;

    GlobalState& state_;
    UserPrompts& prompts_;
    std::function<void(QDialog&)> runModal_;
    QString saveTarget_;
    bool centred_ = false;

    PrintBox* picOffset_ = nullptr;
    QWidget* picData_ = nullptr;
    std::array<ClickLabel*, CellCount> lblColor_{};
    QScrollBar* vsFile_ = nullptr;
    std::array<QLabel*, 3> Label1_{};
    QLabel* lblOffset_ = nullptr;
    QFrame* picHex_ = nullptr;
    QLabel* lblHex_ = nullptr;
    QPushButton* cmdSave_ = nullptr;

    QMenu* mnuFile_ = nullptr;
    QMenu* mnuEdit_ = nullptr;
    QMenu* mnuOptions_ = nullptr;
    QAction* mnuFileOpen_ = nullptr;
    QAction* mnuFileSave_ = nullptr;
    QAction* mnuFileQuit_ = nullptr;
    QAction* mnuEditGoto_ = nullptr;
    QAction* mnuEditFind_ = nullptr;
    QAction* mnuDisableEditingXBytes_ = nullptr;
    QAction* mnuHideUnlikelyValues_ = nullptr;
    QAction* mnuAbout_ = nullptr;

    frmPal* frmPal_ = nullptr;
    frmFind* frmFind_ = nullptr;
};
