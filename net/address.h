#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/string.h"

// An IPv4 address, its bytes in network order (first byte first).
struct IPv4Address {
    std::array<std::uint8_t, 4> bytes{};

    // "a.b.c.d".
    String dotted() const;
    friend bool operator==(const IPv4Address&, const IPv4Address&) = default;
};

// The address of the local (local = true) or peer end of a socket; nothing,
// with the debug line "non-modem: getoutaddr failed", when it cannot be asked.
std::optional<IPv4Address> getoutaddr(int descriptor, bool local);
// The port of the same end in host order; 0 (same debug line) on failure.
std::uint16_t getoutport(int descriptor, bool local);
