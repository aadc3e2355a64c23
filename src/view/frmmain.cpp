/*
 * Keeps a page of cells, the scroll bar and the status line in step with the document, and carries
 * out the menu commands. Opening, scrolling, Goto and undo all come to renderPage, which builds a
 * page view from the bytes and draws it. Two pieces of state tie the methods together: viewStart_,
 * the offset of the first cell, and the text of lblOffset_, which is itself the record of the
 * selection. A cell index is the difference of the two, so viewStart_ must be current before the
 * frame or a value is shown. The scroll bar counts pages, not bytes, and can differ from
 * viewStart_ after Goto.
 */
#include "frmmain.h"

#include "appicon.h"
#include "frmfind.h"
#include "frmpal.h"
#include "gototext.h"
#include "hextext.h"
#include "globalstate.h"
#include "ips.h"
#include "prompts.h"
#include "widgets.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QUndoStack>

namespace {

// The scroll bar ends at 584 + 17 = 601, which leaves a margin of 8 on the right; the lowest
// control, the Save button, ends at 336 + 17 = 353.
constexpr int ClientWidth = 609;
constexpr int ClientHeight = 355;

// A patch for the largest ROM takes a few MiB; a file many times larger is no
// patch for it, and is not read into memory.
constexpr std::int64_t MaxPatchFileSize = 64LL * 1024 * 1024;

const QString IpsFilter = QStringLiteral("IPS patches (*.ips)");

QLabel* statusLabel(QWidget* parent, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setFont(courierFont(9));
    // Fixed before adjustSize, which can then change only the width.
    label->setFixedHeight(16);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void setCaption(QLabel& label, const QString& caption)
{
    label.setText(caption);
    label.adjustSize();  // the status labels size themselves to their text
}

}  // namespace

frmMain::frmMain(GlobalState& state, UserPrompts& prompts, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), state_(state), prompts_(prompts), runModal_([](QDialog& d) { d.exec(); })
{
    // The palette comes first, so that its message shows before the window.
    loadPaletteFile(paletteFilePath(programDir), state_.colors, state_.paletteBytes, prompts_);

    setWindowTitle(QStringLiteral("Chromawick"));
    setWindowIcon(appIcon());
    setAcceptDrops(true);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The order matters: createCells makes its labels children of picData_, which createControls
    // creates.
    createControls();
    createMenus();
    createCells();
    // The client area below the menu bar is fixed; the window fits around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    mnuHideUnlikelyValues_->setEnabled(true);
    // Set by hand to match the check marks from createMenus: setChecked does not emit triggered,
    // so the menu handlers have not run.
    state_.HideUnlikelyValues = true;
    mnuDisableEditingXBytes_->setEnabled(true);
    state_.DisableXEditing = true;

    // Connected last, when the controls that the two handlers use exist.
    connect(&state_.document, &RomDocument::bytesChanged, this, &frmMain::document_BytesChanged);
    connect(&state_.document, &RomDocument::lengthChanged, this, &frmMain::document_LengthChanged);
}

// The document outlives the window: nothing it says may reach the window once
// its controls are being torn down.
frmMain::~frmMain()
{
    disconnect(&state_.document, nullptr, this, nullptr);
    // The history signals the two actions directly, not through the window, so the line above does
    // not cut them off.
    disconnect(&state_.document.history(), nullptr, mnuEditUndo_, nullptr);
    disconnect(&state_.document.history(), nullptr, mnuEditRedo_, nullptr);
}

void frmMain::createControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    picOffset_ = new PrintBox(client);
    picOffset_->setGeometry(8, 8, 65, 320);
    picOffset_->setFont(courierFont(9));
    setBackColor(*picOffset_, Black);
    QPalette offsetPalette = picOffset_->palette();
    offsetPalette.setColor(QPalette::WindowText, toQColor(White));
    picOffset_->setPalette(offsetPalette);
    // Only for the wheel: eventFilter passes it on to the scroll bar.
    picOffset_->installEventFilter(this);

    picData_ = new QWidget(client);
    picData_->setGeometry(72, 8, PageColumns * CellSize, PageRows * CellSize);
    setBackColor(*picData_, Black);
    picData_->setEnabled(false);  // no clicks on the cells before a file is open
    picData_->setFocusPolicy(Qt::StrongFocus);  // a click on a cell or Tab gives the grid the keys
    picData_->installEventFilter(this);

    vsFile_ = new QScrollBar(Qt::Vertical, client);
    vsFile_->setGeometry(584, 8, 17, 321);
    // One page, number 0, until a file is open. The value is a page number, so a step of 1 moves a
    // whole page.
    vsFile_->setRange(0, 0);
    vsFile_->setSingleStep(1);
    vsFile_->setPageStep(1);
    // Dragging draws through sliderMoved; the value itself changes on release.
    vsFile_->setTracking(false);
    vsFile_->setFocusPolicy(Qt::StrongFocus);  // so the arrow keys page too
    vsFile_->setEnabled(false);
    connect(vsFile_, &QScrollBar::valueChanged, this, &frmMain::vsFile_Change);
    connect(vsFile_, &QScrollBar::sliderMoved, this, &frmMain::vsFile_Scroll);

    Label1_[0] = statusLabel(client, QStringLiteral("Offset:"), 8, 336);
    // More than a display: selectedOffset parses this text back, so whatever writes it must keep
    // the form of "0x" and eight hex digits.
    lblOffset_ = statusLabel(client, QStringLiteral("0x00000000"), 64, 336);
    Label1_[1] = statusLabel(client, QStringLiteral("Color:"), 152, 336);
    picHex_ = new QFrame(client);
    picHex_->setGeometry(200, 336, 16, 16);
    picHex_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblHex_ = statusLabel(client, QStringLiteral("0x00"), 224, 336);

    cmdSave_ = new QPushButton(QStringLiteral("&Save"), client);
    cmdSave_->setGeometry(272, 336, 41, 17);
    cmdSave_->setEnabled(false);
    connect(cmdSave_, &QPushButton::clicked, this, &frmMain::cmdSave_Click);

    Label1_[2] = statusLabel(client, QStringLiteral("Double-click a color to edit"), 408, 336);
}

void frmMain::createMenus()
{
    mnuFile_ = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileOpen_ = mnuFile_->addAction(QStringLiteral("&Open..."), this, &frmMain::mnuFileOpen_Click);
    mnuFileOpen_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave_ = mnuFile_->addAction(QStringLiteral("&Save..."), this, &frmMain::mnuFileSave_Click);
    mnuFileSave_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFile_->addSeparator();
    mnuFileApplyIps_ =
        mnuFile_->addAction(QStringLiteral("&Apply IPS Patch..."), this, &frmMain::mnuFileApplyIps_Click);
    mnuFileExportIps_ =
        mnuFile_->addAction(QStringLiteral("&Export IPS Patch..."), this, &frmMain::mnuFileExportIps_Click);
    mnuFile_->addSeparator();
    // No key for Quit: it asks nothing, so it must not be one stray key away.
    mnuFileQuit_ = mnuFile_->addAction(QStringLiteral("&Quit"), this, &frmMain::mnuFileQuit_Click);

    mnuEdit_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    // Enabled by the history itself, only while there is a step to take back or again.
    QUndoStack& history = state_.document.history();
    mnuEditUndo_ = history.createUndoAction(this, QStringLiteral("&Undo"));
    mnuEditUndo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    mnuEditRedo_ = history.createRedoAction(this, QStringLiteral("&Redo"));
    mnuEditRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    mnuEdit_->addAction(mnuEditUndo_);
    mnuEdit_->addAction(mnuEditRedo_);
    mnuEdit_->addSeparator();
    mnuEditGoto_ = mnuEdit_->addAction(QStringLiteral("&Goto"), this, &frmMain::mnuEditGoto_Click);
    // The menu shows the first key; the second acts too.
    mnuEditGoto_->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_G)});
    mnuEditFind_ = mnuEdit_->addAction(QStringLiteral("&Find"), this, &frmMain::mnuEditFind_Click);
    mnuEditFind_->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F)});
    mnuEdit_->addSeparator();
    mnuEditCopyValue_ = mnuEdit_->addAction(QStringLiteral("&Copy Value"), this, &frmMain::mnuEditCopyValue_Click);
    mnuEditCopyValue_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditCopyOffset_ = mnuEdit_->addAction(QStringLiteral("Copy &Offset"), this, &frmMain::mnuEditCopyOffset_Click);
    mnuEditCopyOffset_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    mnuOptions_ = menuBar()->addMenu(QStringLiteral("O&ptions"));
    mnuDisableEditingXBytes_ = mnuOptions_->addAction(QStringLiteral("&Disable editing \"X\" bytes"), this,
                                                      &frmMain::mnuDisableEditingXBytes_Click);
    mnuDisableEditingXBytes_->setShortcut(Qt::Key_F7);
    mnuDisableEditingXBytes_->setCheckable(true);
    mnuDisableEditingXBytes_->setChecked(true);
    mnuHideUnlikelyValues_ = mnuOptions_->addAction(QStringLiteral("&Hide unlikely values"), this,
                                                    &frmMain::mnuHideUnlikelyValues_Click);
    mnuHideUnlikelyValues_->setShortcut(Qt::Key_F8);
    mnuHideUnlikelyValues_->setCheckable(true);
    mnuHideUnlikelyValues_->setChecked(true);

    mnuAbout_ = menuBar()->addAction(QStringLiteral("&About"), this, &frmMain::mnuAbout_Click);

    // What needs an open file starts disabled. setFileControlsEnabled turns the same actions on,
    // so a new one of this kind belongs in both places.
    mnuFileSave_->setEnabled(false);
    mnuFileApplyIps_->setEnabled(false);
    mnuFileExportIps_->setEnabled(false);
    // A disabled menu does not disable its actions' shortcuts: disable the actions too.
    mnuEdit_->menuAction()->setEnabled(false);
    mnuEditGoto_->setEnabled(false);
    mnuEditFind_->setEnabled(false);
    mnuEditCopyValue_->setEnabled(false);
    mnuEditCopyOffset_->setEnabled(false);
}

void frmMain::createCells()
{
    for (int k = 0; k < CellCount; ++k) {
        auto* cell = new ClickLabel(picData_);
        // Cells run row by row: index PageColumns + 1 has remainder 1 and quotient 1, the second
        // cell of the second row.
        cell->setGeometry(CellSize * (k % PageColumns), CellSize * (k / PageColumns), CellSize, CellSize);
        cell->setFont(courierFont(8.25));
        cell->setAlignment(Qt::AlignCenter);
        cell->setBackColor(Black);
        cell->setForeColor(White);
        // k is captured by value, so each cell reports its own index; a reference would outlive
        // the loop variable.
        connect(cell, &ClickLabel::clicked, this, [this, k] { lblColor_Click(k); });
        connect(cell, &ClickLabel::doubleClicked, this, [this, k] { lblColor_DblClick(k); });
        lblColor_[static_cast<std::size_t>(k)] = cell;
    }
    // Created after the cells, which puts it above them in the stacking order of its siblings.
    selectionFrame_ = new SelectionFrame(picData_);
}

void frmMain::showSelectionFrame()
{
    const std::optional<std::uint32_t> selected = selectedOffset();
    // The 64-bit difference can go below zero without wrapping. With viewStart_ at 256, offset 260
    // is cell 4, while offset 250 gives -6 and hides the frame. No selection counts as -1.
    const std::int64_t k = selected ? std::int64_t{*selected} - viewStart_ : -1;
    // The grid is enabled from the first successful open on.
    if (!picData_->isEnabled() || k < 0 || k >= CellCount) {
        selectionFrame_->hide();
        return;
    }
    const ClickLabel& cell = *lblColor(static_cast<int>(k));
    // The frame's colour depends on the cell under it, so a page has to be drawn before this runs.
    selectionFrame_->showOver(cell, frameColorFor(cell.backColor()));
}

namespace {

// The one local file a drag carries; nothing for several, a folder or a remote URL.
std::optional<QString> draggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    // A path that does not exist is not a folder either and passes here; opening it then fails in
    // openFile.
    if (!url.isLocalFile() || url.toLocalFile().isEmpty() || QFileInfo(url.toLocalFile()).isDir())
        return std::nullopt;
    return url.toLocalFile();
}

}  // namespace

void frmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends moves and the drop only to a widget that accepted the enter event, so entering gets
    // the same answer as moving.
    dragMoveEvent(event);
}

void frmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggedFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMain::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = draggedFile(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    (void)openFile(*path);
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing centres the window; later ones keep the place the user gave it.
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* s = screen()) {
        // The frame geometry includes the title bar, and the available geometry leaves out the
        // taskbar, so the whole window is centred in the free area.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmMain::runModal(QDialog& dialog)
{
    runModal_(dialog);
}

RomDocument& frmMain::document()
{
    return state_.document;
}

const ColorTable& frmMain::colors() const
{
    return state_.colors;
}

int frmMain::scrollValue() const
{
    return vsFile_->value();
}

void frmMain::setScrollValue(int value)
{
    // A changed value draws its page through vsFile_Change; setting the value it already has draws
    // nothing.
    vsFile_->setValue(value);
}

QString frmMain::saveTarget() const
{
    return state_.document.path();
}

// start may be any offset, not only a multiple of PageSize: Goto passes the exact one. viewStart_
// is set first because showSelectionFrame measures from it, and the frame comes after the cells
// because it takes its colour from one.
void frmMain::renderPage(std::int32_t start)
{
    viewStart_ = start;
    applyPageView(*this, buildPageView(state_.document.bytes(), state_.colors, state_.HideUnlikelyValues, start));
    showSelectionFrame();
    emit pageRendered(start);
}

// With the first page shown, offset 2 * PageSize + 5 lies outside the view: the bar goes to page
// 2, which draws it, and cell 5 is selected. An offset already in view keeps the view where it is,
// even if that starts inside a page.
void frmMain::showAndSelect(std::int32_t offset)
{
    const std::int64_t shown = std::int64_t{offset} - viewStart_;
    if (shown < 0 || shown >= PageSize) {
        const int page = offset / PageSize;
        // Setting a new scroll value draws its page; the same value would draw nothing.
        if (vsFile_->value() != page)
            vsFile_->setValue(page);
        else
            renderPage(page * PageSize);
    } else {
        // Drawn again although the offset is in view, because its bytes may just have changed, as
        // after an undo.
        renderPage(viewStart_);
    }
    setSelectedOffset(static_cast<std::uint32_t>(offset));
    // Comes after the drawing: it reads the cell as drawn, and the index needs the new viewStart_.
    showCellValue(offset - viewStart_);
}

void frmMain::setSelectedOffset(std::uint32_t offset)
{
    // Offset 16 becomes "0x00000010". This writes the selection itself, so the frame is brought up
    // to date at once.
    setCaption(*lblOffset_, QStringLiteral("0x") + padHex(hexText(offset), 8));
    showSelectionFrame();
}

std::optional<std::uint32_t> frmMain::selectedOffset() const
{
    // Empty when the text holds no offset, so callers test it before use. Before a file is open it
    // is the starting text, "0x00000000".
    return parseSelectionCaption(lblOffset_->text());
}

// Shows what the cell displays, not the byte in the document, so the page must be drawn first. k
// is not checked here and must be from 0 to CellCount - 1.
void frmMain::showCellValue(int k)
{
    const ClickLabel& cell = *lblColor(k);
    if (cell.text() != NoColorMarker) {
        setBackColor(*picHex_, cell.backColor());
        setCaption(*lblHex_, QStringLiteral("0x") + cell.text());
    } else {
        setBackColor(*picHex_, Black);
        setCaption(*lblHex_, QStringLiteral("N/A"));
    }
}

FileResult frmMain::openRomFile(const QString& path, MissingFile missing)
{
    FileResult result = state_.document.open(path, missing);
    if (result.status == FileResult::Status::TooLarge)
        prompts_.showMessage(QStringLiteral("The file is too large, the program can\u00B4t read it due to scrollbar limits."),
                             QStringLiteral("File too large"), UserPrompts::Icon::Error);
    // A file that is too large also brings the view back to the start of the document, after its
    // message; a failed read leaves the view as it was.
    if (result.status != FileResult::Status::Failed)
        renderPage(0);
    return result;
}

FileResult frmMain::openFile(const QString& path, MissingFile missing)
{
    FileResult result = openRomFile(path, missing);
    if (result.status == FileResult::Status::Failed)
        return result;
    // A refused file changes neither the page count, nor the controls, nor the save target.
    if (result.ok())
        vsFile_->setMaximum(lastPageNumber(state_.document.bytes()));
    setSelectedOffset(0);
    // Draws page 0 only if the bar stood elsewhere; at 0 it sends no signal, and the page drawn by
    // openRomFile stays.
    vsFile_->setValue(0);
    if (result.ok())
        setFileControlsEnabled(true);
    return result;
}

void frmMain::setFileControlsEnabled(bool enabled)
{
    picData_->setEnabled(enabled);
    cmdSave_->setEnabled(enabled);
    mnuFileSave_->setEnabled(enabled);
    mnuFileApplyIps_->setEnabled(enabled);
    mnuFileExportIps_->setEnabled(enabled);
    mnuEdit_->menuAction()->setEnabled(enabled);
    mnuEditGoto_->setEnabled(enabled);
    mnuEditFind_->setEnabled(enabled);
    mnuEditCopyValue_->setEnabled(enabled);
    mnuEditCopyOffset_->setEnabled(enabled);
    vsFile_->setEnabled(enabled);
    // The frame depends on whether the grid is enabled, so it is set again after the change.
    showSelectionFrame();
}

QString frmMain::aboutText()
{
    return QStringLiteral("Chromawick v" CHROMAWICK_VERSION "\r\n"
                          "Colour data editor for NES ROM images\r\n"
                          "Written by the Chromawick developers");
}

void frmMain::lblColor_Click(int index)
{
    // The offset comes from the cell's tag, the hex text stored when the page was drawn, and is
    // padded to the eight digits that selectedOffset reads back.
    setCaption(*lblOffset_, QStringLiteral("0x") + padHex(lblColor(index)->tag, 8));
    showSelectionFrame();
    showCellValue(index);
}

// A move of the selection from the keyboard, as a click on the cell it lands on
// would; Enter and F2 act as a double-click on the selected cell while it is shown.
bool frmMain::picData_KeyDown(const QKeyEvent& event)
{
    // The keypad's arrows carry KeypadModifier; without it they act as the ordinary ones.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    // Ctrl only with Home and End: the other Ctrl keys are the menus' shortcuts.
    const bool ctrl = modifiers == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
    const std::optional<std::uint32_t> selected = selectedOffset();
    // False hands the key back to Qt's normal handling, as for Shift+Left, which is not a move
    // here.
    if ((modifiers != Qt::NoModifier && !ctrl) || !selected)
        return false;
    std::optional<GridMove> move;
    switch (key) {
    case Qt::Key_Left: move = GridMove::Left; break;
    case Qt::Key_Right: move = GridMove::Right; break;
    case Qt::Key_Up: move = GridMove::Up; break;
    case Qt::Key_Down: move = GridMove::Down; break;
    case Qt::Key_Home: move = ctrl ? GridMove::FileStart : GridMove::RowStart; break;
    case Qt::Key_End: move = ctrl ? GridMove::FileEnd : GridMove::RowEnd; break;
    case Qt::Key_PageUp: move = GridMove::PageBack; break;
    case Qt::Key_PageDown: move = GridMove::PageOn; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2: {
        const std::int64_t k = std::int64_t{*selected} - viewStart_;
        // With the selected byte on another page nothing opens, but the key is still taken.
        if (k >= 0 && k < CellCount)
            lblColor_DblClick(static_cast<int>(k));
        return true;
    }
    default: return false;
    }
    // A move may have no target; the key counts as handled all the same.
    if (const std::optional<std::int32_t> to = moveSelection(*move, *selected, viewStart_, state_.document.size()))
        showAndSelect(*to);
    return true;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picData_ && event->type() == QEvent::KeyPress)
        return picData_KeyDown(*static_cast<QKeyEvent*>(event));
    // The wheel over the page pages as it does over the scroll bar: the bar takes it.
    if ((watched == picData_ || watched == picOffset_) && event->type() == QEvent::Wheel && vsFile_->isEnabled()) {
        QCoreApplication::sendEvent(vsFile_, event);
        // Accepted whatever the bar did with it, so that the wheel is not also offered to the
        // parent widgets.
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::lblColor_DblClick(int index)
{
    const ClickLabel& cell = *lblColor(index);
    // A cell with the marker opens for editing only when the option that locks it is off.
    if (cell.text() == NoColorMarker && state_.DisableXEditing)
        return;
    // Made at the first use and kept for later ones. openFor has to come before runModal, which by
    // default returns only once the dialog is closed.
    if (frmPal_ == nullptr)
        frmPal_ = new frmPal(*this, this);
    frmPal_->openFor(cell);
    runModal(*frmPal_);
}

// An edit is drawn by the command that made it; a step taken back or again is
// shown here, with its byte selected.
void frmMain::document_BytesChanged(std::int32_t first, RomDocument::Cause cause)
{
    if (cause != RomDocument::Cause::Edit)
        showAndSelect(first);
}

// The scroll bar follows the length. A value it loses with its range is not
// drawn here: the change of bytes that comes with it draws the page to show.
void frmMain::document_LengthChanged(std::int32_t /*length*/)
{
    // With the bar on page 9 and a new last page of 4, setMaximum moves the value to 4; blocked
    // signals keep that from drawing a page.
    const QSignalBlocker quiet(vsFile_);
    vsFile_->setMaximum(lastPageNumber(state_.document.bytes()));
}

void frmMain::vsFile_Change(int value)
{
    renderPage(value * PageSize);
}

void frmMain::vsFile_Scroll(int value)
{
    // During a drag the bar's own value is still the old page, so scrollValue and viewStart_
    // differ until the release.
    renderPage(value * PageSize);
}

void frmMain::mnuFileOpen_Click()
{
    // A file that cannot be read ends the command without a word.
    if (const std::optional<QString> path = prompts_.chooseFileToOpen())
        (void)openFile(*path);
}

void frmMain::mnuFileSave_Click()
{
    const FileResult result = state_.document.save();
    // Only a failure is reported; a successful save shows nothing.
    if (!result.ok())
        prompts_.showMessage(QStringLiteral("The file could not be saved: ") + result.error, QStringLiteral("Error"),
                             UserPrompts::Icon::Error);
}

void frmMain::cmdSave_Click()
{
    mnuFileSave_Click();
}

void frmMain::mnuFileApplyIps_Click()
{
    const std::optional<QString> path =
        prompts_.chooseFileToRead(QStringLiteral("Apply IPS Patch"), {IpsFilter, QStringLiteral("All files (*)")});
    if (!path)
        return;
    const auto refuse = [this](const QString& reason) {
        prompts_.showMessage(QStringLiteral("The patch could not be applied: ") + reason, QStringLiteral("Error"),
                             UserPrompts::Icon::Error);
    };
    ByteVector patch;
    // The limit is given to the read itself, so an oversized file comes back as TooLarge. That
    // status is tested before the general failure to get a message of its own.
    const FileResult read = readWholeFile(*path, MaxPatchFileSize, patch);
    if (read.status == FileResult::Status::TooLarge)
        return refuse(QStringLiteral("The file is larger than 64 MiB"));
    if (!read.ok())
        return refuse(read.error);

    const PatchResult result = state_.document.applyPatch(patch);
    if (result.status == PatchResult::Status::Refused)
        return refuse(result.reason);
    // Neither view nor selection moves when the patch has no effect.
    if (result.status == PatchResult::Status::Unchanged) {
        prompts_.showMessage(QStringLiteral("The patch changes nothing in this ROM."),
                             QStringLiteral("Apply IPS Patch"), UserPrompts::Icon::Information);
        return;
    }
    showAndSelect(result.first);
}

void frmMain::mnuFileExportIps_Click()
{
    const std::optional<QString> originalPath = prompts_.chooseFileToRead(QStringLiteral("Original ROM"), RomFileFilters);
    if (!originalPath)
        return;
    const auto error = [this](const QString& text) {
        prompts_.showMessage(text, QStringLiteral("Error"), UserPrompts::Icon::Error);
    };
    const auto tell = [this](const QString& text) {
        prompts_.showMessage(text, QStringLiteral("Export IPS Patch"), UserPrompts::Icon::Information);
    };
    ByteVector original;
    // IPS records hold 24-bit offsets, so nothing from 2^24 = 16,777,216 bytes on can be
    // addressed.
    const FileResult read = readWholeFile(*originalPath, static_cast<std::int64_t>(IpsAddressLimit), original);
    if (read.status == FileResult::Status::TooLarge)
        return error(QStringLiteral("The original ROM is larger than 16 MiB, the most an IPS patch can address."));
    if (!read.ok())
        return error(QStringLiteral("The original ROM could not be read: ") + read.error);

    // The buffer as it is now, unsaved edits included.
    const MadeIpsPatch made = makeIpsPatch(original, state_.document.bytes().span());
    // Compared before a target is asked for, so the user names no file when there is nothing to
    // write.
    if (made.status == MadeIpsPatch::Status::Same)
        return tell(QStringLiteral("The ROM is the same as the original; no patch was written."));

    // The suggestion lies beside the ROM and replaces only the last suffix: "game.v2.nes" gives
    // "game.v2.ips".
    const QFileInfo rom(state_.document.path());
    const std::optional<QString> target = prompts_.chooseFileToWrite(
        QStringLiteral("Export IPS Patch"), {IpsFilter}, rom.dir().filePath(rom.completeBaseName() + QStringLiteral(".ips")));
    if (!target)
        return;
    // All or nothing: a failed write leaves whatever file was there before.
    QSaveFile file(*target);
    const auto size = static_cast<qint64>(made.bytes.size());
    // The order of the tests matters: commit, which puts the new file in place, is reached only
    // after a complete write. A short write counts as a failure, and QSaveFile then discards its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(made.bytes.data()), size) != size || !file.commit())
        return error(QStringLiteral("The patch could not be written: ") + file.errorString());
    tell(QStringLiteral("The patch holds %1 changed bytes in %2 records.").arg(made.changedBytes).arg(made.records));
}

void frmMain::mnuFileQuit_Click()
{
    close();
}

void frmMain::mnuEditGoto_Click()
{
    const QString typed = prompts_.inputBox(QStringLiteral("Enter an offset in hex:"), QStringLiteral("Goto"));
    if (typed.isEmpty())
        return;
    const std::optional<std::uint32_t> offset = parseGotoText(typed);
    // Text that is no offset and an offset past the end get the same message, and the view stays.
    if (!offset || !state_.document.bytes().contains(*offset)) {
        prompts_.showMessage(QStringLiteral("Invalid address!"), QStringLiteral("Error"), UserPrompts::Icon::Error);
        return;
    }
    // The bar goes first, since its change draws the page from the page's start; renderPage then
    // moves the view to the exact offset. For PageSize + 10 the bar shows page 1 and the first
    // cell is PageSize + 10. In the other order the bar would undo the exact start. The selection
    // does not move.
    vsFile_->setValue(static_cast<int>(*offset / PageSize));
    renderPage(static_cast<std::int32_t>(*offset));
}

void frmMain::mnuEditFind_Click()
{
    // One dialog serves all later searches; it is made at the first.
    if (frmFind_ == nullptr)
        frmFind_ = new frmFind(*this, this);
    runModal(*frmFind_);
}

// The byte itself, also where the cell shows "X"; past the end there is none to copy.
void frmMain::mnuEditCopyValue_Click()
{
    const std::optional<std::uint32_t> selected = selectedOffset();
    if (!selected || !state_.document.bytes().contains(*selected))
        return;
    // The cast follows the contains test, so the offset is known to lie inside the buffer. The
    // value is padded to two digits: 5 is copied as "05".
    const std::uint8_t value = state_.document.bytes()[static_cast<std::int32_t>(*selected)];
    QGuiApplication::clipboard()->setText(padHex(hexText(std::uint32_t{value}), 2));
}

// The selection record itself: "0x" and eight hex digits.
void frmMain::mnuEditCopyOffset_Click()
{
    QGuiApplication::clipboard()->setText(lblOffset_->text());
}

void frmMain::mnuDisableEditingXBytes_Click()
{
    // Needs no redraw: the flag is read at the next double-click on a cell.
    state_.DisableXEditing = mnuDisableEditingXBytes_->isChecked();
}

void frmMain::mnuHideUnlikelyValues_Click()
{
    state_.HideUnlikelyValues = mnuHideUnlikelyValues_->isChecked();
    // The flag takes effect only when a page is built, so the cells must be drawn again.
    renderScrollPage(*this);
}

void frmMain::mnuAbout_Click()
{
    prompts_.showMessage(aboutText(), QStringLiteral("About..."), UserPrompts::Icon::Information);
}

void frmMain::setCellForeColor(int index, std::uint32_t color)
{
    // Here and in the setters below, index counts the cells row by row from 0, as createCells laid
    // them out.
    lblColor(index)->setForeColor(color);
}

void frmMain::setCellBackColor(int index, std::uint32_t color)
{
    lblColor(index)->setBackColor(color);
}

void frmMain::setCellCaption(int index, const QString& caption)
{
    // The caption is also read back: showCellValue and lblColor_DblClick compare it with
    // NoColorMarker to tell whether the cell has a colour.
    lblColor(index)->setText(caption);
}

void frmMain::setCellTag(int index, const QString& tag)
{
    // A click turns this text into the selection, so it must be the cell's offset in hex, without
    // "0x".
    lblColor(index)->tag = tag;
}

void frmMain::clearOffsets()
{
    picOffset_->cls();
}

void frmMain::printOffset(int y, const QString& text)
{
    picOffset_->print(y, text);
}
