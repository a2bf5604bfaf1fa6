#include "engine/descriptor.h"

#include "engine/debuglog.h"

ItemAddress ItemAddress::read(String descriptor)
{
    ItemAddress a;
    descriptor.cuthead('\t');
    a.selector = descriptor.cuthead('\t');
    a.host = descriptor.cuthead('\t');
    a.port = static_cast<std::uint16_t>(descriptor.cutnumber('\t'));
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
