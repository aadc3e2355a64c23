#pragma once

#include "pagegrid.h"

#include <QWidget>

#include <cstdint>

class QKeyEvent;

// A tool window of a fixed size: a title and a close box, nothing else in its frame.
inline constexpr Qt::WindowFlags FixedToolWindowFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// A window of its own beside the main window (its owner) showing part of the
// document: the ROM information, the tile preview, the Find All list. Made by
// the main window on first use and kept, it stays above its owner and follows
// one rule for the keys:
// - a key the window claims (claimsKey) is its own while it has the focus;
// - Alt with a letter or digit is one of its own access keys, never one of the
//   owner's menu bar or buttons, and does nothing when it has no such key; Alt
//   alone and F10 do nothing;
// - every other key the focused widget leaves (a text box keeps its editing
//   keys) reaches the owner's commands: Qt keeps an owner's window shortcuts
//   live while a tool window of it is active.
// It never moves the main view itself: it asks, with showRequested and selectRequested.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(QWidget* owner, Qt::WindowFlags flags = Qt::Tool);
    ~ToolWindow() override;

    // Shows the window, or brings an open one forward, and gives it the keys.
    // The first time it stands beside its owner, kept on the owner's screen.
    void present();
    // Another file became the document: what the window held of the last one goes.
    virtual void documentOpened() {}

signals:
    // The main view should move to offset, placing its page by start.
    void showRequested(std::int32_t offset, PageGrid::PageStart start);
    // The main view should select offset, as a click on its cell would.
    void selectRequested(std::int32_t offset);

protected:
    // Called by present() once the window is up and forward: where its keys go first.
    virtual void presented() {}
    // A key the window takes for itself while focus (a widget of it, or none) has
    // the keys, before any command of the owner could.
    virtual bool claimsKey(const QKeyEvent& key, const QWidget* focus) const;
    // Both requests: the main view moves to offset and selects it.
    void requestShowAndSelect(std::int32_t offset, PageGrid::PageStart start);

    bool event(QEvent* event) override;

private:
    class KeyCatcher;

    // What an access key does: a button is pressed, a label's buddy takes the
    // focus; several with one key take the focus in turn.
    void pressAccessKey(int key);
    void placeBesideOwner();
    void keepOnScreen();

    bool placed_ = false;
    KeyCatcher* catcher_ = nullptr;
};
