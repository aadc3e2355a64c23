#include "findcolorrun.h"

#include "editorhost.h"
#include "prompts.h"
#include "romdocument.h"

void FindColorRun(EditorHost& host, std::int64_t start, const ColorRun& run)
{
    const std::optional<std::int32_t> hit = LocateRun(host.Document().Bytes(), start, run);
    if (!hit) {
        host.Prompts().ShowMessage(QStringLiteral("String not found."), QStringLiteral("Find..."),
                                   UserPrompts::Icon::Information);
        return;
    }
    host.SetScrollValue(*hit / PageSize);
    host.RenderPage(*hit);
    host.SetSelectedOffset(static_cast<std::uint32_t>(*hit));
    host.ShowCellValue(0);
}
