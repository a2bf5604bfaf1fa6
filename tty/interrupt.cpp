#include "tty/interrupt.h"

#include <cerrno>
#include <unistd.h>

#include "engine/frontend.h"

namespace {

void oninterrupt(int)
{
    tty_interrupted = 1;
    if (tty_atprompt)
        return;
    int_flag = 1;
    tty_presses = tty_presses + 1;
    if (tty_presses >= 3) {
        static const char text[] = "\nwinmorlo: interrupted\n";
        ssize_t ignored = ::write(2, text, sizeof text - 1);
        (void)ignored;
        ::_exit(130);
    }
}

}

void installinterrupt()
{
    struct sigaction action {};
    action.sa_handler = oninterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a prompt's read must return so Ctrl+C can cancel it.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

FdInBuf::int_type FdInBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (n > 0) {
            setg(m_buffer, m_buffer, m_buffer + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n < 0 && errno == EINTR) {
            if (tty_interrupted)
                return traits_type::eof();
            continue;
        }
        return traits_type::eof();
    }
}
