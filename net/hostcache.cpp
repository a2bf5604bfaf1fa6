/*
 * Resolves host names to IPv4 addresses, keeping recent answers in a short list ordered by use. A
 * hit moves to the front; a miss asks the resolver and is stored only on success, so failed names
 * are asked again.
 */
#include "net/hostcache.h"

#include <algorithm>
#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

std::optional<IPv4Address> systemresolve(const String& host)
{
    addrinfo hints{};
    // Restricting the answer to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.text(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    IPv4Address address;
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::memcpy(address.bytes.data(), &in->sin_addr, 4);
    ::freeaddrinfo(found);
    return address;
}

}

std::optional<IPv4Address> HostCache::lookup(const String& host)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->name == host) {
            // Moves the hit to the front and shifts the earlier entries back one: a hit on C turns
            // A, B, C into C, A, B. Afterwards it no longer points at the hit, hence front().
            std::rotate(m_entries.begin(), it, it + 1);
            return m_entries.front().address;
        }
    }
    std::optional<IPv4Address> found = m_resolver ? m_resolver(host) : systemresolve(host);
    if (!found)
        return std::nullopt;
    m_entries.insert(m_entries.begin(), Entry{host, *found});
    // Inserting first and trimming after lets the list reach 11 for a moment, then drops the last
    // entry.
    if (m_entries.size() > slots)
        m_entries.pop_back();
    return found;
}

std::vector<String> HostCache::names() const
{
    std::vector<String> out;
    for (const Entry& e : m_entries)
        out.push_back(e.name);
    return out;
}

// The resolver set by setresolver stays in place.
void HostCache::clear()
{
    m_entries.clear();
}

HostCache& hostcache()
{
    static HostCache cache;
    return cache;
}
