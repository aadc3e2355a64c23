#include "toolwindowtable.h"

#include "documentsession.h"
#include "editcommands.h"
#include "findallwindow.h"
#include "gamewindow.h"
#include "rominfowindow.h"
#include "tilepreviewwindow.h"

const std::vector<ToolWindowRow>& toolWindowTable()
{
    static const std::vector<ToolWindowRow> rows = {
        {"romInformation",
         [](const ToolWindowContext& c) -> ToolWindow* { return new RomInfoWindow(c.session, c.owner); }},
        {"tilePreview",
         [](const ToolWindowContext& c) -> ToolWindow* {
             return new TilePreviewWindow(c.session.document(), c.session.selection(), c.session.palette(), c.owner);
         }},
        // The search behind the list stays the Edit commands': Find Next repeats its pattern.
        {"findAll",
         [](const ToolWindowContext& c) -> ToolWindow* {
             auto* window = new FindAllWindow(c.session.document(), c.prompts, c.owner);
             EditCommands* edit = &c.edit;
             QObject::connect(window, &FindAllWindow::patternSearched, edit, &EditCommands::setLastPattern);
             QObject::connect(window, &FindAllWindow::paletteDumpRequested, edit,
                              [edit, window] { edit->searchPaletteDump(*window); });
             return window;
         }},
        // Made with its engine, so F12 shows it where it was.
        {"game",
         [](const ToolWindowContext& c) -> ToolWindow* {
             return new GameWindow(c.session.document(), c.engine(), c.capture, c.session.palette(), c.prompts,
                                   c.owner);
         }},
    };
    return rows;
}
