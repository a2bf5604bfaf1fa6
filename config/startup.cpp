/*
 * Loads the settings first, then repeats the start-up form until a choice returns or ends the
 * process.
 */
#include "config/startup.h"

#include "accounts/login.h"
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
            account_login();
            frontend().refreshbar();
            return;
        case StartupChoice::publicuse:
            frontend().refreshbar();
            return;
        case StartupChoice::config:
            configure();
            frontend().refreshbar();
            // Leaves only the switch, so the form comes up again once the dialog closes.
            break;
        case StartupChoice::quit:
            shutdown(0);
        }
    }
}
