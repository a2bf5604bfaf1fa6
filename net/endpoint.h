#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "engine/string.h"

// One scheme a family's host texts may start with ("nntps://").
struct HostScheme {
    std::string_view name;
    // The port it means when the text names none; 0 keeps the fallback.
    std::uint16_t port;
    // TLS from the first byte.
    bool tls;
};

// Where a connection goes, read from a host text: "HOST", "HOST:PORT" or
// "SCHEME://HOST[:PORT][/...]" with one of the family's schemes (compared
// without regard to case). A text without a known scheme takes the
// fallback port and is plain, unless its port is the family's implicit-TLS
// port (563 for news, 465 for mail; 0 for none).
struct Endpoint {
    String host;
    std::uint16_t port = 0;
    bool tls = false;
    // The scheme's name as the family's table spells it; empty without one.
    std::string_view scheme;

    static Endpoint read(const String& text, std::initializer_list<HostScheme> schemes, std::uint16_t fallback,
                         std::uint16_t implicittls = 0);
};
