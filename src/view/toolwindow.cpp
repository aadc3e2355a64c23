#include "toolwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

Qt::KeyboardModifiers modifiersOf(const QKeyEvent& key)
{
    return key.modifiers() & ~Qt::KeypadModifier;
}

// Alt (with or without Shift) and a letter or digit: what access keys answer to.
bool isAccessKey(const QKeyEvent& key)
{
    const bool letter = (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) ||
                        (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9);
    return letter && (modifiersOf(key) & ~Qt::ShiftModifier) == Qt::AltModifier;
}

// The keys that reach a menu bar; a tool window has none.
bool isMenuBarKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Alt)
        return (modifiersOf(key) & ~(Qt::AltModifier | Qt::ShiftModifier)) == Qt::NoModifier;
    return key.key() == Qt::Key_F10 && modifiersOf(key) == Qt::NoModifier;
}

QString accessTextOf(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->buddy() != nullptr ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return {};
}

// The widget an access key gives the focus to: a label's buddy, or the control itself.
QWidget* accessTarget(QWidget* owner)
{
    if (auto* label = qobject_cast<QLabel*>(owner))
        return label->buddy();
    return owner;
}

}  // namespace

// Takes the one key press whose shortcut override the window took for the
// rule, before the widget with the focus could type its letter; the press is
// the window's to act on, wherever Qt sends it.
class ToolWindow::KeyCatcher : public QObject {
public:
    explicit KeyCatcher(ToolWindow& window) : QObject(&window), window_(window) {}

    void catchNextPress()
    {
        if (!catching_)
            QCoreApplication::instance()->installEventFilter(this);
        catching_ = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        QCoreApplication::instance()->removeEventFilter(this);
        catching_ = false;
        if (!inWindow(watched))
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (isMenuBarKey(key))
            return true;
        if (!isAccessKey(key))
            return false;
        window_.pressAccessKey(key.key());
        return true;
    }

private:
    // The press reaches the window's platform window first, or (sent by a test) a widget of it.
    bool inWindow(QObject* receiver) const
    {
        if (receiver == window_.windowHandle())
            return true;
        const auto* widget = qobject_cast<QWidget*>(receiver);
        return widget != nullptr && (widget == &window_ || window_.isAncestorOf(widget));
    }

    ToolWindow& window_;
    bool catching_ = false;
};

ToolWindow::ToolWindow(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags), catcher_(new KeyCatcher(*this))
{
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::present()
{
    const bool first = !placed_;
    if (first)
        placeBesideOwner();
    // A window that comes up is on top already; one that is open comes forward.
    if (isVisible())
        raise();
    else
        show();
    if (first)
        keepOnScreen();
    activateWindow();
    presented();
}

// Beside the main window, where it hides nothing of the grid.
void ToolWindow::placeBesideOwner()
{
    placed_ = true;
    if (const QWidget* owner = parentWidget())
        move(owner->window()->frameGeometry().topRight() + QPoint(8, 0));
}

// Shown, its frame is known: it goes back onto the screen where it ran past an edge.
void ToolWindow::keepOnScreen()
{
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : this;
    const QScreen* s = owner->screen();
    if (s == nullptr)
        return;
    const QRect room = s->availableGeometry();
    QRect place = frameGeometry();
    if (place.right() > room.right())
        place.moveRight(room.right());
    if (place.bottom() > room.bottom())
        place.moveBottom(room.bottom());
    place.moveTopLeft({std::max(place.left(), room.left()), std::max(place.top(), room.top())});
    move(place.topLeft());
}

bool ToolWindow::claimsKey(const QKeyEvent&, const QWidget*) const
{
    return false;
}

void ToolWindow::requestShowAndSelect(std::int32_t offset, PageGrid::PageStart start)
{
    emit showRequested(offset, start);
    emit selectRequested(offset);
}

// A shortcut override taken here keeps the key from every shortcut, the
// owner's included; the key press then goes to the widget with the focus.
bool ToolWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (claimsKey(key, focusWidget())) {
            event->accept();
            return true;
        }
        if (isAccessKey(key) || isMenuBarKey(key)) {
            event->accept();
            catcher_->catchNextPress();
            return true;
        }
    }
    return QWidget::event(event);
}

void ToolWindow::pressAccessKey(int key)
{
    std::vector<QWidget*> owners;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!w->isVisibleTo(this) || !w->isEnabled() || accessTarget(w) == nullptr)
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(accessTextOf(*w));
        if (!mnemonic.isEmpty() && mnemonic[0].key() == key)
            owners.push_back(w);
    }
    if (owners.empty())
        return;
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (owners.size() > 1) {
        const auto focused = std::find_if(owners.begin(), owners.end(),
                                          [](QWidget* w) { return accessTarget(w)->hasFocus(); });
        const auto next = focused == owners.end() || focused + 1 == owners.end() ? owners.begin() : focused + 1;
        accessTarget(*next)->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    // As Qt's own: a button is pressed where it is, a label gives its buddy the focus.
    QWidget* target = accessTarget(owners.front());
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (target != owners.front() && target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::ShortcutFocusReason);
    if (button != nullptr)
        button->animateClick();
}
