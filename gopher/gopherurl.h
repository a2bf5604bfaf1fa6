#pragma once

#include <string_view>

#include "engine/url.h"

// gopher://host[:port]/Tselector%09words%09gopher+: the type character after
// the first slash; an empty path is the server's root menu.
Url readgopherurl(std::string_view rest);
// gophers://: the same over TLS, which the item's host field carries as its
// scheme ("gophers://HOST").
Url readgophersurl(std::string_view rest);

// The message for a Gopher type the program has no object for.
String unopenedtype(char type);
