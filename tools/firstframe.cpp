// One start-up to the first frame on screen, for tools/measure.sh: with "main"
// the program's main window is made as the program makes it, with "empty" an
// empty Qt window of the same client size. START is the launcher's clock
// (CLOCK_REALTIME, ns) taken just before the process was started. Prints two
// figures in milliseconds: from START to the end of the event pass that painted
// the window, and from show() to that point (the frame itself, once made).
// Usage: chromawick_firstframe main|empty START
#include "documentsession.h"
#include "mainwindow.h"
#include "prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

class SilentPrompts : public UserPrompts {
public:
    void showMessage(const QString&, const QString&, Icon) override {}
    QString inputBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseFileToOpen() override { return std::nullopt; }
    std::optional<QString> chooseFileToRead(const QString&, const QStringList&) override { return std::nullopt; }
    std::optional<QString> chooseFileToWrite(const QString&, const QStringList&, const QString&) override
    {
        return std::nullopt;
    }
};

// Sees the top-level window's first paint: the whole window is drawn in that pass.
class FirstPaint : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// Shows the window and returns the milliseconds until the event pass that
// painted it has ended; negative when it never was.
double showFirstFrame(QWidget& window)
{
    FirstPaint paint;
    window.installEventFilter(&paint);
    QElapsedTimer shown;
    shown.start();
    window.show();
    while (!paint.seen && shown.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const double ms = static_cast<double>(shown.nsecsElapsed()) / 1e6;
    window.removeEventFilter(&paint);
    return paint.seen ? ms : -1;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "main" && mode != "empty") {
        std::fprintf(stderr, "usage: %s main|empty START_NS\n", argv[0]);
        return 2;
    }
    const long long start = std::atoll(argv[2]);
    QApplication app(argc, argv);
    DocumentSession session;
    SilentPrompts prompts;
    std::unique_ptr<QWidget> window;
    if (mode == "main") {
        // As the program starts: the palette first, then the window.
        loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), prompts);
        window = std::make_unique<MainWindow>(session, prompts);
    } else {
        auto empty = std::make_unique<QMainWindow>();
        auto* client = new QWidget(empty.get());
        client->setFixedSize(609, 355);
        empty->setCentralWidget(client);
        window = std::move(empty);
    }
    const double frame = showFirstFrame(*window);
    if (frame < 0) {
        std::fprintf(stderr, "the window was never painted\n");
        return 1;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long end = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::printf("%.2f %.2f\n", static_cast<double>(end - start) / 1e6, frame);
    return 0;
}
