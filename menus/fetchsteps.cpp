#include "menus/fetchsteps.h"

#include <memory>
#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "menus/leaf.h"
#include "net/sockstream.h"

Node* showlocation(Node* item, const char* title, const String& text)
{
    Node* target = currentobject() ? currentobject() : item;
    return target->adopt(std::make_unique<LeafRAM>(item, title, text));
}

String connectfailure(const ItemAddress& address)
{
    return "Could not connect to " + address.host + " (" + std::to_string(address.port) + ")";
}

bool opened(const sockstream& server, const ItemAddress& address)
{
    if (cancel::pressed()) {
        reporterror("Connection aborted by user.");
        return false;
    }
    if (server.fail()) {
        debug("Could not connect error...");
        reporterror(connectfailure(address));
        return false;
    }
    return true;
}

bool cutshort(int items)
{
    if (items > 0) {
        cancel::answer();
        reporterror("Not all menu items retrieved");
        return true;
    }
    reporterror("Retrieval aborted by user.");
    return false;
}
