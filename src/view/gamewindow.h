#pragma once

#include "palette.h"
#include "toolwindow.h"

#include <QImage>

#include <cstdint>

class GameCapture;
class NesEngine;
class QPainter;
class QPushButton;
class RomDocument;
class UserPrompts;

// The Game window: the document's bytes as they are, unsaved edits included,
// running in the NES engine, the screen at twice its size in the colour
// table's colours. It runs while shown and not paused, takes the pad from the
// keyboard while it has the focus, and Capture keeps the frame shown, the
// state before it and the palettes of the last two seconds. No sound.
class GameWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr QPoint ScreenPosition{8, 8};
    static constexpr int ScreenScale = 2;
    static constexpr int ClientWidth = 528;
    static constexpr int ClientHeight = 528;

    // Owned by owner, a tool window of it; the engine and the capture outlive it.
    GameWindow(const RomDocument& document, NesEngine& engine, GameCapture& capture, const Palette& colors,
               UserPrompts& prompts, QWidget* owner);
    ~GameWindow() override;

    // Another file became the document: the game stops and the screen is black until Restart.
    void documentOpened() override;
    // Runs the bytes as they are now from the start.
    void restart();
    // Keeps what the engine shows now as the session's capture.
    void capture();
    // The engine stops for good (the program is quitting).
    void stopGame();

    // The buttons held now, as the pad reports them.
    std::uint8_t pad() const;
    // The screen as last painted, 256 × 240 (the window shows it doubled).
    const QImage& screenImage() const { return image_; }
    QWidget* screen() const { return screen_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* restartButton() const { return restartButton_; }
    QPushButton* captureButton() const { return captureButton_; }

    // The pad's button for a key; 0 for any other key.
    static std::uint8_t buttonOfKey(int key);

protected:
    // The pad's keys and Space are the game's, whatever the main window's commands hold.
    bool claimsKey(const QKeyEvent& key, const QWidget* focus) const override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class GameScreen;

    // Runs exactly while a game is started, the window shown and Pause not checked.
    void followRunning();
    void startGame();
    void paintScreen(QPainter& painter);

    const RomDocument& document_;
    NesEngine& engine_;
    GameCapture& capture_;
    const Palette& colors_;
    UserPrompts& prompts_;
    bool everShown_ = false;
    QImage image_;

    QWidget* screen_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* restartButton_ = nullptr;
    QPushButton* captureButton_ = nullptr;
};
