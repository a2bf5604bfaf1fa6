#include "net/socketwait.h"

#include <cerrno>
#include <chrono>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"

bool ackquickly(int fd)
{
    int on = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) == 0;
}

bool waitsocket(int fd, short events, int limitms)
{
    pollfd p{fd, events, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitms);
    for (;;) {
        if (cancel::pressed()) {
            debug("Wait on the network interrupted by the user");
            return false;
        }
        if (limitms >= 0 && std::chrono::steady_clock::now() >= deadline) {
            debug("Wait on the network timed out");
            return false;
        }
        int r = ::poll(&p, 1, waitslicems);
        if (r > 0)
            return true;
        if (r == 0)
            frontend().busy();
        else if (errno != EINTR)
            return false;
    }
}
