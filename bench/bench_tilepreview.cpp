// What the tile preview costs on the real windows: an edit of a palette byte
// through the picker's path, both windows painted (events processed), with the
// preview open, closed, and never opened; an edit of a byte the preview does
// not show; and the preview's own redraw of a page of 256 tiles, its swatches
// and lines, without and with its painting.
// Registered statically; bench_chromawick's main runs them once QApplication exists.
#include "benchsupport.h"
#include "colorpickerdialog.h"
#include "editcommands.h"
#include "pagegrid.h"
#include "tilepreviewwindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QScrollBar>

namespace {

using namespace benchsupport;

// Two PRG banks and one of CHR, as small NES games have; the palette sits in PRG.
constexpr std::int32_t PaletteOffset = 0x100;
// One of the palette's four, so the palette stays where it is; and a byte of
// PRG ROM far from it, neither on the CHR page shown nor in the palette.
constexpr std::int32_t PaletteByte = PaletteOffset + 2;
constexpr std::int32_t UnseenByte = 0x2000;

QByteArray nesImage()
{
    QByteArray rom = noiseNesImage(0x711E5);
    rom.replace(PaletteOffset, 4, QByteArray("\x0F\x16\x27\x30", 4));
    return rom;
}

enum class Preview { NeverOpened, Closed, Open, OpenHeld };

// A main window over the image with the palette selected; its preview as asked.
struct Windows : BenchWindow {
    bool ready = false;

    Windows(Preview preview, std::int32_t edited)
    {
        if (!showAndOpen(nesImage()))
            return;
        // PRG ROM is noise, mostly "X" cells, which the picker is to change too.
        window->action("disableXEditing")->setChecked(false);
        // Millions of edits would make millions of steps; the oldest go, in every variant alike.
        document.history().setUndoLimit(100);
        window->grid()->showOffset(PaletteOffset, PageGrid::PageStart::PageOfOffset);
        window->grid()->selectOffset(PaletteOffset);
        if (preview != Preview::NeverOpened) {
            window->action("tilePreview")->trigger();
            if (!waitExposed(*window->toolWindow<TilePreviewWindow>("tilePreview")))
                return;
        }
        if (preview == Preview::OpenHeld)
            window->toolWindow<TilePreviewWindow>("tilePreview")->holdPaletteBox()->setChecked(true);
        window->grid()->showOffset(edited, PageGrid::PageStart::PageOfOffset);
        window->grid()->selectOffset(edited);
        if (preview == Preview::Closed)
            window->toolWindow<TilePreviewWindow>("tilePreview")->close();
        QApplication::processEvents();
        const bool shown = window->toolWindow<TilePreviewWindow>("tilePreview") != nullptr && window->toolWindow<TilePreviewWindow>("tilePreview")->isVisible();
        const bool open = preview == Preview::Open || preview == Preview::OpenHeld;
        ready = document.size() > edited && prompts.messages == 0 && shown == open &&
                (!open || window->toolWindow<TilePreviewWindow>("tilePreview")->paletteOffset() == PaletteOffset);
    }
};

// The picker's OK on the selected byte, two colours in turn, then everything
// the edit leaves to paint.
void editByte(benchmark::State& state, Preview preview, std::int32_t edited)
{
    // Made for each run, untimed, so every run starts alike and nothing outlives QApplication.
    const auto w = std::make_unique<Windows>(preview, edited);
    if (!w->ready) {
        state.SkipWithError("the windows could not be set up");
        return;
    }
    timePickerEdits(state, *w->window, edited);
    if (w->document.bytes()[edited] != 0x27 && w->document.bytes()[edited] != 0x2A)
        state.SkipWithError("the edits did not reach the document");
}

// The preview's own redraw of a new page, as its scroll bar asks for it (CHR
// ROM's two pages in turn): the swatches and the lines, and the page decoded
// and drawn into its kept image, by the tile area's paint or, without
// painting, by the read of image(); with painting, its paint events too.
void previewRedraw(benchmark::State& state, bool paint)
{
    const auto w = std::make_unique<Windows>(Preview::Open, PaletteByte);
    if (!w->ready) {
        state.SkipWithError("the windows could not be set up");
        return;
    }
    TilePreviewWindow& preview = *w->window->toolWindow<TilePreviewWindow>("tilePreview");
    QScrollBar& pages = *preview.chrScrollBar();
    if (pages.maximum() != 1) {
        state.SkipWithError("CHR ROM is not two pages");
        return;
    }
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    for (auto _ : state) {
        pages.setValue(1 - pages.value());
        if (paint)
            QApplication::processEvents();
        benchmark::DoNotOptimize(preview.image().constBits());
    }
    qApp->removeEventFilter(&counter);
    QApplication::processEvents();
    paintLabel(state, counter);
    state.SetItemsProcessed(state.iterations() * TilesPerPage);
}

}  // namespace

BENCHMARK_CAPTURE(editByte, preview_never_opened, Preview::NeverOpened, PaletteByte)
    ->Name("TilePreview/edit_palette_byte_preview_never_opened")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(editByte, preview_closed, Preview::Closed, PaletteByte)
    ->Name("TilePreview/edit_palette_byte_preview_closed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(editByte, preview_open, Preview::Open, PaletteByte)
    ->Name("TilePreview/edit_palette_byte_preview_open")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(editByte, unseen_closed, Preview::Closed, UnseenByte)
    ->Name("TilePreview/edit_unseen_byte_preview_closed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(editByte, unseen_open, Preview::OpenHeld, UnseenByte)
    ->Name("TilePreview/edit_unseen_byte_preview_open_held")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(previewRedraw, no_paint, false)->Name("TilePreview/redraw")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(previewRedraw, processEvents, true)
    ->Name("TilePreview/redraw_processEvents")
    ->Unit(benchmark::kMicrosecond);
