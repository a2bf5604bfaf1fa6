#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "net/address.h"
#include "net/sockstream.h"

// A listening socket for an incoming data connection.
class Listener {
public:
    Listener() = default;
    ~Listener() { close(); }
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;

    int descriptor() const { return m_descriptor; }
    // True when creation failed ("newsock: bad socket/bind/listen/SOCKNAME").
    bool failed() const { return m_failed; }
    void close();

    std::optional<IPv4Address> localaddr() const { return getoutaddr(m_descriptor, true); }
    std::uint16_t localport() const { return getoutport(m_descriptor, true); }

private:
    friend Listener newsock(std::uint16_t port, int model);
    int m_descriptor = -1;
    bool m_failed = false;
};

// Listens on port (0: the system chooses) with a backlog of 1, at the local
// address of the model socket (so a data connection comes to the interface
// its control connection uses), or at any address when model < 0.
Listener newsock(std::uint16_t port, int model);

// Waits for one connection on the listener, with busy ticks, ending at once
// on Cancel, and after limitms when that is not negative. With from, a
// connection from any other address is refused and closed and the wait goes
// on. Nothing ("Bad socket returned with accept") on failure.
std::unique_ptr<sockstream> accept(Listener& listener, int limitms = -1,
                                   std::optional<IPv4Address> from = std::nullopt);
