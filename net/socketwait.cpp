#include "net/socketwait.h"

#include <cerrno>

#include <poll.h>

#include "engine/debuglog.h"
#include "engine/frontend.h"

bool waitsocket(int fd, short events)
{
    pollfd p{fd, events, 0};
    for (;;) {
        if (int_flag) {
            debug("Wait on the network interrupted by the user");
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
