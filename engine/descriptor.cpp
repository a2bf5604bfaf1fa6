#include "engine/descriptor.h"

#include <string>
#include <string_view>

#include "engine/debuglog.h"

namespace {

// The text before the first tab, taken off rest with the tab; all of it when there is none.
std::string_view cutfield(std::string_view& rest)
{
    std::size_t tab = rest.find('\t');
    std::string_view head = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return head;
}

}

ItemAddress ItemAddress::read(const String& descriptor)
{
    // Menus of many thousand items read one descriptor each: views, no copies.
    std::string_view rest = descriptor;
    cutfield(rest);
    std::string_view selector = cutfield(rest);
    std::string_view host = cutfield(rest);
    ItemAddress a{String(selector), String(host)};
    // A port outside 1 to 65535 would quietly become another one; 0 stands
    // for none, and connecting there fails as with a server out of reach.
    long port = tonumber(cutfield(rest));
    a.port = port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    if (!rest.empty()) {
        a.gopherplus = 1;
        debug("This type is a Gopher+ type!");
        if (rest.front() == '?') {
            a.query = 1;
            debug("And it's a Query type!");
        }
    }
    return a;
}

String writedescriptor(char type, const String& name, const ItemAddress& address)
{
    String line(std::string(1, type));
    line += name;
    line += '\t';
    line += address.selector;
    line += '\t';
    line += address.host;
    line += '\t';
    line += String(std::to_string(address.port));
    if (address.query)
        line += "\t?";
    else if (address.gopherplus)
        line += "\t+";
    return line;
}
