#include "frmmain.h"
#include "globalstate.h"
#include "qtprompts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // No application display name: every window shows only its own caption.

    // Made after the application and destroyed before it; the window goes first.
    GlobalState modGlobal;
    QtPrompts prompts;
    frmMain window(modGlobal, prompts, QCoreApplication::applicationDirPath());
    prompts.SetParent(&window);
    window.show();
    return app.exec();
}
