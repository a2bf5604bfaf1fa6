#include "winui/qtmain.h"

#include <QApplication>

#include "engine/engine.h"
#include "winui/about.h"
#include "winui/mainframe.h"
#include "winui/mdiapp.h"
#include "winui/qtfrontend.h"

int runqt(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WinMorlo"));
    QApplication::setWindowIcon(programicon());
    // The engine ends the program; closing the last window only asks it to.
    QApplication::setQuitOnLastWindowClosed(false);

    MDIApp instance;
    if (instance.raiserunning())
        return 0;

    int status = 0;
    {
        QtFrontEnd frontend;
        setfrontend(&frontend);
        instance.listen(&frontend.frame());
        frontend.frame().showasremembered();
        status = runengine();
    }
    setfrontend(nullptr);
    return status;
}
