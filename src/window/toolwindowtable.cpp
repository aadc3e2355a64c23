#include "toolwindowtable.h"

#include "editcommands.h"
#include "findallwindow.h"
#include "rominfowindow.h"
#include "tilepreview.h"

const std::vector<ToolWindowRow>& toolWindowTable()
{
    static const std::vector<ToolWindowRow> rows = {
        {"romInformation",
         [](const ToolWindowContext& c) -> ToolWindow* { return new RomInfoWindow(c.document, c.selection, c.owner); }},
        {"tilePreview",
         [](const ToolWindowContext& c) -> ToolWindow* {
             return new TilePreviewWindow(c.document, c.selection, c.colors, c.owner);
         }},
        // The search behind the list stays the Edit commands': Find Next repeats its pattern.
        {"findAll",
         [](const ToolWindowContext& c) -> ToolWindow* {
             auto* window = new FindAllWindow(c.document, c.prompts, c.owner);
             EditCommands* edit = &c.edit;
             QObject::connect(window, &FindAllWindow::patternSearched, edit, &EditCommands::setLastPattern);
             QObject::connect(window, &FindAllWindow::paletteDumpRequested, edit,
                              [edit, window] { edit->searchPaletteDump(*window); });
             return window;
         }},
    };
    return rows;
}
