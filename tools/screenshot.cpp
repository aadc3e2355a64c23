// Opens a sample file in the real main window, selects a cell and saves a
// picture of the window: tools/screenshot.sh runs it under Xvfb for the README.
#include "documentsession.h"
#include "mainwindow.h"
#include "pagegrid.h"
#include "qtprompts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Answers the file-open dialog with the sample; everything else is real.
class SamplePrompts : public QtPrompts {
public:
    explicit SamplePrompts(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseFileToOpen() override { return path_; }

private:
    QString path_;
};

// Palettes of four, as games store them, among code-like bytes.
QByteArray sampleRom()
{
    static const unsigned char palettes[][4] = {
        {0x0F, 0x16, 0x27, 0x38}, {0x0F, 0x11, 0x21, 0x31}, {0x0F, 0x1A, 0x2A, 0x3A}, {0x22, 0x29, 0x1A, 0x0F},
        {0x0F, 0x07, 0x17, 0x27}, {0x0F, 0x30, 0x27, 0x16}, {0x0F, 0x13, 0x23, 0x33}, {0x21, 0x2C, 0x3C, 0x30},
    };
    QByteArray bytes;
    for (int i = 0; bytes.size() < 4096; ++i) {
        for (int k = 0; k < 4 + (i * 7) % 9; ++k)
            bytes.append(static_cast<char>(0x40 + (i * 37 + k * 11) % 0xC0));
        for (unsigned char b : palettes[i % 8])
            bytes.append(static_cast<char>(b));
    }
    return bytes;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    const QString sample = dir.filePath(QStringLiteral("sample.nes"));
    QFile file(sample);
    if (!file.open(QIODevice::WriteOnly) || file.write(sampleRom()) < 0)
        return 1;
    file.close();

    DocumentSession session;
    SamplePrompts prompts(sample);
    loadPaletteFile(paletteFilePath(QCoreApplication::applicationDirPath()), session.palette(), prompts);
    MainWindow window(session, prompts);
    prompts.setParent(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.action("open")->trigger();
    QTest::mouseClick(window.grid(), Qt::LeftButton, {}, PageGrid::cellRect(5).center());
    QTest::qWait(200);

    // The whole window with its frame where a window manager draws one.
    const QRect frame = window.frameGeometry();
    QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (shot.isNull() || shot.width() < window.width())
        shot = window.grab();
    if (!shot.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    return 0;
}
