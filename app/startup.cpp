#include "app/startup.h"

#include "app/heap.h"
#include "app/urlopen.h"
#include "config/startup.h"
#include "engine/debuglog.h"
#include "engine/settings.h"
#include "gopher/gopherlocation.h"

namespace {

String& startaddress()
{
    static String address;
    return address;
}

}

void setstartaddress(const String& address)
{
    startaddress() = address;
}

Node* startprogram()
{
    runstartup();
    prepareheap();
    const User& u = user();
    debug("User is " + u.fullname.str() + " <" + u.loginname.str() + "@" + u.machinename.str() + ">");
    if (!startaddress().empty()) {
        if (Node* first = openurl(startaddress()))
            return first;
    }
    return location::gopher(Command(op::none, rootdescriptor()));
}
