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

constexpr int ClientWidth = 609;
constexpr int ClientHeight = 355;

// A patch for the largest ROM takes a few MiB; a file many times larger is no
// patch for it, and is not read into memory.
constexpr std::int64_t MaxPatchFileSize = 64LL * 1024 * 1024;

const QString IpsFilter = QStringLiteral("IPS patches (*.ips)");

QLabel* StatusLabel(QWidget* parent, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setFont(CourierFont(9));
    label->setFixedHeight(16);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void SetCaption(QLabel& label, const QString& caption)
{
    label.setText(caption);
    label.adjustSize();  // the status labels size themselves to their text
}

}  // namespace

frmMain::frmMain(GlobalState& state, UserPrompts& prompts, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), state_(state), prompts_(prompts), runModal_([](QDialog& d) { d.exec(); })
{
    // The palette comes first, so that its message shows before the window.
    LoadPaletteFile(PaletteFilePath(programDir), state_.colors, state_.paletteBytes, prompts_);

    setWindowTitle(QStringLiteral("Chromawick"));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    CreateControls();
    CreateMenus();
    CreateCells();
    // The client area below the menu bar is fixed; the window fits around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    mnuHideUnlikelyValues_->setEnabled(true);
    state_.HideUnlikelyValues = true;
    mnuDisableEditingXBytes_->setEnabled(true);
    state_.DisableXEditing = true;

    connect(&state_.document, &RomDocument::BytesChanged, this, &frmMain::document_BytesChanged);
    connect(&state_.document, &RomDocument::LengthChanged, this, &frmMain::document_LengthChanged);
}

// The document outlives the window: nothing it says may reach the window once
// its controls are being torn down.
frmMain::~frmMain()
{
    disconnect(&state_.document, nullptr, this, nullptr);
    disconnect(&state_.document.History(), nullptr, mnuEditUndo_, nullptr);
    disconnect(&state_.document.History(), nullptr, mnuEditRedo_, nullptr);
}

void frmMain::CreateControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    picOffset_ = new PrintBox(client);
    picOffset_->setGeometry(8, 8, 65, 320);
    picOffset_->setFont(CourierFont(9));
    SetBackColor(*picOffset_, Black);
    QPalette offsetPalette = picOffset_->palette();
    offsetPalette.setColor(QPalette::WindowText, ToQColor(White));
    picOffset_->setPalette(offsetPalette);
    picOffset_->installEventFilter(this);

    picData_ = new QWidget(client);
    picData_->setGeometry(72, 8, PageColumns * CellSize, PageRows * CellSize);
    SetBackColor(*picData_, Black);
    picData_->setEnabled(false);  // no clicks on the cells before a file is open
    picData_->setFocusPolicy(Qt::StrongFocus);  // a click on a cell or Tab gives the grid the keys
    picData_->installEventFilter(this);

    vsFile_ = new QScrollBar(Qt::Vertical, client);
    vsFile_->setGeometry(584, 8, 17, 321);
    vsFile_->setRange(0, 0);
    vsFile_->setSingleStep(1);
    vsFile_->setPageStep(1);
    // Dragging draws through sliderMoved; the value itself changes on release.
    vsFile_->setTracking(false);
    vsFile_->setFocusPolicy(Qt::StrongFocus);  // so the arrow keys page too
    vsFile_->setEnabled(false);
    connect(vsFile_, &QScrollBar::valueChanged, this, &frmMain::vsFile_Change);
    connect(vsFile_, &QScrollBar::sliderMoved, this, &frmMain::vsFile_Scroll);

    Label1_[0] = StatusLabel(client, QStringLiteral("Offset:"), 8, 336);
    lblOffset_ = StatusLabel(client, QStringLiteral("0x00000000"), 64, 336);
    Label1_[1] = StatusLabel(client, QStringLiteral("Color:"), 152, 336);
    picHex_ = new QFrame(client);
    picHex_->setGeometry(200, 336, 16, 16);
    picHex_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblHex_ = StatusLabel(client, QStringLiteral("0x00"), 224, 336);

    cmdSave_ = new QPushButton(QStringLiteral("&Save"), client);
    cmdSave_->setGeometry(272, 336, 41, 17);
    cmdSave_->setEnabled(false);
    connect(cmdSave_, &QPushButton::clicked, this, &frmMain::cmdSave_Click);

    Label1_[2] = StatusLabel(client, QStringLiteral("Double-click a color to edit"), 408, 336);
}

void frmMain::CreateMenus()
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
    QUndoStack& history = state_.document.History();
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

void frmMain::CreateCells()
{
    for (int k = 0; k < CellCount; ++k) {
        auto* cell = new ClickLabel(picData_);
        cell->setGeometry(CellSize * (k % PageColumns), CellSize * (k / PageColumns), CellSize, CellSize);
        cell->setFont(CourierFont(8.25));
        cell->setAlignment(Qt::AlignCenter);
        cell->SetBackColor(Black);
        cell->SetForeColor(White);
        connect(cell, &ClickLabel::clicked, this, [this, k] { lblColor_Click(k); });
        connect(cell, &ClickLabel::doubleClicked, this, [this, k] { lblColor_DblClick(k); });
        lblColor_[static_cast<std::size_t>(k)] = cell;
    }
    selectionFrame_ = new SelectionFrame(picData_);
}

void frmMain::ShowSelectionFrame()
{
    const std::optional<std::uint32_t> selected = SelectedOffset();
    const std::int64_t k = selected ? std::int64_t{*selected} - viewStart_ : -1;
    // The grid is enabled from the first successful open on.
    if (!picData_->isEnabled() || k < 0 || k >= CellCount) {
        selectionFrame_->hide();
        return;
    }
    const ClickLabel& cell = *lblColor(static_cast<int>(k));
    selectionFrame_->ShowOver(cell, FrameColorFor(cell.BackColor()));
}

namespace {

// The one local file a drag carries; nothing for several, a folder or a remote URL.
std::optional<QString> DraggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || url.toLocalFile().isEmpty() || QFileInfo(url.toLocalFile()).isDir())
        return std::nullopt;
    return url.toLocalFile();
}

}  // namespace

void frmMain::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void frmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (DraggedFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMain::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = DraggedFile(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    (void)OpenFile(*path);
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmMain::RunModal(QDialog& dialog)
{
    runModal_(dialog);
}

RomDocument& frmMain::Document()
{
    return state_.document;
}

const ColorTable& frmMain::Colors() const
{
    return state_.colors;
}

int frmMain::ScrollValue() const
{
    return vsFile_->value();
}

void frmMain::SetScrollValue(int value)
{
    vsFile_->setValue(value);
}

QString frmMain::SaveTarget() const
{
    return state_.document.Path();
}

void frmMain::RenderPage(std::int32_t start)
{
    viewStart_ = start;
    ApplyPageView(*this, BuildPageView(state_.document.Bytes(), state_.colors, state_.HideUnlikelyValues, start));
    ShowSelectionFrame();
    emit PageRendered(start);
}

void frmMain::ShowAndSelect(std::int32_t offset)
{
    const std::int64_t shown = std::int64_t{offset} - viewStart_;
    if (shown < 0 || shown >= PageSize) {
        const int page = offset / PageSize;
        // Setting a new scroll value draws its page; the same value would draw nothing.
        if (vsFile_->value() != page)
            vsFile_->setValue(page);
        else
            RenderPage(page * PageSize);
    } else {
        RenderPage(viewStart_);
    }
    SetSelectedOffset(static_cast<std::uint32_t>(offset));
    ShowCellValue(offset - viewStart_);
}

void frmMain::SetSelectedOffset(std::uint32_t offset)
{
    SetCaption(*lblOffset_, QStringLiteral("0x") + PadHex(Hex(offset), 8));
    ShowSelectionFrame();
}

std::optional<std::uint32_t> frmMain::SelectedOffset() const
{
    return ParseSelectionCaption(lblOffset_->text());
}

void frmMain::ShowCellValue(int k)
{
    const ClickLabel& cell = *lblColor(k);
    if (cell.text() != NoColorMarker) {
        SetBackColor(*picHex_, cell.BackColor());
        SetCaption(*lblHex_, QStringLiteral("0x") + cell.text());
    } else {
        SetBackColor(*picHex_, Black);
        SetCaption(*lblHex_, QStringLiteral("N/A"));
    }
}

FileResult frmMain::OpenRomFile(const QString& path, MissingFile missing)
{
    FileResult result = state_.document.Open(path, missing);
    if (result.status == FileResult::Status::TooLarge)
        prompts_.ShowMessage(QStringLiteral("The file is too large, the program can\u00B4t read it due to scrollbar limits."),
                             QStringLiteral("File too large"), UserPrompts::Icon::Error);
    if (result.status != FileResult::Status::Failed)
        RenderPage(0);
    return result;
}

FileResult frmMain::OpenFile(const QString& path, MissingFile missing)
{
    FileResult result = OpenRomFile(path, missing);
    if (result.status == FileResult::Status::Failed)
        return result;
    // A refused file changes neither the page count, nor the controls, nor the save target.
    if (result.ok())
        vsFile_->setMaximum(LastPageNumber(state_.document.Bytes()));
    SetSelectedOffset(0);
    vsFile_->setValue(0);
    if (result.ok())
        SetFileControlsEnabled(true);
    return result;
}

void frmMain::SetFileControlsEnabled(bool enabled)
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
    ShowSelectionFrame();
}

QString frmMain::AboutText()
{
    return QStringLiteral("Chromawick v" CHROMAWICK_VERSION "\r\n"
                          "Colour data editor for NES ROM images\r\n"
                          "Written by the Chromawick developers");
}

void frmMain::lblColor_Click(int index)
{
    SetCaption(*lblOffset_, QStringLiteral("0x") + PadHex(lblColor(index)->tag, 8));
    ShowSelectionFrame();
    ShowCellValue(index);
}

// A move of the selection from the keyboard, as a click on the cell it lands on
// would; Enter and F2 act as a double-click on the selected cell while it is shown.
bool frmMain::picData_KeyDown(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    // Ctrl only with Home and End: the other Ctrl keys are the menus' shortcuts.
    const bool ctrl = modifiers == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
    const std::optional<std::uint32_t> selected = SelectedOffset();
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
        if (k >= 0 && k < CellCount)
            lblColor_DblClick(static_cast<int>(k));
        return true;
    }
    default: return false;
    }
    if (const std::optional<std::int32_t> to = MoveSelection(*move, *selected, viewStart_, state_.document.size()))
        ShowAndSelect(*to);
    return true;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picData_ && event->type() == QEvent::KeyPress)
        return picData_KeyDown(*static_cast<QKeyEvent*>(event));
    // The wheel over the page pages as it does over the scroll bar: the bar takes it.
    if ((watched == picData_ || watched == picOffset_) && event->type() == QEvent::Wheel && vsFile_->isEnabled()) {
        QCoreApplication::sendEvent(vsFile_, event);
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::lblColor_DblClick(int index)
{
    const ClickLabel& cell = *lblColor(index);
    if (cell.text() == NoColorMarker && state_.DisableXEditing)
        return;
    if (frmPal_ == nullptr)
        frmPal_ = new frmPal(*this, this);
    frmPal_->OpenFor(cell);
    RunModal(*frmPal_);
}

// An edit is drawn by the command that made it; a step taken back or again is
// shown here, with its byte selected.
void frmMain::document_BytesChanged(std::int32_t first, RomDocument::Cause cause)
{
    if (cause != RomDocument::Cause::Edit)
        ShowAndSelect(first);
}

// The scroll bar follows the length. A value it loses with its range is not
// drawn here: the change of bytes that comes with it draws the page to show.
void frmMain::document_LengthChanged(std::int32_t /*length*/)
{
    const QSignalBlocker quiet(vsFile_);
    vsFile_->setMaximum(LastPageNumber(state_.document.Bytes()));
}

void frmMain::vsFile_Change(int value)
{
    RenderPage(value * PageSize);
}

void frmMain::vsFile_Scroll(int value)
{
    RenderPage(value * PageSize);
}

void frmMain::mnuFileOpen_Click()
{
    // A file that cannot be read ends the command without a word.
    if (const std::optional<QString> path = prompts_.ChooseFileToOpen())
        (void)OpenFile(*path);
}

void frmMain::mnuFileSave_Click()
{
    const FileResult result = state_.document.Save();
    if (!result.ok())
        prompts_.ShowMessage(QStringLiteral("The file could not be saved: ") + result.error, QStringLiteral("Error"),
                             UserPrompts::Icon::Error);
}

void frmMain::cmdSave_Click()
{
    mnuFileSave_Click();
}

void frmMain::mnuFileApplyIps_Click()
{
    const std::optional<QString> path =
        prompts_.ChooseFileToRead(QStringLiteral("Apply IPS Patch"), {IpsFilter, QStringLiteral("All files (*)")});
    if (!path)
        return;
    const auto refuse = [this](const QString& reason) {
        prompts_.ShowMessage(QStringLiteral("The patch could not be applied: ") + reason, QStringLiteral("Error"),
                             UserPrompts::Icon::Error);
    };
    ByteVector patch;
    const FileResult read = ReadWholeFile(*path, MaxPatchFileSize, patch);
    if (read.status == FileResult::Status::TooLarge)
        return refuse(QStringLiteral("The file is larger than 64 MiB"));
    if (!read.ok())
        return refuse(read.error);

    const PatchResult result = state_.document.ApplyPatch(patch);
    if (result.status == PatchResult::Status::Refused)
        return refuse(result.reason);
    if (result.status == PatchResult::Status::Unchanged) {
        prompts_.ShowMessage(QStringLiteral("The patch changes nothing in this ROM."),
                             QStringLiteral("Apply IPS Patch"), UserPrompts::Icon::Information);
        return;
    }
    ShowAndSelect(result.first);
}

void frmMain::mnuFileExportIps_Click()
{
    const std::optional<QString> originalPath = prompts_.ChooseFileToRead(QStringLiteral("Original ROM"), RomFileFilters);
    if (!originalPath)
        return;
    const auto error = [this](const QString& text) {
        prompts_.ShowMessage(text, QStringLiteral("Error"), UserPrompts::Icon::Error);
    };
    const auto tell = [this](const QString& text) {
        prompts_.ShowMessage(text, QStringLiteral("Export IPS Patch"), UserPrompts::Icon::Information);
    };
    ByteVector original;
    const FileResult read = ReadWholeFile(*originalPath, static_cast<std::int64_t>(IpsAddressLimit), original);
    if (read.status == FileResult::Status::TooLarge)
        return error(QStringLiteral("The original ROM is larger than 16 MiB, the most an IPS patch can address."));
    if (!read.ok())
        return error(QStringLiteral("The original ROM could not be read: ") + read.error);

    // The buffer as it is now, unsaved edits included.
    const MadeIpsPatch made = MakeIpsPatch(original, state_.document.Bytes().span());
    if (made.status == MadeIpsPatch::Status::Same)
        return tell(QStringLiteral("The ROM is the same as the original; no patch was written."));

    const QFileInfo rom(state_.document.Path());
    const std::optional<QString> target = prompts_.ChooseFileToWrite(
        QStringLiteral("Export IPS Patch"), {IpsFilter}, rom.dir().filePath(rom.completeBaseName() + QStringLiteral(".ips")));
    if (!target)
        return;
    // All or nothing: a failed write leaves whatever file was there before.
    QSaveFile file(*target);
    const auto size = static_cast<qint64>(made.bytes.size());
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
    const QString typed = prompts_.InputBox(QStringLiteral("Enter an offset in hex:"), QStringLiteral("Goto"));
    if (typed.isEmpty())
        return;
    const std::optional<std::uint32_t> offset = ParseGotoText(typed);
    if (!offset || !state_.document.Bytes().contains(*offset)) {
        prompts_.ShowMessage(QStringLiteral("Invalid address!"), QStringLiteral("Error"), UserPrompts::Icon::Error);
        return;
    }
    vsFile_->setValue(static_cast<int>(*offset / PageSize));
    RenderPage(static_cast<std::int32_t>(*offset));
}

void frmMain::mnuEditFind_Click()
{
    if (frmFind_ == nullptr)
        frmFind_ = new frmFind(*this, this);
    RunModal(*frmFind_);
}

// The byte itself, also where the cell shows "X"; past the end there is none to copy.
void frmMain::mnuEditCopyValue_Click()
{
    const std::optional<std::uint32_t> selected = SelectedOffset();
    if (!selected || !state_.document.Bytes().contains(*selected))
        return;
    const std::uint8_t value = state_.document.Bytes()[static_cast<std::int32_t>(*selected)];
    QGuiApplication::clipboard()->setText(PadHex(Hex(std::uint32_t{value}), 2));
}

// The selection record itself: "0x" and eight hex digits.
void frmMain::mnuEditCopyOffset_Click()
{
    QGuiApplication::clipboard()->setText(lblOffset_->text());
}

void frmMain::mnuDisableEditingXBytes_Click()
{
    state_.DisableXEditing = mnuDisableEditingXBytes_->isChecked();
}

void frmMain::mnuHideUnlikelyValues_Click()
{
    state_.HideUnlikelyValues = mnuHideUnlikelyValues_->isChecked();
    RenderScrollPage(*this);
}

void frmMain::mnuAbout_Click()
{
    prompts_.ShowMessage(AboutText(), QStringLiteral("About..."), UserPrompts::Icon::Information);
}

void frmMain::SetCellForeColor(int index, std::uint32_t color)
{
    lblColor(index)->SetForeColor(color);
}

void frmMain::SetCellBackColor(int index, std::uint32_t color)
{
    lblColor(index)->SetBackColor(color);
}

void frmMain::SetCellCaption(int index, const QString& caption)
{
    lblColor(index)->setText(caption);
}

void frmMain::SetCellTag(int index, const QString& tag)
{
    lblColor(index)->tag = tag;
}

void frmMain::ClearOffsets()
{
    picOffset_->Cls();
}

void frmMain::PrintOffset(int y, const QString& text)
{
    picOffset_->Print(y, text);
}
