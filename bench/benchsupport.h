#pragma once

// What the figures on the real windows share: a main window over a fresh
// session, shown and given a file through File > Open; the wait for the
// platform to expose a window; a count of the paint events; and the NES
// engine and cc65's hello sample for the figures of a running game.

#include "benchprompts.h"
#include "colorpickerdialog.h"
#include "colortable.h"
#include "documentsession.h"
#include "editcommands.h"
#include "mainwindow.h"
#include "pagegrid.h"
#include "nescore.h"
#include "romdocument.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace benchsupport {

// Whether the platform exposed widget within five seconds.
inline bool waitExposed(QWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

// Counts paint events anywhere in the application, to show what a figure includes.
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

inline void paintLabel(benchmark::State& state, const PaintCounter& counter)
{
    const double each = state.iterations() > 0 ? static_cast<double>(counter.paints) / static_cast<double>(state.iterations()) : 0.0;
    state.SetLabel("paint events an iteration: " + std::to_string(each).substr(0, 4));
}

// Two PRG banks and one of CHR, as small NES games have, all noise from seed.
inline QByteArray noiseNesImage(std::uint32_t seed)
{
    QByteArray rom("NES\x1A\x02\x01", 6);
    rom.append(QByteArray(10, '\0'));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 2 * 16384 + 8192; ++n)
        rom.append(static_cast<char>(byte(rng)));
    return rom;
}

// A main window over a fresh session, with the palette file beside the executable loaded.
struct BenchWindow {
    QTemporaryDir dir;
    DocumentSession session;
    RomDocument& document = session.document();
    BenchPrompts prompts;
    std::unique_ptr<MainWindow> window;

    // Shows the window and, once the platform exposes it, opens path through
    // File > Open; false when it was never exposed.
    bool showAndOpen(const QString& path)
    {
        loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), prompts);
        window = std::make_unique<MainWindow>(session, prompts);
        window->show();
        prompts.file = path;
        if (!waitExposed(*window))
            return false;
        window->action(QStringLiteral("open"))->trigger();
        return true;
    }

    // image written into dir as game.nes, then opened as above; false when it
    // could not be written or the window was never exposed.
    bool showAndOpen(const QByteArray& image)
    {
        const QString path = dir.filePath(QStringLiteral("game.nes"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) < 0)
            return false;
        file.close();
        return showAndOpen(path);
    }
};

// The engine the tests unpack into the build tree, when none is named or installed.
inline void findCore()
{
    if (QFileInfo::exists(NesCore::libraryPath()))
        return;
    const QString unpacked = QCoreApplication::applicationDirPath() + QStringLiteral("/../nes-core") +
                             NesCore::defaultLibraryPath();
    if (QFileInfo::exists(unpacked))
        qputenv("CHROMAWICK_LIBRETRO_CORE", QFileInfo(unpacked).canonicalFilePath().toLocal8Bit());
}

// cc65's hello sample built into folder; the path, or nothing when cc65 is missing.
inline QString buildHello(const QTemporaryDir& folder)
{
    const QString cl65 = QStandardPaths::findExecutable(QStringLiteral("cl65"));
    const QString source = folder.filePath(QStringLiteral("hello.c"));
    if (cl65.isEmpty() || !QFile::copy(QStringLiteral("/usr/share/cc65/samples/hello.c"), source))
        return {};
    const QString rom = folder.filePath(QStringLiteral("hello.nes"));
    QProcess build;
    build.setWorkingDirectory(folder.path());
    build.start(cl65, {QStringLiteral("-t"), QStringLiteral("nes"), QStringLiteral("-O"), source, QStringLiteral("-o"), rom});
    if (!build.waitForFinished(60000) || build.exitCode() != 0)
        return {};
    return rom;
}

// The picker's OK on the byte at offset (shown on the grid's page), two
// colours in turn, then everything the edit leaves to paint; the paint events
// an edit go in the figure's label.
inline void timePickerEdits(benchmark::State& state, MainWindow& window, std::int32_t offset)
{
    EditCommands& edit = window.editCommands();
    std::uint8_t value = 0x2A;
    edit.setModalRunner([&value](QDialog& dialog) { emit static_cast<ColorPickerDialog&>(dialog).colorChosen(value); });
    const int cell = offset - window.grid()->viewStart();
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    for (auto _ : state) {
        edit.pickColor(cell);
        QApplication::processEvents();
        value = value == 0x2A ? 0x27 : 0x2A;
    }
    qApp->removeEventFilter(&counter);
    QApplication::processEvents();
    paintLabel(state, counter);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace benchsupport
