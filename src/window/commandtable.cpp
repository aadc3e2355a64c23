/*
 * Describes the menus and commands as two constant tables, so that a caption, shortcut or
 * condition is changed in one row and not in code. A command row names its menu by a CommandMenu
 * value, which ties it to the row of menuTable with the same value; About uses MenuBar, which has
 * no row there. The conditions are plain functions over a CommandState, stored in the rows as
 * pointers and evaluated only when someone calls them with the current state. Slots are stored the
 * same way, as member pointers or small lambdas that get their objects when they run.
 */
#include "commandtable.h"

#include "editcommands.h"
#include "filecommands.h"
#include "gamecapture.h"
#include "mainwindow.h"
#include "pagegrid.h"
#include "romdocument.h"

// A document counts as present once it has a path, whatever its contents. Used as a condition by
// the Edit and View menus and by most commands, so a change here reaches all of them.
bool hasDocument(const CommandState& state)
{
    return !state.document.path().isEmpty();
}

// The narrower condition of the Screen command. It does not look at the document, although the
// View menu that holds Screen waits for hasDocument. The two are separate tests: the menu's says
// nothing about whether the command's shortcut may run.
bool hasCapture(const CommandState& state)
{
    return state.capture.hasCapture();
}

// The rows stand in the order File, Edit, View, Options. File and Options carry no condition,
// because Open, Quit, the options and the colour commands have to be reachable before a file is
// open. The access letters F, E, V and P must stay distinct, also from the A of About, which sits
// on the menu bar beside them.
const std::vector<MenuRow>& menuTable()
{
    // Built on the first call and kept until the program ends, so the order in which source files
    // are initialized does not matter.
    static const std::vector<MenuRow> rows = {
        {CommandMenu::File, "&File"},
        {CommandMenu::Edit, "&Edit", hasDocument},
        {CommandMenu::View, "&View", hasDocument},
        {CommandMenu::Options, "O&ptions"},
    };
    // A reference to the one constant table: callers may keep pointers to its rows, since the
    // vector never grows or moves.
    return rows;
}

// The designated initializers must follow the member order of CommandRow, and members left out
// take their defaults. Ids and shortcuts are each used once; with Qt, a key given to two live
// actions becomes ambiguous and triggers neither. Where a row lists two keys, as Goto does with F5
// and Ctrl+G, both belong to the one command. Rows of a menu stand together with their group
// numbers rising, so a new row belongs beside its group. Access letters are unique within each
// menu too.
const std::vector<CommandRow>& commandTable()
{
    using K = QKeySequence;
    using M = CommandMenu;
    // A disabled menu does not disable its actions' shortcuts: each command waits itself.
    // A command with no slot here is a tool window's (toolwindowtable.cpp) or an option's.
    static const std::vector<CommandRow> rows = {
        {.id = "open", .caption = "&Open...", .keys = {K(Qt::CTRL | Qt::Key_O)}, .menu = M::File, .group = 0,
         .slot = &FileCommands::open},
        {.id = "save", .caption = "&Save...", .keys = {K(Qt::CTRL | Qt::Key_S)}, .menu = M::File, .group = 0,
         .slot = [](CommandTargets& t) { (void)t.file.save(); }, .enabled = hasDocument},
        {.id = "saveAs", .caption = "Sa&ve As...", .keys = {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, .menu = M::File,
         .group = 0, .slot = &FileCommands::saveAs, .enabled = hasDocument},
        {.id = "applyPatch", .caption = "&Apply Patch...", .keys = {}, .menu = M::File, .group = 1,
         .slot = &FileCommands::applyPatch, .enabled = hasDocument},
        {.id = "exportPatch", .caption = "&Export IPS Patch...", .keys = {}, .menu = M::File, .group = 1,
         .slot = &FileCommands::exportPatch, .enabled = hasDocument},
        {.id = "exportBpsPatch", .caption = "Export &BPS Patch...", .keys = {}, .menu = M::File, .group = 1,
         .slot = &FileCommands::exportBpsPatch, .enabled = hasDocument},
        {.id = "compare", .caption = "&Compare With Original...", .keys = {}, .menu = M::File, .group = 1,
         .slot = &FileCommands::compareWithOriginal, .enabled = hasDocument},
        {.id = "runInEmulator", .caption = "&Run in Emulator", .keys = {K(Qt::CTRL | Qt::Key_R)}, .menu = M::File,
         .group = 2, .slot = &FileCommands::runInEmulator, .enabled = hasDocument},
        // No key for Quit: closing the program must not be one stray key away.
        {.id = "quit", .caption = "&Quit", .keys = {}, .menu = M::File, .group = 3,
         .slot = [](CommandTargets& t) { t.window.close(); }},

        // Their text and enabling are the history's: only while there is a step to take back or again.
        {.id = "undo", .caption = "&Undo", .keys = {K(Qt::CTRL | Qt::Key_Z)}, .menu = M::Edit, .group = 0,
         .slot = CommandSlot::undo()},
        {.id = "redo", .caption = "&Redo", .keys = {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)},
         .menu = M::Edit, .group = 0, .slot = CommandSlot::redo()},
        {.id = "goto", .caption = "&Goto", .keys = {K(Qt::Key_F5), K(Qt::CTRL | Qt::Key_G)}, .menu = M::Edit,
         .group = 1, .slot = &EditCommands::gotoOffset, .enabled = hasDocument},
        {.id = "find", .caption = "&Find", .keys = {K(Qt::Key_F3), K(Qt::CTRL | Qt::Key_F)}, .menu = M::Edit,
         .group = 1, .slot = &EditCommands::find, .enabled = hasDocument},
        {.id = "findNext", .caption = "Find &Next", .keys = {K(Qt::Key_F4)}, .menu = M::Edit, .group = 1,
         .slot = &EditCommands::findNext, .enabled = hasDocument},
        {.id = "findPrevious", .caption = "Find &Previous", .keys = {K(Qt::SHIFT | Qt::Key_F4)}, .menu = M::Edit,
         .group = 1, .slot = &EditCommands::findPrevious, .enabled = hasDocument},
        {.id = "findAll", .caption = "Find &All...", .keys = {K(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}, .menu = M::Edit,
         .group = 1, .slot = {}, .enabled = hasDocument},
        {.id = "nextChange", .caption = "Next C&hange", .keys = {K(Qt::Key_F9)}, .menu = M::Edit, .group = 2,
         .slot = &EditCommands::nextChange, .enabled = hasDocument},
        {.id = "previousChange", .caption = "Pre&vious Change", .keys = {K(Qt::SHIFT | Qt::Key_F9)}, .menu = M::Edit,
         .group = 2, .slot = &EditCommands::previousChange, .enabled = hasDocument},
        {.id = "copyValue", .caption = "&Copy Value", .keys = {K(Qt::CTRL | Qt::Key_C)}, .menu = M::Edit, .group = 3,
         .slot = &EditCommands::copyValue, .enabled = hasDocument},
        {.id = "copyOffset", .caption = "Copy &Offset", .keys = {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
         .menu = M::Edit, .group = 3, .slot = &EditCommands::copyOffset, .enabled = hasDocument},
        {.id = "copyGameGenieCodes", .caption = "Copy Game Genie Co&des", .keys = {}, .menu = M::Edit, .group = 3,
         .slot = &EditCommands::copyGameGenieCodes, .enabled = hasDocument},

        {.id = "tilePreview", .caption = "&Tile Preview", .keys = {K(Qt::Key_F6)}, .menu = M::View, .group = 0,
         .slot = {}, .enabled = hasDocument},
        {.id = "romInformation", .caption = "ROM &Information", .keys = {K(Qt::CTRL | Qt::Key_I)}, .menu = M::View,
         .group = 0, .slot = {}, .enabled = hasDocument},
        {.id = "game", .caption = "&Game", .keys = {K(Qt::Key_F12)}, .menu = M::View, .group = 0, .slot = {},
         .enabled = hasDocument},
        {.id = "screen", .caption = "&Screen", .keys = {K(Qt::SHIFT | Qt::Key_F12)}, .menu = M::View, .group = 0,
         .slot = {}, .enabled = hasCapture},

        // The options: their checked state is the only record of them (MainWindow::options).
        {.id = "disableXEditing", .caption = "&Disable editing \"X\" bytes", .keys = {K(Qt::Key_F7)},
         .menu = M::Options, .group = 0, .slot = {}, .enabled = nullptr, .checkable = true, .checked = true},
        {.id = "hideUnlikelyValues", .caption = "&Hide unlikely values", .keys = {K(Qt::Key_F8)}, .menu = M::Options,
         .group = 0, .slot = &PageGrid::showScrollPage, .enabled = nullptr, .checkable = true, .checked = true},
        {.id = "markChangedBytes", .caption = "&Mark changed bytes", .keys = {}, .menu = M::Options, .group = 0,
         .slot = &PageGrid::showScrollPage, .enabled = nullptr, .checkable = true, .checked = true},
        // The colours for this run only: nothing is stored, so the next start reads nes.pal again.
        {.id = "colorTable", .caption = "Color &Table...", .keys = {}, .menu = M::Options, .group = 1,
         .slot = &MainWindow::loadColorTable},
        {.id = "defaultColors", .caption = "Def&ault Colors", .keys = {}, .menu = M::Options, .group = 1,
         .slot = &MainWindow::restoreStartColors},

        {.id = "about", .caption = "&About", .keys = {}, .menu = M::MenuBar, .group = 0,
         .slot = &MainWindow::showAbout},
    };
    // Of the three checkable rows, two name PageGrid::showScrollPage as their slot and
    // disableXEditing names none. All three start checked, and they pass nullptr as condition, so
    // they do not depend on a document.
    return rows;
}
