// Writes the program's icon as PNGs in the hicolor sizes, for installation:
// icons OUTDIR NAME -> OUTDIR/<n>x<n>/apps/NAME.png
#include "appicon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Each size is made and saved in turn, and the first failure ends the run with status 1, leaving
// the smaller icons already written.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME\n", argv[0]);
        return 2;
    }
    // Set before the application object, which loads its platform plugin on construction;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString file = QStringLiteral("/%1.png").arg(QString::fromLocal8Bit(argv[2]));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // One arg() fills both %1 marks: 48 gives 48x48/apps.
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        // mkpath also succeeds when the directory exists, so a rerun works.
        if (!out.mkpath(dir) || !appIconImage(size).save(out.filePath(dir + file))) {
            std::fprintf(stderr, "cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    return 0;
}
