#include "app/startup.h"

#include "config/startup.h"
#include "engine/debuglog.h"
#include "engine/settings.h"
#include "gopher/gopherlocation.h"

Node* startprogram()
{
    runstartup();
    const User& u = user();
    debug("User is " + u.fullname.str() + " <" + u.loginname.str() + "@" + u.machinename.str() + ">");
    return location::gopher(Command(op::none, rootdescriptor()));
}
