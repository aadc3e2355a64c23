// What the Screen window adds to an edit of a byte it shows: the picker's OK
// on a linked byte, then everything the edit leaves to paint (events
// processed), with the Screen window open and with it closed. The capture is
// made here, a frame of 8 x 8 tiles drawn from every entry, so no engine is needed.
// Registered statically; bench_chromawick's main runs them once QApplication exists.
#include "benchsupport.h"
#include "colorpickerdialog.h"
#include "editcommands.h"
#include "gamecapture.h"
#include "pagegrid.h"
#include "screenwindow.h"

#include <QDialog>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using namespace benchsupport;

constexpr std::int32_t TableOffset = 0x1F0;
// The backdrop's byte: the entry most of a screen shows.
constexpr std::int32_t EditedByte = TableOffset;

const QByteArray Table = QByteArray::fromHex("0F211101 0F271707 0F2A1A0A 0F241404 0F162636 0F192939 0F122232 0F182838");

QByteArray nesImage()
{
    QByteArray rom = noiseNesImage(0x5C2EE);
    rom.replace(TableOffset, Table.size(), Table);
    return rom;
}

// Half the screen the backdrop, the rest tiles of the other entries.
NesCapture screenCapture()
{
    NesCapture c;
    for (std::size_t i = 0; i < c.frame.ppu.palette.size(); ++i)
        c.frame.ppu.palette[i] = static_cast<std::uint8_t>(Table[static_cast<qsizetype>(i)]);
    c.palettes = {c.frame.ppu.palette};
    std::mt19937 rng(0x7173);
    std::uniform_int_distribution<int> entry(0, 31);
    for (int ty = 0; ty < NesScreenHeight / 8; ++ty)
        for (int tx = 0; tx < NesScreenWidth / 8; ++tx) {
            const int e = (tx + ty) % 2 == 0 ? 0 : paletteCell(entry(rng));
            for (int y = ty * 8; y < ty * 8 + 8; ++y)
                for (int x = tx * 8; x < tx * 8 + 8; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * NesScreenWidth + static_cast<std::size_t>(x);
                    c.entries.entries[i] = static_cast<std::uint8_t>(e);
                    c.frame.colors[i] = c.frame.ppu.palette[static_cast<std::size_t>(e)];
                }
        }
    return c;
}

struct Windows : BenchWindow {
    bool ready = false;

    explicit Windows(bool screenOpen)
    {
        if (!showAndOpen(nesImage()))
            return;
        document.history().setUndoLimit(100);
        window->gameCapture().set(screenCapture(), document.bytes().span());
        // Opened in both, so the closed one is a window that was there and went.
        window->action("screen")->trigger();
        auto* screen = window->toolWindow<ScreenWindow>(QStringLiteral("screen"));
        if (screen == nullptr || !waitExposed(*screen) || screen->links().at(0) != EditedByte)
            return;
        if (!screenOpen)
            screen->close();
        window->grid()->showOffset(EditedByte, PageGrid::PageStart::PageOfOffset);
        window->grid()->selectOffset(EditedByte);
        QApplication::processEvents();
        ready = screen->isVisible() == screenOpen && prompts.messages == 0;
    }
};

// The picker's OK on the backdrop's byte, two colours in turn, then everything the edit leaves to paint.
void editLinkedByte(benchmark::State& state, bool screenOpen)
{
    const auto w = std::make_unique<Windows>(screenOpen);
    if (!w->ready) {
        state.SkipWithError("the windows could not be set up");
        return;
    }
    timePickerEdits(state, *w->window, EditedByte);
}

}  // namespace

BENCHMARK_CAPTURE(editLinkedByte, screen_closed, false)
    ->Name("ScreenWindow/edit_linked_byte_screen_closed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(editLinkedByte, screen_open, true)
    ->Name("ScreenWindow/edit_linked_byte_screen_open")
    ->Unit(benchmark::kMicrosecond);
