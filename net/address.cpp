/*
 * Asks the system for the address or port at either end of a socket, with both queries sharing one
 * checked call.
 */
#include "net/address.h"

#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine/debuglog.h"

namespace {

bool askname(int descriptor, bool local, sockaddr_in& a)
{
    socklen_t len = sizeof a;
    int r = -1;
    // A negative descriptor makes no system call and leaves r at -1, so it takes the same failure
    // path.
    if (descriptor >= 0)
        r = local ? ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&a), &len)
                  : ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&a), &len);
    // A socket of another family, such as IPv6, is refused because its bytes would not fit the
    // sockaddr_in layout.
    if (r != 0 || a.sin_family != AF_INET) {
        debug("non-modem: getoutaddr failed");
        return false;
    }
    return true;
}

}

String IPv4Address::dotted() const
{
    return String(std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' +
                  std::to_string(bytes[2]) + '.' + std::to_string(bytes[3]));
}

std::optional<IPv4Address> getoutaddr(int descriptor, bool local)
{
    sockaddr_in a{};
    if (!askname(descriptor, local, a))
        return std::nullopt;
    IPv4Address address;
    std::memcpy(address.bytes.data(), &a.sin_addr, 4);
    return address;
}

std::uint16_t getoutport(int descriptor, bool local)
{
    sockaddr_in a{};
    if (!askname(descriptor, local, a))
        return 0;
    return ntohs(a.sin_port);
}
