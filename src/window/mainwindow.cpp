#include "mainwindow.h"

#include "appicon.h"
#include "colorcell.h"
#include "documentsession.h"
#include "editcommands.h"
#include "filecommands.h"
#include "gamecapture.h"
#include "gamewindow.h"
#include "fonts.h"
#include "hextext.h"
#include "nesengine.h"
#include "pagegrid.h"
#include "prompts.h"
#include "rominfowindow.h"
#include "tilepreviewwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUndoStack>

#include <algorithm>

namespace {

constexpr int ClientWidth = 609;
constexpr int ClientHeight = 355;

QLabel* statusLabel(QWidget* parent, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setFont(courierFont(9));
    label->setFixedHeight(16);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void setSizedCaption(QLabel& label, const QString& caption)
{
    label.setText(caption);
    label.adjustSize();  // the status labels size themselves to their text
}

}  // namespace

MainWindow::MainWindow(DocumentSession& session, UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      document_(session.document()),
      selection_(session.selection()),
      palette_(session.palette()),
      prompts_(prompts)
{
    setWindowTitle(QStringLiteral("Chromawick"));
    setWindowIcon(appIcon());
    setAcceptDrops(true);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    grid_ = new PageGrid(session_, [this] { return options(); }, client);
    fileCommands_ = new FileCommands(session_, *grid_, prompts, this);
    editCommands_ = new EditCommands(session_, *grid_, prompts, [this] { return options(); }, this);

    gameCapture_ = new GameCapture(this);

    createControls();
    createActions();
    createMenus();
    // The client area below the menu bar is fixed; the window fits around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(&selection_, &Selection::changed, this, &MainWindow::showSelectedOffset);
    // The value shown is the byte as it is now, whatever changed it or the rule that draws it.
    connect(&selection_, &Selection::changed, this, &MainWindow::showSelectedValue);
    connect(&document_, &RomDocument::bytesChanged, this, &MainWindow::showSelectedValue);
    connect(&document_, &RomDocument::lengthChanged, this, &MainWindow::showSelectedValue);
    connect(hideUnlikelyValuesAction_, &QAction::toggled, this, &MainWindow::showSelectedValue);
    connect(&palette_, &Palette::changed, this, &MainWindow::showSelectedValue);
    connect(grid_, &PageGrid::cellActivated, editCommands_, &EditCommands::pickColor);
    connect(&session_, &DocumentSession::opened, this, &MainWindow::enableDocumentControls);
    // An open replaces the bytes without a change signal; a refused one keeps them.
    connect(&session_, &DocumentSession::opened, this, &MainWindow::showSelectedValue);
    connect(&session_, &DocumentSession::opened, gameCapture_, &GameCapture::clear);
}

// The session outlives the window: nothing it says may reach the window once
// its controls are being torn down (the children go after this, one by one).
MainWindow::~MainWindow()
{
    // The Game window uses the engine to its end; the engine was made first and would go first.
    delete gameWindow_;
    gameWindow_ = nullptr;
    disconnect(&session_, nullptr, this, nullptr);
    disconnect(&document_, nullptr, this, nullptr);
    disconnect(&selection_, nullptr, this, nullptr);
    disconnect(&palette_, nullptr, this, nullptr);
    disconnect(&document_.history(), nullptr, undoAction_, nullptr);
    disconnect(&document_.history(), nullptr, redoAction_, nullptr);
    delete tilePreview_;
    delete romInfoWindow_;
    delete editCommands_;
    delete grid_;
}

void MainWindow::createControls()
{
    QWidget* client = centralWidget();
    grid_->move(8, 8);
    grid_->setEnabled(false);  // no clicks on the cells before a file is open

    statusLabel(client, QStringLiteral("Offset:"), 8, 336);
    offsetLabel_ = statusLabel(client, QStringLiteral("0x00000000"), 64, 336);
    statusLabel(client, QStringLiteral("Color:"), 152, 336);
    valueSwatch_ = new QFrame(client);
    valueSwatch_->setGeometry(200, 336, 16, 16);
    valueSwatch_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    valueLabel_ = statusLabel(client, QStringLiteral("0x00"), 224, 336);

    saveButton_ = new QPushButton(QStringLiteral("&Save"), client);
    saveButton_->setGeometry(272, 336, 41, 17);
    saveButton_->setEnabled(false);
    connect(saveButton_, &QPushButton::clicked, fileCommands_, &FileCommands::save);

    statusLabel(client, QStringLiteral("Double-click a color to edit"), 408, 336);
}

void MainWindow::createActions()
{
    const auto action = [this](const QString& text, const QList<QKeySequence>& keys, auto* receiver, auto slot) {
        auto* a = new QAction(text, this);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, receiver, slot);
        return a;
    };
    FileCommands* file = fileCommands_;
    EditCommands* edit = editCommands_;
    openAction_ = action(QStringLiteral("&Open..."), {QKeySequence(Qt::CTRL | Qt::Key_O)}, file, &FileCommands::open);
    saveAction_ = action(QStringLiteral("&Save..."), {QKeySequence(Qt::CTRL | Qt::Key_S)}, file, &FileCommands::save);
    saveAsAction_ = action(QStringLiteral("Sa&ve As..."), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, file,
                           &FileCommands::saveAs);
    applyPatchAction_ = action(QStringLiteral("&Apply Patch..."), {}, file, &FileCommands::applyPatch);
    exportPatchAction_ = action(QStringLiteral("&Export IPS Patch..."), {}, file, &FileCommands::exportPatch);
    runInEmulatorAction_ = action(QStringLiteral("&Run in Emulator"), {QKeySequence(Qt::CTRL | Qt::Key_R)}, file,
                                  &FileCommands::runInEmulator);
    compareAction_ =
        action(QStringLiteral("&Compare With Original..."), {}, file, &FileCommands::compareWithOriginal);
    // No key for Quit: it must not be one stray key away.
    quitAction_ = action(QStringLiteral("&Quit"), {}, this, &QWidget::close);

    // Enabled by the history itself, only while there is a step to take back or again.
    QUndoStack& history = document_.history();
    undoAction_ = history.createUndoAction(this, QStringLiteral("&Undo"));
    undoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redoAction_ = history.createRedoAction(this, QStringLiteral("&Redo"));
    redoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The menu shows the first key; the second acts too.
    gotoAction_ = action(QStringLiteral("&Goto"), {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_G)},
                         edit, &EditCommands::gotoOffset);
    findAction_ = action(QStringLiteral("&Find"), {QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F)}, edit,
                         &EditCommands::find);
    findNextAction_ = action(QStringLiteral("Find &Next"), {QKeySequence(Qt::Key_F4)}, edit, &EditCommands::findNext);
    findPreviousAction_ = action(QStringLiteral("Find &Previous"), {QKeySequence(Qt::SHIFT | Qt::Key_F4)}, edit,
                                 &EditCommands::findPrevious);
    findAllAction_ = action(QStringLiteral("Find &All..."), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}, edit,
                            &EditCommands::findAll);
    nextChangeAction_ =
        action(QStringLiteral("Next C&hange"), {QKeySequence(Qt::Key_F9)}, edit, &EditCommands::nextChange);
    previousChangeAction_ = action(QStringLiteral("Pre&vious Change"), {QKeySequence(Qt::SHIFT | Qt::Key_F9)}, edit,
                                   &EditCommands::previousChange);
    copyValueAction_ =
        action(QStringLiteral("&Copy Value"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, edit, &EditCommands::copyValue);
    copyOffsetAction_ = action(QStringLiteral("Copy &Offset"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, edit,
                               &EditCommands::copyOffset);
    tilePreviewAction_ =
        action(QStringLiteral("&Tile Preview"), {QKeySequence(Qt::Key_F6)}, this, &MainWindow::showTilePreview);
    romInformationAction_ = action(QStringLiteral("ROM &Information"), {QKeySequence(Qt::CTRL | Qt::Key_I)}, this,
                                   &MainWindow::showRomInformation);

    disableXEditingAction_ = new QAction(QStringLiteral("&Disable editing \"X\" bytes"), this);
    disableXEditingAction_->setShortcut(Qt::Key_F7);
    disableXEditingAction_->setCheckable(true);
    disableXEditingAction_->setChecked(true);
    hideUnlikelyValuesAction_ = new QAction(QStringLiteral("&Hide unlikely values"), this);
    hideUnlikelyValuesAction_->setShortcut(Qt::Key_F8);
    hideUnlikelyValuesAction_->setCheckable(true);
    hideUnlikelyValuesAction_->setChecked(true);
    connect(hideUnlikelyValuesAction_, &QAction::triggered, grid_, &PageGrid::showScrollPage);
    markChangedBytesAction_ = new QAction(QStringLiteral("&Mark changed bytes"), this);
    markChangedBytesAction_->setCheckable(true);
    markChangedBytesAction_->setChecked(true);
    connect(markChangedBytesAction_, &QAction::triggered, grid_, &PageGrid::showScrollPage);

    aboutAction_ = action(QStringLiteral("&About"), {}, this, &MainWindow::showAbout);

    // File > Export BPS Patch, beside the IPS export.
    exportBpsPatchAction_ = action(QStringLiteral("Export &BPS Patch..."), {}, file, &FileCommands::exportBpsPatch);

    // A disabled menu does not disable its actions' shortcuts: each action waits itself.
    documentActions_ = {
        saveAction_,
        saveAsAction_,
        applyPatchAction_,
        exportPatchAction_,
        exportBpsPatchAction_,
        compareAction_,
        runInEmulatorAction_,
        gotoAction_,
        findAction_,
        findNextAction_,
        findPreviousAction_,
        findAllAction_,
        nextChangeAction_,
        previousChangeAction_,
        copyValueAction_,
        copyOffsetAction_,
        romInformationAction_,
        tilePreviewAction_,
    };
    // View > Game, enabled by a document like the rest.
    gameAction_ = action(QStringLiteral("&Game"), {QKeySequence(Qt::Key_F12)}, this, &MainWindow::showGame);
    documentActions_.push_back(gameAction_);

    for (QAction* a : documentActions_)
        a->setEnabled(false);

    // Edit > Copy Game Genie Codes: no key, enabled with the document's other actions.
    copyGameGenieCodesAction_ =
        action(QStringLiteral("Copy Game Genie Co&des"), {}, edit, &EditCommands::copyGameGenieCodes);
    copyGameGenieCodesAction_->setObjectName(QStringLiteral("copyGameGenieCodes"));
    copyGameGenieCodesAction_->setEnabled(false);
    documentActions_.push_back(copyGameGenieCodesAction_);
}

void MainWindow::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addActions({openAction_, saveAction_, saveAsAction_});
    fileMenu->addSeparator();
    fileMenu->addActions({applyPatchAction_, exportPatchAction_});
    fileMenu->addAction(exportBpsPatchAction_);
    fileMenu->addAction(compareAction_);
    fileMenu->addSeparator();
    fileMenu->addAction(runInEmulatorAction_);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction_);

    editMenu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu_->addActions({undoAction_, redoAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({gotoAction_, findAction_, findNextAction_, findPreviousAction_, findAllAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({nextChangeAction_, previousChangeAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({copyValueAction_, copyOffsetAction_});
    editMenu_->addAction(copyGameGenieCodesAction_);
    editMenu_->menuAction()->setEnabled(false);

    viewMenu_ = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu_->addAction(tilePreviewAction_);
    viewMenu_->addAction(romInformationAction_);
    viewMenu_->addAction(gameAction_);
    viewMenu_->menuAction()->setEnabled(false);

    QMenu* optionsMenu = menuBar()->addMenu(QStringLiteral("O&ptions"));
    optionsMenu->addActions({disableXEditingAction_, hideUnlikelyValuesAction_, markChangedBytesAction_});

    menuBar()->addAction(aboutAction_);
}

void MainWindow::enableDocumentControls()
{
    for (QAction* a : documentActions_)
        a->setEnabled(true);
    editMenu_->menuAction()->setEnabled(true);
    viewMenu_->menuAction()->setEnabled(true);
    grid_->setEnabled(true);
    saveButton_->setEnabled(true);
}

GridOptions MainWindow::options() const
{
    return {hideUnlikelyValuesAction_->isChecked(), disableXEditingAction_->isChecked(),
            markChangedBytesAction_->isChecked()};
}

QString MainWindow::saveTarget() const
{
    return document_.path();
}

void MainWindow::showSelectedOffset()
{
    setSizedCaption(*offsetLabel_, offsetCaption(selection_.offset()));
}

// From the bytes, not from the page shown: the selected byte may lie off it.
void MainWindow::showSelectedValue()
{
    // Until a file is open the row keeps its first look.
    if (document_.path().isEmpty())
        return;
    const RomBuffer& bytes = document_.bytes();
    const std::int32_t selected = selection_.offset();
    if (showsColor(bytes, selected, options().hideUnlikelyValues, document_.header().headerLength())) {
        const std::uint8_t value = bytes[selected];
        setBackColor(*valueSwatch_, palette_[value]);
        setSizedCaption(*valueLabel_, QStringLiteral("0x") + byteCaption(value));
    } else {
        setBackColor(*valueSwatch_, Black);
        setSizedCaption(*valueLabel_, QStringLiteral("N/A"));
    }
}

QString MainWindow::aboutText()
{
    return QStringLiteral("Chromawick v" CHROMAWICK_VERSION "\r\n"
                          "Colour data editor for NES ROM images\r\n"
                          "Written by the Chromawick developers");
}

void MainWindow::showAbout()
{
    prompts_.showMessage(aboutText(), QStringLiteral("About..."), UserPrompts::Icon::Information);
}

// Made on first use and kept, so it keeps its source and palette while closed.
void MainWindow::showTilePreview()
{
    bool first = false;
    if (tilePreview_ == nullptr) {
        tilePreview_ = new TilePreviewWindow(document_, selection_, palette_, *grid_, this);
        connect(&session_, &DocumentSession::opened, tilePreview_, &TilePreviewWindow::documentOpened);
        // Beside the main window, where it hides nothing of the grid.
        tilePreview_->move(frameGeometry().topRight() + QPoint(8, 0));
        first = true;
    }
    // A window that comes up is on top already; one that is open comes forward.
    if (tilePreview_->isVisible())
        tilePreview_->raise();
    else
        tilePreview_->show();
    // Shown, its frame is known: it goes back onto the screen where it ran past an edge.
    if (const QScreen* s = screen(); first && s != nullptr) {
        const QRect room = s->availableGeometry();
        QRect place = tilePreview_->frameGeometry();
        if (place.right() > room.right())
            place.moveRight(room.right());
        if (place.bottom() > room.bottom())
            place.moveBottom(room.bottom());
        place.moveTopLeft({std::max(place.left(), room.left()), std::max(place.top(), room.top())});
        tilePreview_->move(place.topLeft());
    }
    tilePreview_->activateWindow();
}

void MainWindow::showRomInformation()
{
    if (romInfoWindow_ == nullptr)
        romInfoWindow_ = new RomInfoWindow(session_, this);
    romInfoWindow_->show();
    romInfoWindow_->raise();
    romInfoWindow_->activateWindow();
}

// Made on first use and kept with its engine, so F12 shows it where it was.
void MainWindow::showGame()
{
    if (gameWindow_ == nullptr) {
        nesEngine_ = new NesEngine(this);
        gameWindow_ = new GameWindow(document_, *nesEngine_, *gameCapture_, palette_, prompts_, this);
        connect(&session_, &DocumentSession::opened, gameWindow_, &GameWindow::documentOpened);
        // Beside the main window, as the other tool windows open.
        gameWindow_->move(frameGeometry().topRight() + QPoint(8, 0));
    }
    if (gameWindow_->isVisible())
        gameWindow_->raise();
    else
        gameWindow_->show();
    gameWindow_->activateWindow();
}

namespace {

// The one local file a drag carries; nothing for several, a folder or a remote URL.
std::optional<QString> draggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || url.toLocalFile().isEmpty() || QFileInfo(url.toLocalFile()).isDir())
        return std::nullopt;
    return url.toLocalFile();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggedFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = draggedFile(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    fileCommands_->openDropped(*path);
}

// File > Quit and the close box: unsaved edits are dealt with first; the
// tool windows go with the main window.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!fileCommands_->confirmQuit()) {
        event->ignore();
        return;
    }
    // The game stops before anything else goes.
    if (gameWindow_ != nullptr)
        gameWindow_->stopGame();
    for (QWidget* child : findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible())
            child->close();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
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
