/*
 * Opens a listening socket and takes connections from it as streams. A Listener owns its
 * descriptor and can be moved but not copied, with -1 meaning that it holds none. The socket does
 * not block, so accept() does its waiting in waitsocket.
 */
#include "net/listener.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/debuglog.h"
#include "net/socketwait.h"

Listener::Listener(Listener&& other) noexcept
    : m_descriptor(other.m_descriptor), m_failed(other.m_failed)
{
    // Without this, the destructor of the moved-from object would close the descriptor now owned
    // here.
    other.m_descriptor = -1;
}

Listener& Listener::operator=(Listener&& other) noexcept
{
    // Self-assignment must be skipped, as close() would drop the descriptor about to be taken
    // over.
    if (this != &other) {
        close();
        m_descriptor = other.m_descriptor;
        m_failed = other.m_failed;
        other.m_descriptor = -1;
    }
    return *this;
}

void Listener::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

Listener newsock(std::uint16_t port, int model)
{
    Listener listener;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = true;
    if (model >= 0) {
        socklen_t len = sizeof a;
        ok = ::getsockname(model, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET;
    }
    // Set after getsockname, which fills in the model's own port along with its address.
    a.sin_port = htons(port);
    int fd = ok ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    listener.m_descriptor = fd;
    socklen_t len = sizeof a;
    // The order matters: fd < 0 is tested first, so no later call gets a bad descriptor.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        debug("newsock: bad socket/bind/listen/SOCKNAME");
        // The listener already holds fd, so this releases a socket that failed at bind or later.
        listener.close();
        listener.m_failed = true;
    }
    return listener;
}

std::unique_ptr<sockstream> accept(Listener& listener, int limitms)
{
    int fd = listener.descriptor();
    while (fd >= 0) {
        // The accepted socket gets its own flags, since on Linux it does not inherit the
        // non-blocking mode.
        int got = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (got >= 0)
            return std::make_unique<sockstream>(got);
        if (errno == EINTR)
            continue;
        // Only "nothing there yet" leads to a wait and another try; other errors, or a wait that
        // fails, end the loop.
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitsocket(fd, POLLIN, limitms))
            break;
    }
    debug("Bad socket returned with accept");
    return nullptr;
}
