#include "gopher/gopherserver.h"

#include <string>

#include "net/tlslink.h"

Endpoint gopherendpoint(const ItemAddress& address)
{
    return Endpoint::read(address.host, {{"gophers", 0, true}, {"gopher", 0, false}}, address.port);
}

String gopherprotection(const ItemAddress& address)
{
    Endpoint e = gopherendpoint(address);
    return protectiontext(e.host, e.port);
}

void inherittls(String& descriptor, const Endpoint& server)
{
    // title TAB selector TAB host TAB port [TAB ...]
    std::string& d = descriptor.str();
    std::size_t first = d.find('\t');
    std::size_t second = first == std::string::npos ? first : d.find('\t', first + 1);
    std::size_t third = second == std::string::npos ? second : d.find('\t', second + 1);
    if (third == std::string::npos)
        return;
    std::string_view host = std::string_view(d).substr(second + 1, third - second - 1);
    std::string_view port = std::string_view(d).substr(third + 1);
    port = port.substr(0, port.find('\t'));
    while (!port.empty() && (port.back() == '\r' || port.back() == ' '))
        port.remove_suffix(1);
    if (host != server.host.str() || port != std::to_string(server.port))
        return;
    d.insert(second + 1, "gophers://");
}
