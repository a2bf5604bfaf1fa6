#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/string.h"
#include "net/address.h"

// Name lookups behind a small cache: ten names, most recently used first,
// compared byte for byte as asked for. The eleventh distinct name evicts the
// least recently used one.
class HostCache {
public:
    static constexpr int slots = 10;

    // Answers the IPv4 address of host, or nothing. Dotted addresses are
    // taken as they are.
    std::optional<IPv4Address> lookup(const String& host);
    // The cached names, most recently used first.
    std::vector<String> names() const;
    void clear();

    // Replaces the name service (tests count and steer lookups with it);
    // an empty function restores the system's resolver.
    using Resolver = std::function<std::optional<IPv4Address>(const String& host)>;
    void setresolver(Resolver resolver) { m_resolver = std::move(resolver); }

private:
    struct Entry {
        String name;
        IPv4Address address;
    };
    std::vector<Entry> m_entries;
    Resolver m_resolver;
};

// The process-wide host cache.
HostCache& hostcache();
