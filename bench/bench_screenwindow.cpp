// What the Screen window adds to an edit of a byte it shows: the picker's OK
// on a linked byte, then everything the edit leaves to paint (events
// processed), with the Screen window open and with it closed. The capture is
// made here, a frame of 8 x 8 tiles drawn from every entry, so no engine is needed.
// Registered statically; bench_chromawick's main runs them once QApplication exists.
#include "benchprompts.h"
#include "colorpickerdialog.h"
#include "documentsession.h"
#include "editcommands.h"
#include "gamecapture.h"
#include "mainwindow.h"
#include "pagegrid.h"
#include "romdocument.h"
#include "screenwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr std::int32_t TableOffset = 0x1F0;
// The backdrop's byte: the entry most of a screen shows.
constexpr std::int32_t EditedByte = TableOffset;

const QByteArray Table = QByteArray::fromHex("0F211101 0F271707 0F2A1A0A 0F241404 0F162636 0F192939 0F122232 0F182838");

QByteArray nesImage()
{
    QByteArray rom("NES\x1A\x02\x01", 6);
    rom.append(QByteArray(10, '\0'));
    std::mt19937 rng(0x5C2EE);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 2 * 16384 + 8192; ++n)
        rom.append(static_cast<char>(byte(rng)));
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

bool waitExposed(QWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

struct Windows {
    QTemporaryDir dir;
    DocumentSession session;
    RomDocument& document = session.document();
    BenchPrompts prompts;
    std::unique_ptr<MainWindow> window;
    bool ready = false;

    explicit Windows(bool screenOpen)
    {
        const QString path = dir.filePath(QStringLiteral("game.nes"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(nesImage()) < 0)
            return;
        file.close();
        loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), prompts);
        window = std::make_unique<MainWindow>(session, prompts);
        window->show();
        if (!waitExposed(*window))
            return;
        prompts.file = path;
        window->action("open")->trigger();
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

class PaintCounter : public QObject {
public:
    std::int64_t paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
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
    EditCommands& edit = w->window->editCommands();
    std::uint8_t value = 0x2A;
    edit.setModalRunner([&value](QDialog& dialog) { emit static_cast<ColorPickerDialog&>(dialog).colorChosen(value); });
    const int cell = EditedByte - w->window->grid()->viewStart();
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    for (auto _ : state) {
        edit.pickColor(cell);
        QApplication::processEvents();
        value = value == 0x2A ? 0x27 : 0x2A;
    }
    qApp->removeEventFilter(&counter);
    QApplication::processEvents();
    const double each =
        state.iterations() > 0 ? static_cast<double>(counter.paints) / static_cast<double>(state.iterations()) : 0.0;
    state.SetLabel("paint events an iteration: " + std::to_string(each).substr(0, 4));
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(editLinkedByte, screen_closed, false)
    ->Name("ScreenWindow/edit_linked_byte_screen_closed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(editLinkedByte, screen_open, true)
    ->Name("ScreenWindow/edit_linked_byte_screen_open")
    ->Unit(benchmark::kMicrosecond);
