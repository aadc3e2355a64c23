// One start-up to the first frame on screen, for tools/measure.sh: with "main"
// the program's main window is made as the program makes it, with "empty" an
// empty Qt window of the same client size, with "label" a window of that size
// showing one label. START is the launcher's clock (CLOCK_REALTIME, ns) taken
// just before the process was started. With FILE, the main window opens it as
// the command line's FILE is opened, and the label window reads it with one
// read and shows its size; both after show(), as the program does. Prints two
// figures in milliseconds: from START to the end of the event pass that painted
// the window, and from show() to that point (the frame itself, once made).
// Usage: chromawick_firstframe main|empty|label START [FILE]
#include "documentsession.h"
#include "filecommands.h"
#include "mainwindow.h"
#include "prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace {

class SilentPrompts : public UserPrompts {
public:
    void showMessage(const QString&, const QString&, Icon) override {}
    int ask(const QString&, const QString&, Icon, const QList<Button>&, int, int escapeButton) override
    {
        return escapeButton;
    }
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

// The main window's client size.
constexpr int ClientWidth = 609;
constexpr int ClientHeight = 355;

// The whole file in one read() of its size; empty when it cannot be read.
QByteArray readInOneRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArray bytes(file.size(), Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), bytes.size());
    bytes.truncate(got < 0 ? 0 : got);
    return bytes;
}

// Shows the window, runs afterShow, and returns the milliseconds until the
// event pass that painted it has ended; negative when it never was.
double showFirstFrame(QWidget& window, const std::function<void()>& afterShow)
{
    FirstPaint paint;
    window.installEventFilter(&paint);
    QElapsedTimer shown;
    shown.start();
    window.show();
    afterShow();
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
    const std::string mode = argc == 3 || argc == 4 ? argv[1] : "";
    if (mode != "main" && mode != "empty" && mode != "label") {
        std::fprintf(stderr, "usage: %s main|empty|label START_NS [FILE]\n", argv[0]);
        return 2;
    }
    const long long start = std::atoll(argv[2]);
    const QString file = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    QApplication app(argc, argv);
    DocumentSession session;
    SilentPrompts prompts;
    std::unique_ptr<QWidget> window;
    std::function<void()> afterShow = [] {};
    if (mode == "main") {
        // As the program starts: the palette first, then the window.
        loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), prompts);
        auto main = std::make_unique<MainWindow>(session, prompts);
        if (!file.isEmpty())
            afterShow = [w = main.get(), file] { w->fileCommands().openFromCommandLine(file); };
        window = std::move(main);
    } else if (mode == "empty") {
        auto empty = std::make_unique<QMainWindow>();
        auto* client = new QWidget(empty.get());
        client->setFixedSize(ClientWidth, ClientHeight);
        empty->setCentralWidget(client);
        window = std::move(empty);
    } else {
        auto labelled = std::make_unique<QMainWindow>();
        auto* label = new QLabel(QStringLiteral("Chromawick"), labelled.get());
        label->setFixedSize(ClientWidth, ClientHeight);
        labelled->setCentralWidget(label);
        if (!file.isEmpty()) {
            afterShow = [label, file] {
                label->setText(QStringLiteral("%1 bytes").arg(readInOneRead(file).size()));
            };
        }
        window = std::move(labelled);
    }
    const double frame = showFirstFrame(*window, afterShow);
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
