/*
 * Looks for a colour run and moves the host's page and selection to it.
 */
#include "findcolorrun.h"

#include "editorhost.h"
#include "prompts.h"
#include "romdocument.h"

void findColorRun(EditorHost& host, std::int64_t start, const ColorRun& run)
{
    const std::optional<std::int32_t> hit = locateRun(host.document().bytes(), start, run);
    if (!hit) {
        host.prompts().showMessage(QStringLiteral("String not found."), QStringLiteral("Find..."),
                                   UserPrompts::Icon::Information);
        return;
    }
    // Setting the scroll value may draw its own page, so the hit's page is drawn after it.
    host.setScrollValue(*hit / PageSize);
    host.renderPage(*hit);
    host.setSelectedOffset(static_cast<std::uint32_t>(*hit));
    host.showCellValue(0);
}
