#pragma once

#include "editorhost.h"
#include "pagemodel.h"
#include "romdocument.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class ClickLabel;
class PrintBox;
class QAction;
class QDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;
class SelectionFrame;
class UserPrompts;
class frmFind;
class frmPal;
struct GlobalState;

// The main window: one page of the buffer as a 16 x 10 grid of colour cells,
// the offset column, the page scroll bar, the selection and the commands.
class frmMain : public QMainWindow, public EditorHost, private PageTarget {
    Q_OBJECT
public:
    static constexpr int CellCount = PageColumns * PageRows;

    // Reads the palette from programDir before anything else, so a message
    // about it shows before the window does.
    frmMain(GlobalState& state, UserPrompts& prompts, const QString& programDir, QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows a dialog modally; tests replace it to drive the dialog themselves.
    void setModalRunner(std::function<void(QDialog&)> runner) { runModal_ = std::move(runner); }
    void runModal(QDialog& dialog);

    GlobalState& state() { return state_; }

    // EditorHost
    UserPrompts& prompts() override { return prompts_; }
    RomDocument& document() override;
    const ColorTable& colors() const override;
    int scrollValue() const override;
    void setScrollValue(int value) override;
    // Draws the page that begins at start on the grid and the offset column, nothing else.
    void renderPage(std::int32_t start) override;
    // The selection: the offset label is its only record.
    void setSelectedOffset(std::uint32_t offset) override;
    std::optional<std::uint32_t> selectedOffset() const override;
    // Shows cell k's value and colour as the selected value.
    void showCellValue(int k) override;

    // The offset of the byte in cell 0 of the page shown.
    std::int32_t viewStart() const { return viewStart_; }
    // Brings the byte at offset into view and selects it, as a click on its
    // cell would: the page shown is redrawn when it holds the byte, otherwise
    // the view moves to the 160-byte page that does.
    void showAndSelect(std::int32_t offset);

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
    QAction* mnuFileApplyIps() const { return mnuFileApplyIps_; }
    QAction* mnuFileExportIps() const { return mnuFileExportIps_; }
    QAction* mnuFileQuit() const { return mnuFileQuit_; }
    QAction* mnuEditUndo() const { return mnuEditUndo_; }
    QAction* mnuEditRedo() const { return mnuEditRedo_; }
    QAction* mnuEditGoto() const { return mnuEditGoto_; }
    QAction* mnuEditFind() const { return mnuEditFind_; }
    QAction* mnuEditCopyValue() const { return mnuEditCopyValue_; }
    QAction* mnuEditCopyOffset() const { return mnuEditCopyOffset_; }
    QAction* mnuDisableEditingXBytes() const { return mnuDisableEditingXBytes_; }
    QAction* mnuHideUnlikelyValues() const { return mnuHideUnlikelyValues_; }
    QAction* mnuAbout() const { return mnuAbout_; }
    frmPal* paletteEditor() const { return frmPal_; }
    frmFind* findDialog() const { return frmFind_; }
    QString saveTarget() const;

    // Opens a file as the document: everything that follows choosing it in
    // File > Open. A file too large is refused with a message; a failure
    // leaves everything as it was and is returned, not shown.
    FileResult openFile(const QString& path, MissingFile missing = MissingFile::Create);
    // Loads a file into the document and draws page 0 of what it then holds.
    FileResult openRomFile(const QString& path, MissingFile missing = MissingFile::Create);
    void setFileControlsEnabled(bool enabled);

    static QString aboutText();

signals:
    // A page was drawn, beginning at start.
    void pageRendered(std::int32_t start);

private:
    void createControls();
    void createMenus();
    void createCells();
    // Frames the selected cell while it is on the page shown, once a file is open.
    void showSelectionFrame();

    // Event handlers, named after the control and the event.
    void lblColor_Click(int index);
    void lblColor_DblClick(int index);
    bool picData_KeyDown(const QKeyEvent& event);
    void vsFile_Change(int value);
    void vsFile_Scroll(int value);
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void cmdSave_Click();
    void mnuFileApplyIps_Click();
    void mnuFileExportIps_Click();
    void mnuFileQuit_Click();
    void document_BytesChanged(std::int32_t first, RomDocument::Cause cause);
    void document_LengthChanged(std::int32_t length);
    void mnuEditGoto_Click();
    void mnuEditFind_Click();
    void mnuEditCopyValue_Click();
    void mnuEditCopyOffset_Click();
    void mnuDisableEditingXBytes_Click();
    void mnuHideUnlikelyValues_Click();
    void mnuAbout_Click();

    void showEvent(QShowEvent* event) override;
    // The grid's keys, and the wheel over the grid and the offset column.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // One local file dropped on the window opens as File > Open would open it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // PageTarget: how a page view reaches the controls.
    void setCellForeColor(int index, std::uint32_t color) override;
    void setCellBackColor(int index, std::uint32_t color) override;
    void setCellCaption(int index, const QString& caption) override;
    void setCellTag(int index, const QString& tag) override;
    void clearOffsets() override;
    void printOffset(int y, const QString& text) override;

    GlobalState& state_;
    UserPrompts& prompts_;
    std::function<void(QDialog&)> runModal_;
    std::int32_t viewStart_ = 0;
    bool centred_ = false;

    PrintBox* picOffset_ = nullptr;
    QWidget* picData_ = nullptr;
    std::array<ClickLabel*, CellCount> lblColor_{};
    SelectionFrame* selectionFrame_ = nullptr;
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
    QAction* mnuFileApplyIps_ = nullptr;
    QAction* mnuFileExportIps_ = nullptr;
    QAction* mnuFileQuit_ = nullptr;
    QAction* mnuEditUndo_ = nullptr;
    QAction* mnuEditRedo_ = nullptr;
    QAction* mnuEditGoto_ = nullptr;
    QAction* mnuEditFind_ = nullptr;
    QAction* mnuEditCopyValue_ = nullptr;
    QAction* mnuEditCopyOffset_ = nullptr;
    QAction* mnuDisableEditingXBytes_ = nullptr;
    QAction* mnuHideUnlikelyValues_ = nullptr;
    QAction* mnuAbout_ = nullptr;

    frmPal* frmPal_ = nullptr;
    frmFind* frmFind_ = nullptr;
};
