#include "engine/descriptor.h"

#include "engine/debuglog.h"

ItemAddress ItemAddress::read(String descriptor)
{
    ItemAddress a;
    descriptor.cuthead('\t');
    a.selector = descriptor.cuthead('\t');
    a.host = descriptor.cuthead('\t');
    // A port outside 1 to 65535 would quietly become another one; 0 stands
    // for none, and connecting there fails as with a server out of reach.
    long port = descriptor.cutnumber('\t');
    a.port = port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    if (!descriptor.empty()) {
        a.gopherplus = 1;
        debug("This type is a Gopher+ type!");
        if (descriptor.startswith("?")) {
            a.query = 1;
            debug("And it's a Query type!");
        }
    }
    return a;
}
