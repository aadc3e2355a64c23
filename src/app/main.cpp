#include "frmmain.h"
#include "modglobal.h"
#include "qtprompts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // No application display name: every window shows only its own caption.

    static GlobalState modGlobal;
    QtPrompts prompts;
    frmMain window(modGlobal, prompts, QCoreApplication::applicationDirPath());
    prompts.SetParent(&window);
    window.show();
    return app.exec();
}
