#pragma once

#include <cstdint>

#include "engine/string.h"

// The address part of an item descriptor: "name TAB selector TAB host TAB port
// [TAB gopher+ field]", read without its type character.
struct ItemAddress {
    String selector;
    String host;
    // 0 when the line's port is missing or outside 1 to 65535.
    std::uint16_t port = 0;
    std::uint16_t gopherplus = 0;
    std::uint16_t query = 0;

    static ItemAddress read(const String& descriptor);
};

// The descriptor line (type character first) that reads back as name and
// address: "+" or "?" in the Gopher+ field keeps the item's flags.
String writedescriptor(char type, const String& name, const ItemAddress& address);
