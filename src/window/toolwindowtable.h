#pragma once

#include "colortable.h"

#include <vector>

class EditCommands;
class RomDocument;
class Selection;
class ToolWindow;
class QWidget;
class UserPrompts;

// What a tool window can be made from.
struct ToolWindowContext {
    const RomDocument& document;
    Selection& selection;
    const ColorTable& colors;
    UserPrompts& prompts;
    EditCommands& edit;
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
