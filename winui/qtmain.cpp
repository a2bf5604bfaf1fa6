#include "winui/qtmain.h"

#include <QApplication>

#include "engine/engine.h"
#include "winui/about.h"
#include "winui/deferredicons.h"
#include "winui/mainframe.h"
#include "winui/mdiapp.h"
#include "winui/qtfrontend.h"

void takehandovers(MDIApp& instance, QtFrontEnd& frontend)
{
    QObject::connect(&instance, &MDIApp::openrequested, &instance, [&frontend](const QByteArray& address) {
        frontend.store(Command(op::open, String(address.toStdString())));
    });
}

int runqt(int argc, char** argv, const String& address)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()->name()));
    QApplication::setApplicationName(QStringLiteral("WinMorlo"));
    QApplication::setWindowIcon(programicon());
    // The engine ends the program; closing the last window only asks it to.
    QApplication::setQuitOnLastWindowClosed(false);

    MDIApp instance;
    if (instance.raiserunning(QByteArray::fromStdString(address.str())))
        return 0;

    int status = 0;
    {
        QtFrontEnd frontend;
        setfrontend(&frontend);
        instance.listen(&frontend.frame());
        takehandovers(instance, frontend);
        frontend.frame().showasremembered();
        status = runengine();
    }
    setfrontend(nullptr);
    return status;
}
