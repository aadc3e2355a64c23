#pragma once

#include "colortable.h"
#include "rombuffer.h"

#include <cstdint>
#include <optional>

class RomDocument;
class UserPrompts;

// What the dialogs may use of the window that opens them: the selection, the
// page scroll value, drawing a page, the document, the colours and the prompts.
// The main window implements it; tests pass a recording stand-in.
class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The selected offset: nothing when the selection record does not read as one.
    virtual std::optional<std::uint32_t> selectedOffset() const = 0;
    virtual void setSelectedOffset(std::uint32_t offset) = 0;

    // The page scroll value; setting it draws that page when it changes.
    virtual int scrollValue() const = 0;
    virtual void setScrollValue(int value) = 0;

    // Draws the page that begins at start, nothing else.
    virtual void renderPage(std::int32_t start) = 0;
    // Shows grid cell k's value and colour as the selected value.
    virtual void showCellValue(int k) = 0;

    virtual RomDocument& document() = 0;
    virtual const ColorTable& colors() const = 0;
    virtual UserPrompts& prompts() = 0;
};

// Redraws the 160-byte page the scroll bar stands on. A view that a go-to or a
// find left at an offset off that grid moves back to the start of its page.
inline void renderScrollPage(EditorHost& host)
{
    host.renderPage(host.scrollValue() * PageSize);
}
