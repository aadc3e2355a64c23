/*
 * Drives the game window from outside: a test opens a ROM in the main window, shows the game,
 * sends keys or clicks, and reads the result back from the engine's frames, the painted screen and
 * the recorded prompts. The main window gets a palette file with a distinct colour for each
 * number, so painted pixels can be compared with the colour numbers in a frame. A running game
 * needs time to reach a state, so those tests wait with the QTRY macros, while the capture tests
 * pause the game and step the engine by a fixed count. The ROMs are built once and shared by the
 * tests.
 */
#include "findallwindow.h"
#include "gamecapture.h"
#include "gamewindow.h"
#include "nesengine.h"
#include "nesroms.h"
#include "testsupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace testsupport;

namespace {

// Colour k of the table: distinct for every k, so a pixel names its colour.
std::uint32_t tableColor(int k)
{
    // The low byte alone keeps the colours apart, rising by 3 with each k and staying within 8
    // bits up to k = 79 (16 + 237 = 253). For k = 0x16 the three bytes are 0x52, 0x6A and 0x2C,
    // giving 0x2C6A52.
    return std::uint32_t(0x10 + 3 * k) | std::uint32_t(0x80 - k) << 8 | std::uint32_t(2 * k) << 16;
}

QRgb rgbOf(int value)
{
    // Going through the same table that filled the palette file means an expected pixel needs no
    // colours of its own; qRgb also sets full alpha, which the comparison with QImage::pixel
    // includes.
    const std::uint32_t c = tableColor(value);
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

class Fixture : public WindowFixture {
public:
    Fixture() : WindowFixture(paletteFileBytes(tableColor)) {}

    GameWindow& openGame()
    {
        w().action("game")->trigger();
        return *w().toolWindow<GameWindow>(QStringLiteral("game"));
    }
    NesEngine& engine() const { return *w().nesEngine(); }
    std::shared_ptr<const NesFrame> frame() const { return engine().frame(); }
    // 0 stands for no frame yet, so a wait for a number above 0 also proves that frame() is not
    // null.
    std::uint64_t frameNumber() const { return frame() ? frame()->number : 0; }

    // The screen painted now, checked pixel by pixel against the frame in the table's colours.
    void checkScreen(GameWindow& g) const
    {
        // Holding the shared pointer keeps this frame's pixels alive for the whole comparison.
        // With no frame, each pixel is expected to be black.
        const std::shared_ptr<const NesFrame> shown = frame();
        // repaint() paints at once, where update() would only queue it and leave an older image to
        // be compared.
        g.screen()->repaint();
        const QImage& image = g.screenImage();
        QCOMPARE(image.size(), QSize(256, 240));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) {
                // Pixels are stored row by row, 256 to a row: x = 3, y = 2 is index 515.
                const QRgb expected = shown ? rgbOf(shown->colors[std::size_t(y * 256 + x)]) : qRgb(0, 0, 0);
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 differs").arg(x).arg(y)));
            }
    }
};

void sendKey(QWidget* w, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    // sendEvent delivers to the widget directly and returns after it is handled, so the test needs
    // no keyboard focus and can check the effect on the next line.
    QApplication::sendEvent(w, &event);
}

}  // namespace

class TestGameWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Stays empty if the sample cannot be built; the test that needs it then skips itself
        // instead of failing.
        hello_ = nesroms::buildHello(dir_);
        padRom_ = nesroms::buildPadRom(dir_);
        cycleRom_ = nesroms::buildCycleRom(dir_);
    }

    // First, before the engine is loaded in this process.
    void engineNotInstalled()
    {
        const QByteArray kept = qgetenv("CHROMAWICK_LIBRETRO_CORE");
        // Points the engine's lookup at a file that is not in the temporary directory. The old
        // value is kept and put back once the game has been opened, so that later tests look for
        // the engine where it really is.
        qputenv("CHROMAWICK_LIBRETRO_CORE", dir_.filePath(QStringLiteral("none.so")).toLocal8Bit());
        Fixture f;
        f.openBytes(QByteArray(0x6010, '\0'));
        GameWindow& g = f.openGame();
        qputenv("CHROMAWICK_LIBRETRO_CORE", kept);
        QCOMPARE(f.prompts.messages,
                 (QList<FakePrompts::Message>{{"The NES engine is not installed (Debian package libretro-nestopia).",
                                               "Error", UserPrompts::Icon::Error}}));
        QVERIFY(g.isVisible());
        QVERIFY(!f.engine().started());
        // The window opens even without an engine; having no frame, it must be painted black.
        f.checkScreen(g);
    }

    void romRefused()
    {
        REQUIRE_NES_CORE();
        Fixture f;
        f.openBytes(QByteArray("not a ROM"));
        GameWindow& g = f.openGame();
        QCOMPARE(f.prompts.messages, (QList<FakePrompts::Message>{
                                         {"The NES engine could not start this ROM.", "Error", UserPrompts::Icon::Error}}));
        QVERIFY(!f.engine().started());
        f.checkScreen(g);
    }

    void windowLayout()
    {
        Fixture f;
        QVERIFY(!f.w().action("game")->isEnabled());
        QCOMPARE(f.w().action("game")->shortcut(), QKeySequence(Qt::Key_F12));
        f.openBytes(QByteArray(0x6010, '\0'));
        QVERIFY(f.w().action("game")->isEnabled());
        GameWindow& g = f.openGame();
        QCOMPARE(g.windowTitle(), QStringLiteral("Game"));
        // The screen is the 256 x 240 picture doubled to 512 x 480. With margins of 8 the width is
        // 8 + 512 + 8 = 528; in height the screen ends at 488 and leaves 40 for the buttons.
        QCOMPARE(g.size(), QSize(528, 528));
        QCOMPARE(g.screen()->geometry(), QRect(8, 8, 512, 480));
        QCOMPARE(g.pauseButton()->text(), QStringLiteral("&Pause"));
        QCOMPARE(g.restartButton()->text(), QStringLiteral("&Restart"));
        QCOMPARE(g.captureButton()->text(), QStringLiteral("&Capture"));
        QVERIFY(g.pauseButton()->isCheckable());
        g.pauseButton()->click();
        QVERIFY(g.pauseButton()->isChecked());
        // The caption must not change with the state, which shows in the button being checked.
        QCOMPARE(g.pauseButton()->text(), QStringLiteral("&Pause"));
        // A button that took the focus would receive the game's keys instead of the window, and
        // Space would click it.
        for (const QPushButton* b : {g.pauseButton(), g.restartButton(), g.captureButton()})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(g.isWindow());
    }

    // The sample's text in the game's colours; an edit of its palette shows after Restart, unsaved.
    void helloEditedAndRestarted()
    {
        REQUIRE_NES_CORE();
        if (hello_.isEmpty())
            QSKIP("cc65 could not build its hello sample");
        Fixture f;
        f.openBytes(hello_);
        GameWindow& g = f.openGame();
        QVERIFY(f.prompts.messages.isEmpty());
        // Leaves the sample time to draw its text before its pixels are counted.
        QTRY_VERIFY(f.frameNumber() >= 10);
        QVERIFY(f.engine().running());
        f.checkScreen(g);
        QVERIFY(g.screenImage().pixelColor(0, 0) == QColor(rgbOf(0x0F)));
        const int textPixels = int(std::count(f.frame()->colors.begin(), f.frame()->colors.end(), 0x3D));
        QVERIFY(textPixels > 100);

        // Changes entry 3 of the sample's palette, the colour of its text, from 0x3D to 0x16 in
        // the document only.
        QVERIFY(f.document.setByte(nesroms::HelloPalette + 3, 0x16));
        g.restartButton()->click();
        // The frame number alone could still be that of the run before the restart; the new
        // palette value shows that the edited bytes are running. The number is tested first, so a
        // null frame is not dereferenced.
        QTRY_VERIFY(f.frameNumber() >= 10 && f.frame()->ppu.palette[3] == 0x16);
        // The same number of pixels in the new colour means the same text was drawn, just
        // recoloured.
        QCOMPARE(int(std::count(f.frame()->colors.begin(), f.frame()->colors.end(), 0x16)), textPixels);
        QVERIFY(f.document.history().canUndo());  // nothing was saved
        f.checkScreen(g);
    }

    // Paused or hidden it does not run; F12 shows it where it was, running unless paused.
    void runsWhileShownAndNotPaused()
    {
        REQUIRE_NES_CORE();
        Fixture f;
        f.openBytes(padRom_);
        GameWindow& g = f.openGame();
        QVERIFY(f.engine().running());
        g.pauseButton()->click();
        QVERIFY(!f.engine().running());
        // Space on the window works like the Pause button, here lifting the pause set by the click
        // above.
        sendKey(&g, QEvent::KeyPress, Qt::Key_Space);
        QVERIFY(!g.pauseButton()->isChecked());
        QVERIFY(f.engine().running());
        const QPoint place = g.pos();
        g.close();
        QVERIFY(!f.engine().running());
        // Closing stops the engine without pressing Pause, which is why showing the window again
        // resumes the game; a pause the user set survives closing, as the last steps check.
        QVERIFY(!g.pauseButton()->isChecked());
        f.w().action("game")->trigger();
        QVERIFY(g.isVisible());
        QCOMPARE(g.pos(), place);
        QVERIFY(f.engine().running());
        g.pauseButton()->click();
        g.close();
        f.w().action("game")->trigger();
        QVERIFY(!f.engine().running());
    }

    void keysReachThePad_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("button");
        QTest::newRow("Up") << int(Qt::Key_Up) << int(NesButton::Up);
        QTest::newRow("Down") << int(Qt::Key_Down) << int(NesButton::Down);
        QTest::newRow("Left") << int(Qt::Key_Left) << int(NesButton::Left);
        QTest::newRow("Right") << int(Qt::Key_Right) << int(NesButton::Right);
        QTest::newRow("X is A") << int(Qt::Key_X) << int(NesButton::A);
        QTest::newRow("Z is B") << int(Qt::Key_Z) << int(NesButton::B);
        QTest::newRow("Enter is Start") << int(Qt::Key_Return) << int(NesButton::Start);
        QTest::newRow("keypad Enter is Start") << int(Qt::Key_Enter) << int(NesButton::Start);
        QTest::newRow("Backspace is Select") << int(Qt::Key_Backspace) << int(NesButton::Select);
        // The letter A must not be taken for the pad's A button, which is on X.
        QTest::newRow("A is nothing") << int(Qt::Key_A) << 0;
    }

    void keysReachThePad()
    {
        QFETCH(int, key);
        QFETCH(int, button);
        REQUIRE_NES_CORE();
        Fixture f;
        f.openBytes(padRom_);
        GameWindow& g = f.openGame();
        sendKey(&g, QEvent::KeyPress, key);
        const int held = button;
        QCOMPARE(int(g.pad()), held);
        // The test ROM shows the pad it reads as two palette entries, the low four bits in entry 1
        // and the high four in entry 2: 3 and 1 read back as 3 | 1 << 4 = 19. Before the first
        // frame the result is -1, which no row expects, so even the row expecting 0 waits for a
        // real frame.
        const auto padShown = [&f] {
            const std::shared_ptr<const NesFrame> frame = f.frame();
            return frame ? frame->ppu.palette[1] | frame->ppu.palette[2] << 4 : -1;
        };
        // pad() changes with the key event itself, but the ROM sees it some frames later, hence
        // the wait.
        QTRY_COMPARE(padShown(), held);
        // A repeat of a release, as X11 sends while a key is held, lets nothing go.
        sendKey(&g, QEvent::KeyRelease, key, true);
        sendKey(&g, QEvent::KeyPress, key, true);
        QCOMPARE(int(g.pad()), held);
        sendKey(&g, QEvent::KeyRelease, key);
        QCOMPARE(int(g.pad()), 0);
        // Losing the focus lets every button go.
        sendKey(&g, QEvent::KeyPress, key);
        // A second button is held as well, so that the focus loss has to clear more than the row's
        // own key. In the row for X both are the same button and the value stays A.
        sendKey(&g, QEvent::KeyPress, Qt::Key_X);
        QCOMPARE(int(g.pad()), held | NesButton::A);
        QTRY_COMPARE(padShown(), held | NesButton::A);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&g, &out);
        QCOMPARE(int(g.pad()), 0);
        QTRY_COMPARE(padShown(), 0);
    }

    // Capture keeps the frame and the palettes of two seconds; another open clears it and stops the game.
    void captureThenOpen()
    {
        REQUIRE_NES_CORE();
        Fixture f;
        f.openBytes(cycleRom_);
        GameWindow& g = f.openGame();
        QSignalSpy captured(&f.w().gameCapture(), &GameCapture::changed);
        // Paused first, so that the frames run below are the ones the capture sees.
        g.pauseButton()->click();
        f.engine().runFrames(200);
        g.captureButton()->click();
        QCOMPARE(captured.count(), 1);
        QVERIFY(f.w().gameCapture().hasCapture());
        // A reference into the current capture, so its checks have to come before the next open
        // clears it.
        const NesCapture& c = *f.w().gameCapture().current();
        QCOMPARE(c.palettes.size(), std::size_t(4));
        QCOMPARE(c.frame.colors, f.frame()->colors);

        f.openBytes(padRom_, QStringLiteral("other.nes"));
        // Clearing the capture is announced by the same signal as taking one.
        QCOMPARE(captured.count(), 2);
        QVERIFY(!f.w().gameCapture().hasCapture());
        QVERIFY(!f.engine().started());
        QVERIFY(f.frame() == nullptr);
        f.checkScreen(g);
        // The second click undoes the pause from the start of the test, so the new ROM must
        // advance by itself after Restart.
        g.pauseButton()->click();
        g.restartButton()->click();
        QTRY_VERIFY(f.frameNumber() >= 3);
    }

    // Capture searches for the palettes of the last two seconds, each byte any
    // value it held: the table whose fourth byte the game cycles is found whole.
    void captureListsItsPalettes()
    {
        REQUIRE_NES_CORE();
        const QByteArray table = QByteArray::fromHex("0F211130 0F271707 0F2A1A0A 0F241404"
                                                     "0F162636 0F192939 0F122232 0F182838");
        // A small program copies the 32 bytes of the table to palette memory at $3F00. Reading
        // $2002 first resets the address latch, so the two writes to $2006 are taken as high and
        // low byte.
        const QByteArray rom = nesroms::buildRom(dir_, QStringLiteral("table"), R"(
    bit $2002
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    ldx #0
copy:
    lda table, x
    sta $2007
    inx
    cpx #32
    bne copy
)" + nesroms::CycleLoop + R"(
table:
    .byte $0F, $21, $11, $30, $0F, $27, $17, $07, $0F, $2A, $1A, $0A, $0F, $24, $14, $04
    .byte $0F, $16, $26, $36, $0F, $19, $29, $39, $0F, $12, $22, $32, $0F, $18, $28, $38
)");
        QVERIFY(!rom.isEmpty());
        // Found by its bytes, so the test does not depend on where the linker puts the table.
        const qsizetype tableAt = rom.indexOf(table);
        QVERIFY(tableAt > 0);
        Fixture f;
        f.openBytes(rom);
        f.w().action("findAll")->trigger();
        auto* findAll = f.w().toolWindow<FindAllWindow>(QStringLiteral("findAll"));
        // Leaves an old pattern in a closed window, to show that Capture brings the window back
        // and clears the pattern.
        findAll->patternEdit()->setText(QStringLiteral("0F 21"));
        findAll->close();
        GameWindow& g = f.openGame();
        g.pauseButton()->click();
        f.engine().runFrames(200);
        g.captureButton()->click();
        QCOMPARE(f.w().gameCapture().current()->palettes.size(), std::size_t(4));

        QVERIFY(findAll->isVisible());
        QVERIFY(findAll->patternEdit()->text().isEmpty());
        QCOMPARE(findAll->countLabel()->text(), QStringLiteral("Captured palette: 8 hits in 1 block"));
        // The 32 bytes are eight palettes of four bytes each, so the hits lie 4 apart and join
        // into a single block.
        for (int row = 0; row < 8; ++row)
            QCOMPARE(findAll->hits().offsetAt(row), std::int32_t(tableAt + 4 * row));
        // Kept with the capture, for the Screen window's links.
        QCOMPARE(f.w().gameCapture().search().hits.size(), std::size_t(8));
        QCOMPARE(f.w().gameCapture().defaultLinks().at(3), std::int32_t(tableAt + 3));
    }

    void quitStopsTheEngine()
    {
        REQUIRE_NES_CORE();
        Fixture f;
        f.openBytes(padRom_);
        f.openGame();
        QVERIFY(f.engine().started());
        f.w().show();
        f.w().action("quit")->trigger();
        QVERIFY(!f.engine().started());
    }

private:
    // Holds the files of the ROM builds and is removed with the test object.
    QTemporaryDir dir_;
    QByteArray hello_;
    QByteArray padRom_;
    QByteArray cycleRom_;
};

QTEST_MAIN(TestGameWindow)
#include "tst_gamewindow.moc"
