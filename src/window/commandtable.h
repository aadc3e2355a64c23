#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class EditCommands;
class FileCommands;
class GameCapture;
class MainWindow;
class PageGrid;
class RomDocument;

// Where a command's item stands: in one of the menus, or on the menu bar itself.
enum class CommandMenu { File, Edit, View, Options, MenuBar };

// What the commands' predicates read.
struct CommandState {
    const RomDocument& document;
    const GameCapture& capture;
};
// Whether a command can run now; the window asks again whenever the state may have changed.
using CommandPredicate = bool (*)(const CommandState&);

// From the first successful open on there is a document to work on.
bool hasDocument(const CommandState& state);
// From a Capture in the Game window until the next capture or open.
bool hasCapture(const CommandState& state);

// What a command's slot runs on.
struct CommandTargets {
    MainWindow& window;
    FileCommands& file;
    EditCommands& edit;
    PageGrid& grid;
};

// What triggering a command does: a slot of one of the targets, a function of
// them, or nothing (an option that only holds its state, or a command a tool
// window's row shows). Undo and Redo are the history's own actions.
class CommandSlot {
public:
    enum class Kind { None, Runs, Undo, Redo };

    CommandSlot() = default;
    template <class Function>
        requires std::is_invocable_v<Function, CommandTargets&>
    CommandSlot(Function run) : kind_(Kind::Runs), run_(std::move(run))
    {
    }
    template <class Target>
    CommandSlot(void (Target::*slot)()) : kind_(Kind::Runs), run_([slot](CommandTargets& t) { (target<Target>(t).*slot)(); })
    {
    }
    static CommandSlot undo() { return CommandSlot(Kind::Undo); }
    static CommandSlot redo() { return CommandSlot(Kind::Redo); }

    Kind kind() const { return kind_; }
    void run(CommandTargets& targets) const
    {
        if (run_)
            run_(targets);
    }

private:
    explicit CommandSlot(Kind kind) : kind_(kind) {}

    template <class Target>
    static Target& target(CommandTargets& t)
    {
        if constexpr (std::is_same_v<Target, FileCommands>)
            return t.file;
        else if constexpr (std::is_same_v<Target, EditCommands>)
            return t.edit;
        else if constexpr (std::is_same_v<Target, PageGrid>)
            return t.grid;
        else
            return t.window;
    }

    Kind kind_ = Kind::None;
    std::function<void(CommandTargets&)> run_;
};

// One command: its action, its place in the menus, what it runs and when it can.
struct CommandRow {
    const char* id;                 // action(id) finds it
    const char* caption;            // with its access key
    QList<QKeySequence> keys;       // the first shows in the menu; every one acts
    CommandMenu menu = CommandMenu::File;
    int group = 0;                  // a separator stands between two groups of a menu
    CommandSlot slot;
    CommandPredicate enabled = nullptr;  // nothing: always enabled
    bool checkable = false;
    bool checked = false;           // at start, for a checkable one
};

// One menu of the menu bar, in the bar's order.
struct MenuRow {
    CommandMenu menu;
    const char* caption;
    CommandPredicate enabled = nullptr;
};

// Every command in menu order; items of the menu bar itself follow the menus.
const std::vector<CommandRow>& commandTable();
const std::vector<MenuRow>& menuTable();
