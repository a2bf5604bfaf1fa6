#include "config/startup.h"

#include "engine/engine.h"
#include "engine/frontend.h"

void runstartup()
{
    for (;;) {
        switch (frontend().startupform()) {
        case StartupChoice::login:
        case StartupChoice::publicuse:
            return;
        case StartupChoice::config:
            frontend().configdialog([] {});
            break;
        case StartupChoice::quit:
            shutdown(0);
        }
    }
}
