#include "gopher/gopherinfo.h"

#include <string>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "menus/leaf.h"
#include "net/sockstream.h"

namespace {

constexpr char explanation[] =
    "\n    This is an item located on a document retrieval server that uses the Gopher or "
    "Gopher+ protocol.  The Gopher and Gopher+ protocols are used at many hundreds of "
    "locations around the world for retrieving documents.  Because each of the different "
    "locations are administrated by different people, sometimes items become \"stale\" and "
    "can no longer be accessed.";

}

String gopherlocation(const String& what, const String& name, const ItemAddress& address)
{
    return explanation + String("\n\n") + what + "     Item name   : " + name + "\n" +
           "     Machine name: " + address.host + "\n" +
           "     Port number : " + std::to_string(address.port) + "\n" +
           "     Path name   : " + address.selector + "\n";
}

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
    if (int_flag) {
        int_flag = 0;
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
