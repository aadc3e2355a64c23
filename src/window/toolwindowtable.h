#pragma once

#include <functional>
#include <vector>

class DocumentSession;
class EditCommands;
class GameCapture;
class NesEngine;
class ToolWindow;
class QWidget;
class UserPrompts;

// What a tool window can be made from.
struct ToolWindowContext {
    DocumentSession& session;
    UserPrompts& prompts;
    EditCommands& edit;
    GameCapture& capture;
    // The NES engine, made the first time a window asks for it.
    std::function<NesEngine&()> engine;
    QWidget* owner;
};

// One tool window: the command that shows it, and how it is made. The main
// window makes it on that command's first use and keeps it; it routes the
// window's requests to the grid, tells it of every open, and tears it down.
struct ToolWindowRow {
    const char* command;
    // A new window owned by context.owner, connected to whatever else it needs.
    ToolWindow* (*make)(const ToolWindowContext& context);
};

const std::vector<ToolWindowRow>& toolWindowTable();
