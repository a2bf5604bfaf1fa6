#include "config/startup.h"

#include "config/configfile.h"
#include "config/hosts.h"
#include "engine/engine.h"
#include "engine/frontend.h"

void runstartup()
{
    readconfiguration();
    for (;;) {
        switch (frontend().startupform()) {
        case StartupChoice::login:
        case StartupChoice::publicuse:
            return;
        case StartupChoice::config:
            configure();
            break;
        case StartupChoice::quit:
            shutdown(0);
        }
    }
}
