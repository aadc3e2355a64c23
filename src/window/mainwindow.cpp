#include "mainwindow.h"

#include "appicon.h"
#include "colorcell.h"
#include "colortablecommands.h"
#include "documentsession.h"
#include "editcommands.h"
#include "filecommands.h"
#include "findallwindow.h"
#include "fonts.h"
#include "gamecapture.h"
#include "gamewindow.h"
#include "hextext.h"
#include "nesengine.h"
#include "pagegrid.h"
#include "prompts.h"
#include "toolwindowtable.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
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
      startColors_(session.palette().colors()),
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
    createCommands();
    createToolWindowCommands();
    // The client area below the menu bar is fixed; the window fits around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(&selection_, &Selection::changed, this, &MainWindow::showSelectedOffset);
    // The value shown is the byte as it is now, whatever changed it or the rule that draws it.
    connect(&selection_, &Selection::changed, this, &MainWindow::showSelectedValue);
    connect(&document_, &RomDocument::bytesChanged, this, &MainWindow::showSelectedValue);
    connect(&document_, &RomDocument::lengthChanged, this, &MainWindow::showSelectedValue);
    connect(action(QStringLiteral("hideUnlikelyValues")), &QAction::toggled, this, &MainWindow::showSelectedValue);
    connect(&palette_, &Palette::changed, this, &MainWindow::showSelectedValue);
    connect(grid_, &PageGrid::cellActivated, editCommands_, &EditCommands::pickColor);
    // The one place the window learns of an open.
    connect(&session_, &DocumentSession::opened, this, &MainWindow::documentOpened);
    connect(gameCapture_, &GameCapture::changed, this, &MainWindow::updateCommands);
    connect(gameCapture_, &GameCapture::changed, this, &MainWindow::showCapturedPalettes);
}

// The session outlives the window: nothing it says may reach the window once
// its controls are being torn down (the children go after this, one by one).
MainWindow::~MainWindow()
{
    disconnect(&session_, nullptr, this, nullptr);
    disconnect(&document_, nullptr, this, nullptr);
    disconnect(&selection_, nullptr, this, nullptr);
    disconnect(&palette_, nullptr, this, nullptr);
    disconnect(gameCapture_, nullptr, this, nullptr);
    disconnect(&document_.history(), nullptr, action(QStringLiteral("undo")), nullptr);
    disconnect(&document_.history(), nullptr, action(QStringLiteral("redo")), nullptr);
    // The tool windows go first: the Game window uses the engine to its end.
    for (auto& [command, window] : toolWindows_)
        delete window;
    toolWindows_.clear();
    delete nesEngine_;
    nesEngine_ = nullptr;
    delete editCommands_;
    delete grid_;
}

void MainWindow::createControls()
{
    QWidget* client = centralWidget();
    grid_->move(8, 8);

    statusLabel(client, QStringLiteral("Offset:"), 8, 336);
    offsetLabel_ = statusLabel(client, QStringLiteral("0x00000000"), 64, 336);
    statusLabel(client, QStringLiteral("Color:"), 152, 336);
    valueSwatch_ = new QFrame(client);
    valueSwatch_->setGeometry(200, 336, 16, 16);
    valueSwatch_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    valueLabel_ = statusLabel(client, QStringLiteral("0x00"), 224, 336);

    saveButton_ = new QPushButton(QStringLiteral("&Save"), client);
    saveButton_->setGeometry(272, 336, 41, 17);
    connect(saveButton_, &QPushButton::clicked, fileCommands_, &FileCommands::save);

    statusLabel(client, QStringLiteral("Double-click a color to edit"), 408, 336);
}

void MainWindow::createCommands()
{
    for (const MenuRow& row : menuTable())
        menus_[row.menu] = menuBar()->addMenu(QString::fromUtf8(row.caption));

    CommandTargets targets{*this, *fileCommands_, *editCommands_, *grid_};
    QUndoStack& history = document_.history();
    std::map<CommandMenu, int> lastGroup;
    for (const CommandRow& row : commandTable()) {
        const QString caption = QString::fromUtf8(row.caption);
        QAction* a = nullptr;
        switch (row.slot.kind()) {
        case CommandSlot::Kind::Undo: a = history.createUndoAction(this, caption); break;
        case CommandSlot::Kind::Redo: a = history.createRedoAction(this, caption); break;
        case CommandSlot::Kind::Runs:
        case CommandSlot::Kind::None: a = new QAction(caption, this); break;
        }
        a->setShortcuts(row.keys);
        a->setCheckable(row.checkable);
        a->setChecked(row.checked);
        if (row.slot.kind() == CommandSlot::Kind::Runs)
            connect(a, &QAction::triggered, this, [targets, &row]() mutable { row.slot.run(targets); });
        a->setObjectName(QString::fromUtf8(row.id));
        actions_[QString::fromUtf8(row.id)] = a;

        if (row.menu == CommandMenu::MenuBar) {
            menuBar()->addAction(a);
            continue;
        }
        QMenu* menu = menus_.at(row.menu);
        if (const auto last = lastGroup.find(row.menu); last != lastGroup.end() && last->second != row.group)
            menu->addSeparator();
        lastGroup[row.menu] = row.group;
        menu->addAction(a);
    }
    updateCommands();
}

void MainWindow::updateCommands()
{
    const CommandState state{document_, *gameCapture_};
    const auto allows = [&state](CommandPredicate enabled) { return enabled == nullptr || enabled(state); };
    for (const CommandRow& row : commandTable())
        if (row.enabled != nullptr)
            action(QString::fromUtf8(row.id))->setEnabled(row.enabled(state));
    for (const MenuRow& row : menuTable())
        menus_.at(row.menu)->menuAction()->setEnabled(allows(row.enabled));
    grid_->setEnabled(hasDocument(state));  // no clicks on the cells before a file is open
    saveButton_->setEnabled(action(QStringLiteral("save"))->isEnabled());
}

QAction* MainWindow::action(const QString& id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QMenu* MainWindow::menu(CommandMenu menu) const
{
    const auto found = menus_.find(menu);
    return found == menus_.end() ? nullptr : found->second;
}

GridOptions MainWindow::options() const
{
    return {action(QStringLiteral("hideUnlikelyValues"))->isChecked(), action(QStringLiteral("disableXEditing"))->isChecked(),
            action(QStringLiteral("markChangedBytes"))->isChecked()};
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

void MainWindow::loadColorTable()
{
    if (const std::optional<ColorTable> table = chooseColorTable(prompts_))
        session_.palette().setColors(*table);
}

void MainWindow::restoreStartColors()
{
    session_.palette().setColors(startColors_);
}

void MainWindow::documentOpened()
{
    gameCapture_->clear();
    updateCommands();
    // An open replaces the bytes without a change signal; a refused one keeps them.
    showSelectedValue();
    for (auto& [command, window] : toolWindows_)
        window->documentOpened();
}

void MainWindow::createToolWindowCommands()
{
    for (const ToolWindowRow& row : toolWindowTable())
        connect(action(QString::fromUtf8(row.command)), &QAction::triggered, this, [this, &row] { showToolWindow(row); });
}

// Find All lists where the capture's palettes stand, best block first.
void MainWindow::showCapturedPalettes()
{
    if (!gameCapture_->hasCapture())
        return;
    const auto row = std::find_if(toolWindowTable().begin(), toolWindowTable().end(), [](const ToolWindowRow& r) {
        return qstrcmp(r.command, "findAll") == 0;
    });
    showToolWindow(*row);
    auto* findAll = toolWindow<FindAllWindow>(QStringLiteral("findAll"));
    findAll->patternEdit()->clear();
    findAll->showPaletteHits(gameCapture_->search(), QStringLiteral("Captured palette: "));
}

ToolWindow* MainWindow::toolWindow(const QString& command) const
{
    const auto found = toolWindows_.find(command);
    return found == toolWindows_.end() ? nullptr : found->second;
}

// Made on first use and kept, so it keeps what it shows while closed.
void MainWindow::showToolWindow(const ToolWindowRow& row)
{
    const QString command = QString::fromUtf8(row.command);
    ToolWindow* window = toolWindow(command);
    if (window == nullptr) {
        const auto engine = [this]() -> NesEngine& {
            if (nesEngine_ == nullptr)
                nesEngine_ = new NesEngine(this);
            return *nesEngine_;
        };
        window = row.make({session_, prompts_, *editCommands_, *gameCapture_, engine, this});
        connect(window, &ToolWindow::showRequested, grid_, &PageGrid::showOffset);
        connect(window, &ToolWindow::selectRequested, grid_, &PageGrid::selectOffset);
        toolWindows_[command] = window;
    }
    window->present();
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
    if (auto* game = toolWindow<GameWindow>(QStringLiteral("game")))
        game->stopGame();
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
