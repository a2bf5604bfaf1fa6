#include "net/endpoint.h"

#include <strings.h>

#include "net/sockstream.h"

Endpoint Endpoint::read(const String& text, std::initializer_list<HostScheme> schemes, std::uint16_t fallback,
                        std::uint16_t implicittls)
{
    std::string_view rest = text.str();
    std::uint16_t port = fallback;
    bool tls = false;
    std::string_view scheme;
    std::size_t mark = rest.find("://");
    if (mark != std::string_view::npos) {
        std::string_view name = rest.substr(0, mark);
        for (const HostScheme& s : schemes) {
            if (name.size() == s.name.size() && ::strncasecmp(name.data(), s.name.data(), name.size()) == 0) {
                port = s.port ? s.port : fallback;
                tls = s.tls;
                scheme = s.name;
                rest.remove_prefix(mark + 3);
                rest = rest.substr(0, rest.find('/'));
                break;
            }
        }
    }
    Endpoint e;
    splithostport(String(std::string(rest)), port, e.host, e.port);
    e.scheme = scheme;
    e.tls = tls || (implicittls != 0 && e.port == implicittls);
    return e;
}
