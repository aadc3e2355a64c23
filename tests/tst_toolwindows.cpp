#include "findallwindow.h"
#include "gamecapture.h"
#include "gamewindow.h"
#include "nesengine.h"
#include "nesroms.h"
#include "rominfowindow.h"
#include "screenwindow.h"
#include "testsupport.h"
#include "tilepreviewwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMap>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string_view>

using namespace testsupport;

namespace {

// An iNES image of two PRG banks and one of CHR, its bytes a ramp.
QByteArray smallRom()
{
    QByteArray rom("NES\x1A\x02\x01", 6);
    rom.append(QByteArray(10, '\0'));
    return rom + ramp(2 * 16384 + 8192);
}

// cc65's hello sample, built once; empty without cc65 or the sample.
QByteArray helloRom()
{
    static const QByteArray hello = [] {
        const QTemporaryDir dir;
        return nesroms::buildHello(dir);
    }();
    return hello;
}

struct Fixture : WindowFixture {
    explicit Fixture(const QByteArray& rom = smallRom())
        : WindowFixture(paletteFileBytes([](int k) { return 0x010203u * static_cast<std::uint32_t>(k); }))
    {
        openBytes(rom);
        window->show();
    }

    // The tool window the command shows, shown by it.
    ToolWindow& show(const QString& command)
    {
        window->action(command)->trigger();
        ToolWindow* tool = window->toolWindow(command);
        QTEST_ASSERT(tool != nullptr);
        return *tool;
    }
};

// Where a window of size frame belongs first: beside the main window, moved back onto the screen.
QPoint firstPlace(const QWidget& main, QSize frame)
{
    const QRect room = main.screen()->availableGeometry();
    QRect place(main.frameGeometry().topRight() + QPoint(8, 0), frame);
    if (place.right() > room.right())
        place.moveRight(room.right());
    if (place.bottom() > room.bottom())
        place.moveBottom(room.bottom());
    place.moveTopLeft({std::max(place.left(), room.left()), std::max(place.top(), room.top())});
    return place.topLeft();
}

// A key written as "Ctrl+Z", "Alt+P", "F10" or "Alt" (alone).
QKeyCombination keyNamed(const QString& name)
{
    if (name == QStringLiteral("Alt"))
        return QKeyCombination(Qt::AltModifier, Qt::Key_Alt);
    const QKeySequence sequence(name, QKeySequence::PortableText);
    return sequence[0];
}

// The pad's buttons a window's game saw held, read as each key goes up.
class PadWatcher : public QObject {
public:
    explicit PadWatcher(GameWindow& game) : game_(game) { game.installEventFilter(this); }
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &game_ && event->type() == QEvent::KeyRelease)
            seen |= game_.pad();
        return QObject::eventFilter(watched, event);
    }

private:
    GameWindow& game_;
};

// A tool window with the keys, over a document with two edits to undo, a
// pattern for Find Next and a change for Next Change, each after the selection.
// The Screen window's document is the hello sample, paused and captured, with
// the pattern written before and after the selection.
struct KeyFixture : Fixture {
    KeyFixture(const QString& command, const QString& focusName, const QByteArray& rom) : Fixture(rom)
    {
        if (command == QStringLiteral("screen")) {
            window->action(QStringLiteral("game"))->trigger();
            auto* game = window->toolWindow<GameWindow>(QStringLiteral("game"));
            game->pauseButton()->click();
            window->nesEngine()->runFrames(30);
            game->captureButton()->click();
            for (const std::int32_t at : {0x35, 0x95}) {
                document.setByte(at, 0x25);
                document.setByte(at + 1, 0x26);
            }
        }
        document.setByte(0x100, 0x05);
        document.setByte(0x101, 0x06);
        // "25 26" stands at 0x35 and every 64 bytes on.
        grid().showAndSelect(0x60, PageGrid::PageStart::PageOfOffset);
        window->editCommands().setLastPattern(*parsePattern(QStringLiteral("25 26")));
        tool = &show(command);
        if (auto* preview = qobject_cast<TilePreviewWindow*>(tool)) {
            preview->atOffsetButton()->setChecked(true);
            names = {{preview->tileArea(), "tiles"}, {preview->offsetBox(), "hexBox"},
                     {preview->holdPaletteBox(), "hold"}};
        } else if (auto* all = qobject_cast<FindAllWindow*>(tool)) {
            all->patternEdit()->setText(QStringLiteral("25 26"));
            QTest::keyClick(all->patternEdit(), Qt::Key_Return);
            all->patternEdit()->setText(QStringLiteral("25 26 27"));
            names = {{all->patternEdit(), "pattern"}, {all->hitView(), "list"}, {all->findButton(), "findButton"},
                     {all->paletteDumpButton(), "dumpButton"}};
        } else if (auto* info = qobject_cast<RomInfoWindow*>(tool)) {
            names = {{info->copyButton(), "copy"}};
        } else if (auto* game = qobject_cast<GameWindow*>(tool)) {
            names = {{game, "game"}};
            pad = std::make_unique<PadWatcher>(*game);
            restarts = std::make_unique<QSignalSpy>(game->restartButton(), &QPushButton::clicked);
            captures = std::make_unique<QSignalSpy>(game->captureButton(), &QPushButton::clicked);
        } else if (auto* screen = qobject_cast<ScreenWindow*>(tool)) {
            // The letters' entry, linked to its byte: both Link and Unlink can act.
            screen->chooseEntry(3);
            names = {{screen->originalColorsBox(), "original"}, {screen->saveImageButton(), "saveButton"}};
        }
        tool->show();
        QApplication::setActiveWindow(tool);
        active = QTest::qWaitForWindowActive(tool);
        names.key(focusName)->setFocus(Qt::OtherFocusReason);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        before = state();
    }

    QString clipboardKind() const
    {
        const QString text = QGuiApplication::clipboard()->text();
        if (text == QStringLiteral("before"))
            return text;
        if (text == byteCaption(document.bytes()[selection.offset()]))
            return QStringLiteral("value");
        if (auto* info = qobject_cast<RomInfoWindow*>(tool); info && text == info->lines().join(QLatin1Char('\n')))
            return QStringLiteral("lines");
        if (auto* all = qobject_cast<FindAllWindow*>(tool); all && text == all->selectedRowsText())
            return QStringLiteral("rows");
        return QStringLiteral("other");
    }

    QMap<QString, QString> state() const
    {
        QMap<QString, QString> s;
        s[QStringLiteral("undo")] = QString::number(document.history().index());
        s[QStringLiteral("saved")] = QString::number(document.history().isClean());
        s[QStringLiteral("selection")] = QString::number(selection.offset());
        s[QStringLiteral("clipboard")] = clipboardKind();
        s[QStringLiteral("options")] = QStringLiteral("%1%2%3")
                                           .arg(window->action(QStringLiteral("disableXEditing"))->isChecked())
                                           .arg(window->action(QStringLiteral("hideUnlikelyValues"))->isChecked())
                                           .arg(window->action(QStringLiteral("markChangedBytes"))->isChecked());
        s[QStringLiteral("menu")] = QString::number(QApplication::activePopupWidget() != nullptr ||
                                                    window->menuBar()->activeAction() != nullptr);
        s[QStringLiteral("focus")] = names.value(QApplication::focusWidget(), QStringLiteral("other"));
        s[QStringLiteral("dialogs")] =
            QString::number(prompts.messages.size() + prompts.inputPrompts.size() + prompts.fileDialogs.size());
        if (auto* preview = qobject_cast<TilePreviewWindow*>(tool)) {
            s[QStringLiteral("held")] = QString::number(preview->paletteHeld());
            s[QStringLiteral("tileStart")] = QString::number(preview->tileStart());
            s[QStringLiteral("hexText")] = preview->offsetBox()->text();
        } else if (auto* all = qobject_cast<FindAllWindow*>(tool)) {
            s[QStringLiteral("hits")] = all->countLabel()->text();
            s[QStringLiteral("rows")] = all->selectedRowsText();
            s[QStringLiteral("patternText")] = all->patternEdit()->text();
            s[QStringLiteral("patternSelected")] = all->patternEdit()->selectedText();
        } else if (auto* game = qobject_cast<GameWindow*>(tool)) {
            s[QStringLiteral("paused")] = QString::number(game->pauseButton()->isChecked());
            s[QStringLiteral("restarted")] = QString::number(restarts->size());
            s[QStringLiteral("captured")] = QString::number(captures->size());
            s[QStringLiteral("pad")] = QString::number(pad->seen, 16);
        } else if (auto* screen = qobject_cast<ScreenWindow*>(tool)) {
            QStringList links;
            for (int e = 0; e < 32; ++e)
                links << QString::number(screen->links().at(e));
            s[QStringLiteral("links")] = links.join(QLatin1Char(' '));
            s[QStringLiteral("original")] = QString::number(screen->originalColorsBox()->isChecked());
        }
        return s;
    }

    // What the key changed: the names of what differs, the clipboard with what it now holds.
    QString changes() const
    {
        const QMap<QString, QString> now = state();
        QStringList out;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (before.value(it.key()) != it.value())
                out << (it.key() == QStringLiteral("clipboard") ? QStringLiteral("clipboard=") + it.value() : it.key());
        return out.join(QLatin1Char(' '));
    }

    ToolWindow* tool = nullptr;
    QMap<QWidget*, QString> names;
    QMap<QString, QString> before;
    bool active = false;
    std::unique_ptr<PadWatcher> pad;
    std::unique_ptr<QSignalSpy> restarts;
    std::unique_ptr<QSignalSpy> captures;
};

}  // namespace

class TestToolWindows : public QObject {
    Q_OBJECT
private slots:
    void tools_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("ROM Information") << QStringLiteral("romInformation") << QStringLiteral("ROM Information");
        QTest::newRow("Tile Preview") << QStringLiteral("tilePreview") << QStringLiteral("Tile Preview");
        QTest::newRow("Find All") << QStringLiteral("findAll") << QStringLiteral("Find All");
    }

    // Each is made on the command's first use, beside the main window and on
    // the screen; later it stays where it was put, and is the same window.
    void firstPlacement_data() { tools_data(); }
    void firstPlacement()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        Fixture f;
        QCOMPARE(f.w().toolWindow(command), nullptr);
        ToolWindow& tool = f.show(command);
        QCOMPARE(tool.windowTitle(), title);
        QCOMPARE(tool.parentWidget(), &f.w());
        QCOMPARE(tool.windowType(), Qt::Tool);
        QVERIFY(tool.isVisible());
        QCOMPARE(tool.frameGeometry().topLeft(), firstPlace(f.w(), tool.frameGeometry().size()));
        QVERIFY(f.w().screen()->availableGeometry().contains(tool.frameGeometry()));

        const QPoint moved = f.w().screen()->availableGeometry().topLeft() + QPoint(20, 30);
        tool.move(moved);
        tool.close();
        f.show(command);
        QCOMPARE(f.w().toolWindow(command), &tool);
        QCOMPARE(tool.pos(), moved);
        f.show(command);
        QCOMPARE(tool.pos(), moved);
    }

    // A tool window never moves the grid itself: it asks, and the main window moves it.
    void requestsReachTheGrid()
    {
        Fixture f;
        auto& preview = static_cast<TilePreviewWindow&>(f.show(QStringLiteral("tilePreview")));
        QSignalSpy shown(&preview, &ToolWindow::showRequested);
        QSignalSpy selected(&preview, &ToolWindow::selectRequested);
        // Tile 3 of the first CHR page, whose first byte is 0x8010 + 3 * 16.
        const QPoint tile3(3 * 16 + 8, 8);
        QTest::mouseDClick(preview.tileArea(), Qt::LeftButton, {}, tile3);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].value<std::int32_t>(), 0x8040);
        QCOMPARE(shown[0][1].value<PageGrid::PageStart>(), PageGrid::PageStart::PageOfOffset);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].value<std::int32_t>(), 0x8040);
        QCOMPARE(f.selection.offset(), 0x8040);
        QCOMPARE(f.grid().viewStart(), 0x8040 / PageSize * PageSize);

        auto& all = static_cast<FindAllWindow&>(f.show(QStringLiteral("findAll")));
        QSignalSpy allShown(&all, &ToolWindow::showRequested);
        all.patternEdit()->setText(QStringLiteral("25 26"));
        QTest::keyClick(all.patternEdit(), Qt::Key_Return);
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        QCOMPARE(allShown.size(), 1);
        QCOMPARE(allShown[0][1].value<PageGrid::PageStart>(), PageGrid::PageStart::AtOffset);
        const auto hit = allShown[0][0].value<std::int32_t>();
        QCOMPARE(f.selection.offset(), hit);
        QCOMPARE(f.grid().viewStart(), hit);
    }

    // One rule in every tool window: its own access keys act in it, the main
    // window's menu bar and buttons take none, and every command's key works
    // except those the window or a text box of it claims while it has the focus.
    void keys_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // what changed

        const auto row = [](const char* command, const char* focus, const char* key, const char* expected) {
            QTest::addRow("%s %s %s", command, focus, key) << QString::fromLatin1(command) << QString::fromLatin1(focus)
                                                          << QString::fromLatin1(key) << QString::fromLatin1(expected);
        };
        // Every window: the main window's commands, and no menu bar.
        const std::vector<std::pair<const char*, const char*>> places = {
            {"romInformation", "copy"}, {"tilePreview", "tiles"}, {"tilePreview", "hexBox"},
            {"findAll", "list"},        {"findAll", "pattern"},           {"game", "game"},
            {"screen", "original"},     {"screen", "saveButton"},
        };
        for (const auto& [command, focus] : places) {
            // A text box's own Undo.
            const bool textBox = std::string_view(focus) == "hexBox" || std::string_view(focus) == "pattern";
            row(command, focus, "Ctrl+Z", textBox ? "" : "selection undo");
            row(command, focus, "Ctrl+Shift+Z", "");  // nothing to redo
            row(command, focus, "F4", "selection");
            row(command, focus, "Shift+F4", "selection");
            row(command, focus, "F9", "selection");
            row(command, focus, "Ctrl+S", "saved");
            row(command, focus, "F7", "options");
            row(command, focus, "Alt+E", "");
            row(command, focus, "Alt+S", "");
            row(command, focus, "Alt", "");
            row(command, focus, "F10", "");
        }
        row("romInformation", "copy", "Alt+P", "");
        row("romInformation", "copy", "Alt+F", "");
        row("tilePreview", "tiles", "Alt+P", "");
        row("tilePreview", "tiles", "Alt+F", "");
        row("tilePreview", "hexBox", "Alt+P", "");

        // Its own access keys.
        row("romInformation", "copy", "Alt+C", "clipboard=lines");
        // A check box pressed takes the focus, as with Qt's own access keys.
        row("tilePreview", "tiles", "Alt+H", "focus held");
        row("tilePreview", "hexBox", "Alt+H", "focus held");
        // The pattern box selects its text when a key gives it the focus; Find puts it on the list.
        row("findAll", "list", "Alt+P", "focus patternSelected");
        row("findAll", "pattern", "Alt+F", "focus rows");
        row("findAll", "list", "Alt+D", "dialogs");
        row("game", "game", "Alt+P", "paused");
        row("game", "game", "Alt+R", "restarted");
        // Capture lists the game's palettes in Find All, which comes forward with the focus.
        row("game", "game", "Alt+C", "captured focus");
        row("game", "game", "Alt+F", "");
        row("screen", "original", "Alt+L", "links");
        row("screen", "saveButton", "Alt+U", "links");
        row("screen", "saveButton", "Alt+O", "focus original");
        row("screen", "original", "Alt+O", "original");
        row("screen", "original", "Alt+I", "dialogs");
        // Letters of the other windows and of the main window's menus.
        for (const char* key : {"Alt+P", "Alt+F", "Alt+C", "Alt+R", "Alt+H", "Alt+V"})
            row("screen", "saveButton", key, "");

        // The keys a window claims while it has the focus.
        row("romInformation", "copy", "Ctrl+C", "clipboard=lines");
        row("tilePreview", "tiles", "PgDown", "hexText tileStart");
        row("tilePreview", "tiles", "Right", "hexText tileStart");
        row("findAll", "list", "Ctrl+C", "clipboard=rows");
        row("findAll", "list", "Ctrl+A", "rows");
        row("findAll", "list", "Return", "selection");
        row("findAll", "pattern", "Return", "focus rows");
        // The game's pad and its pause.
        row("game", "game", "Up", "pad");
        row("game", "game", "Down", "pad");
        row("game", "game", "Left", "pad");
        row("game", "game", "Right", "pad");
        row("game", "game", "X", "pad");
        row("game", "game", "Z", "pad");
        row("game", "game", "Return", "pad");
        row("game", "game", "Backspace", "pad");
        row("game", "game", "Space", "paused");
        row("game", "game", "Ctrl+X", "");  // no command, and no button either
        // A text box keeps its editing keys.
        row("findAll", "pattern", "Ctrl+A", "patternSelected");
        row("findAll", "pattern", "Ctrl+C", "");  // nothing selected in the box to copy
        row("tilePreview", "hexBox", "Ctrl+A", "");
        // Outside the window's own keys, the main window's Copy Value.
        row("tilePreview", "tiles", "Ctrl+C", "clipboard=value");
    }
    void keys()
    {
        QFETCH(QString, command);
        QFETCH(QString, focus);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        if (command == QStringLiteral("game"))
            REQUIRE_NES_CORE();  // without it Restart's error box shows too
        QByteArray rom = smallRom();
        if (command == QStringLiteral("screen")) {
            REQUIRE_NES_CORE();  // its capture is the game's
            rom = helloRom();
            if (rom.isEmpty())
                QSKIP("cc65 or its hello sample is missing");
        }
        KeyFixture f(command, focus, rom);
        QVERIFY(f.active);
        if (auto* screen = qobject_cast<ScreenWindow*>(f.tool))
            QVERIFY(f.w().gameCapture().hasCapture() && screen->linkButton()->isEnabled() &&
                    screen->unlinkButton()->isEnabled());
        QCOMPARE(f.changes(), QString());
        const QKeyCombination combination = keyNamed(key);
        QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
        // An access key presses its button as Qt's own do, a moment later.
        QTRY_COMPARE(f.changes(), expected);
    }
};

QTEST_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"
