/*
 * Runs the document's bytes in the NES engine and paints the engine's newest frame at double size.
 * Showing, hiding, pausing, starting a game and opening another file all end in followRunning,
 * which works out afresh whether the engine may run. A new frame only queues a repaint from the
 * engine's thread; paintScreen fetches the frame itself when the screen paints. The engine also
 * holds the only record of the pressed buttons, which the key handlers read and rewrite.
 */
#include "gamewindow.h"

#include "gamecapture.h"
#include "nesengine.h"
#include "prompts.h"
#include "romdocument.h"
#include "colorcell.h"
#include "fonts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// This QByteArray constructor copies, so edits made after a start do not reach the running game
// until it is restarted.
QByteArray bytesOf(const RomDocument& document)
{
    const RomBuffer& bytes = document.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// The screen: the newest frame, read when it paints.
class GameScreen : public QWidget {
public:
    explicit GameScreen(GameWindow& window) : QWidget(&window), window_(window)
    {
        setFixedSize(NesScreenWidth * GameWindow::ScreenScale, NesScreenHeight * GameWindow::ScreenScale);
        // Qt clears no background for this widget, so paintScreen has to cover every pixel of it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        window_.paintScreen(painter);
    }

private:
    GameWindow& window_;
};

GameWindow::GameWindow(const RomDocument& document, NesEngine& engine, GameCapture& capture, const Palette& colors,
                       UserPrompts& prompts, QWidget* owner)
    : ToolWindow(owner, FixedToolWindowFlags),
      document_(document),
      engine_(engine),
      capture_(capture),
      colors_(colors),
      prompts_(prompts),
      image_(NesScreenWidth, NesScreenHeight, QImage::Format_RGB32)
{
    setWindowTitle(QStringLiteral("Game"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(dialogFont());
    setFocusPolicy(Qt::StrongFocus);
    // A new QImage has undefined pixels, and screenImage() can be read before the first paint.
    image_.fill(Qt::black);
    // The frame shown is drawn again in the new colours, paused or not.
    connect(&colors_, &Palette::changed, this, [this] { screen_->update(); });

    screen_ = new GameScreen(*this);
    screen_->move(ScreenPosition);
    const auto button = [this](const QString& caption, int left) {
        auto* b = new QPushButton(caption, this);
        // The screen ends at y = 8 + 480 = 488; a gap of 8, 24 pixels of button and another 8 make
        // up the client height of 528.
        b->setGeometry(left, 496, 80, 24);
        b->setFocusPolicy(Qt::NoFocus);  // the keys stay the pad's
        return b;
    };
    pauseButton_ = button(QStringLiteral("&Pause"), 8);
    pauseButton_->setCheckable(true);
    restartButton_ = button(QStringLiteral("&Restart"), 96);
    captureButton_ = button(QStringLiteral("&Capture"), 184);
    // Bound to toggled, not clicked, because Space changes the button through toggle(), which
    // emits no clicked signal.
    connect(pauseButton_, &QPushButton::toggled, this, &GameWindow::followRunning);
    connect(restartButton_, &QPushButton::clicked, this, &GameWindow::restart);
    connect(captureButton_, &QPushButton::clicked, this, &GameWindow::capture);
    // Frames come from the engine's thread; the screen repaints here at its next paint event.
    connect(&engine_, &NesEngine::frameReady, screen_, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

// The engine outlives the window, while screen_ is deleted later by the QWidget destructor, so the
// frame signal is cut first.
GameWindow::~GameWindow()
{
    disconnect(&engine_, nullptr, screen_, nullptr);
    engine_.setRunning(false);
}

void GameWindow::startGame()
{
    const NesStart result = engine_.start(bytesOf(document_));
    if (result == NesStart::NotInstalled)
        prompts_.showMessage(QStringLiteral("The NES engine is not installed (Debian package libretro-nestopia)."),
                             QStringLiteral("Error"), UserPrompts::Icon::Error);
    else if (result == NesStart::CannotStart)
        prompts_.showMessage(QStringLiteral("The NES engine could not start this ROM."), QStringLiteral("Error"),
                             UserPrompts::Icon::Error);
    // Reached after a failed start too; started() then decides whether anything runs.
    followRunning();
    screen_->update();
}

void GameWindow::followRunning()
{
    // A restart while Pause is checked therefore loads the game but holds it until Pause is
    // released.
    engine_.setRunning(engine_.started() && isVisible() && !pauseButton_->isChecked());
}

void GameWindow::restart()
{
    startGame();
}

// everShown_ stays as it is: a window shown before waits for restart(), one never shown still
// starts the game on its first showing.
void GameWindow::documentOpened()
{
    engine_.stop();
    followRunning();
    screen_->update();
}

void GameWindow::stopGame()
{
    engine_.stop();
}

void GameWindow::capture()
{
    // When the engine has nothing to capture, the capture kept before stays. The bytes stored with
    // a new one are the document's at this moment.
    if (std::optional<NesCapture> c = engine_.capture())
        capture_.set(std::move(*c), document_.bytes().span());
}

void GameWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!everShown_) {
        // Set before startGame, so that a show event arriving while its message is up cannot start
        // the game twice.
        everShown_ = true;
        startGame();
    }
    // Needed for later showings, which resume the game where it was held instead of starting it
    // again.
    followRunning();
}

void GameWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The release of a key still held would go to another window, leaving its button down.
    engine_.setPad(0);
    followRunning();
}

// Each button is a bit of the pad's byte and 0 means no button, which callers use as the test.
// Space is left out because it pauses and presses nothing.
std::uint8_t GameWindow::buttonOfKey(int key)
{
    switch (key) {
    case Qt::Key_Up: return NesButton::Up;
    case Qt::Key_Down: return NesButton::Down;
    case Qt::Key_Left: return NesButton::Left;
    case Qt::Key_Right: return NesButton::Right;
    case Qt::Key_X: return NesButton::A;
    case Qt::Key_Z: return NesButton::B;
    case Qt::Key_Return:
    case Qt::Key_Enter: return NesButton::Start;
    case Qt::Key_Backspace: return NesButton::Select;
    default: return 0;
    }
}

bool GameWindow::claimsKey(const QKeyEvent& key, const QWidget*) const
{
    // The keypad modifier is ignored so that the keypad's Enter and arrows count; Shift+X or
    // Ctrl+Z is not claimed.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return buttonOfKey(key.key()) != 0 || key.key() == Qt::Key_Space;
}

void GameWindow::keyPressEvent(QKeyEvent* event)
{
    // A command's key the main window left (Ctrl+Shift+Z with nothing to redo) presses no button.
    if (!claimsKey(*event, this)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::uint8_t button = buttonOfKey(event->key());
    event->accept();
    // Repeats are accepted but do nothing, otherwise holding Space would flip Pause over and over.
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Space)
        pauseButton_->toggle();
    else
        engine_.setPad(pad() | button);
}

// Modifiers are not checked here, unlike on a press: X pressed alone and let go with Ctrl down
// must still release A.
void GameWindow::keyReleaseEvent(QKeyEvent* event)
{
    const std::uint8_t button = buttonOfKey(event->key());
    if (button == 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A held key can send repeated releases, which must not lift its button.
    if (!event->isAutoRepeat())
        engine_.setPad(pad() & ~button);
}

// A key let go in another window never comes here: every button goes up with the focus.
void GameWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    engine_.setPad(0);
}

void GameWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes on gaining and on losing activation; only the loss lifts the buttons.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        engine_.setPad(0);
}

std::uint8_t GameWindow::pad() const
{
    return engine_.pad();
}

void GameWindow::paintScreen(QPainter& painter)
{
    // The shared pointer keeps this frame alive through the loop even if the engine moves on to a
    // newer one.
    const std::shared_ptr<const NesFrame> frame = engine_.frame();
    if (frame) {
        for (int y = 0; y < NesScreenHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            const std::uint8_t* colors = frame->colors.data() + static_cast<std::ptrdiff_t>(y) * NesScreenWidth;
            for (int x = 0; x < NesScreenWidth; ++x) {
                const std::uint8_t value = colors[x];
                // The frame holds indexes into the colour table; one past its end is drawn black
                // instead of being looked up.
                const std::uint32_t c = value < colors_.colors().size() ? colors_[value] : Black;
                line[x] = qRgb(redOf(c), greenOf(c), blueOf(c));
            }
        }
    } else {
        // Wipes the last picture, which image_ would otherwise still hold.
        image_.fill(Qt::black);
    }
    painter.drawImage(QRect(0, 0, NesScreenWidth * ScreenScale, NesScreenHeight * ScreenScale), image_);
}
