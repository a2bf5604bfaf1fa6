#include "net/plainlogin.h"

#include "engine/frontend.h"
#include "net/address.h"
#include "net/sockstream.h"

bool maysendplain(sockstream& stream, const String& server)
{
    // A password that never leaves the machine is seen by nobody on the way.
    std::optional<IPv4Address> peer = stream.rdbuf()->peeraddr();
    if (peer && peer->bytes[0] == 127)
        return true;
    return frontend().confirm("The server " + server +
                              " offers no encryption. Send your password in the clear?");
}
