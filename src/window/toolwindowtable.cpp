#include "toolwindowtable.h"

#include "documentsession.h"
#include "editcommands.h"
#include "findallwindow.h"
#include "gamecapture.h"
#include "gamewindow.h"
#include "hextext.h"
#include "imagefile.h"
#include "rominfowindow.h"
#include "saveimage.h"
#include "screenwindow.h"
#include "tilepreviewwindow.h"

const std::vector<ToolWindowRow>& toolWindowTable()
{
    static const std::vector<ToolWindowRow> rows = {
        {"romInformation",
         [](const ToolWindowContext& c) -> ToolWindow* { return new RomInfoWindow(c.session, c.owner); }},
        {"tilePreview",
         [](const ToolWindowContext& c) -> ToolWindow* {
             auto* window =
                 new TilePreviewWindow(c.session.document(), c.session.selection(), c.session.palette(), c.owner);
             const RomDocument* document = &c.session.document();
             UserPrompts* prompts = &c.prompts;
             QObject::connect(window, &TilePreviewWindow::saveImageRequested, window, [window, document, prompts] {
                 const QString suffix = QStringLiteral("-tiles-") + hexText(window->tileStart()) + QStringLiteral(".png");
                 saveImage(*prompts, window->sheetImage(), proposedImagePath(document->path(), suffix));
             });
             return window;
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
        // The picker and the image are the commands' own, as for the grid's cells.
        {"screen",
         [](const ToolWindowContext& c) -> ToolWindow* {
             auto* window = new ScreenWindow(c.session.document(), c.session.selection(), c.session.palette(),
                                             c.capture, c.owner);
             EditCommands* edit = &c.edit;
             const RomDocument* document = &c.session.document();
             UserPrompts* prompts = &c.prompts;
             QObject::connect(window, &ScreenWindow::pickRequested, edit, &EditCommands::pickColorAt);
             QObject::connect(window, &ScreenWindow::saveImageRequested, window, [window, document, prompts] {
                 saveImage(*prompts, window->screenImage(),
                           proposedImagePath(document->path(), QStringLiteral("-screen.png")));
             });
             return window;
         }},
    };
    return rows;
}
