#include "gopher/gopherinfo.h"

#include <string>

#include "gopher/gopherserver.h"
#include "net/tlslink.h"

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
    String text = explanation + String("\n\n") + what + "     Item name   : " + name + "\n" +
                  "     Machine name: " + address.host + "\n" +
                  "     Port number : " + std::to_string(address.port) + "\n" +
                  "     Path name   : " + address.selector + "\n";
    const Endpoint e = gopherendpoint(address);
    String connection = connectionline(e.host, e.port);
    if (!connection.empty())
        text += connection + "\n";
    return text;
}

String blanktabs(const String& text)
{
    // Works on a copy, one character for one, so the length stays.
    String out = text;
    for (char& c : out.str())
        if (c == '\t')
            c = ' ';
    return out;
}
