#include "tty/interrupt.h"

#include <cerrno>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/ending.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"

namespace {

int g_terminalfd = -1;
termios g_terminal{};

// What every way out through a signal does first: the terminal gets its
// settings back and no temporary file stays behind.
void restoreterminal()
{
    if (g_terminalfd >= 0)
        ::tcsetattr(g_terminalfd, TCSANOW, &g_terminal);
}

void tidyup()
{
    restoreterminal();
    removetemporaries();
}

void oninterrupt(int)
{
    tty_interrupted = 1;
    if (tty_atprompt)
        return;
    cancel::press();
    tty_presses = tty_presses + 1;
    if (tty_presses >= 3) {
        static const char text[] = "\nwinmorlo: interrupted\n";
        ssize_t ignored = ::write(2, text, sizeof text - 1);
        (void)ignored;
        tidyup();
        ::_exit(130);
    }
}

void onfatal(int signal)
{
    tidyup();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}

void restoreterminalonsignal(int fd)
{
    if (::tcgetattr(fd, &g_terminal) == 0)
        g_terminalfd = fd;
    // SIGTERM and SIGHUP quit in order (the engine's ending); should one end
    // the program at once, the terminal gets its settings back first.
    setlastwords(restoreterminal);
    struct sigaction action {};
    action.sa_handler = onfatal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGQUIT, &action, nullptr);
}

void installinterrupt()
{
    struct sigaction action {};
    action.sa_handler = oninterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted writes and other calls carry on, so output cut short by
    // Ctrl+C is not lost; a prompt waits in poll(), which a signal always ends.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

FdInBuf::int_type FdInBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        // A signal that ends the program ends the input: the engine quits. It
        // may come just before the wait, so the wait watches its pipe too.
        if (endingrequested())
            return traits_type::eof();
        pollfd ready[2] = {{m_fd, POLLIN, 0}, {endingfd(), POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno != EINTR || tty_interrupted || endingrequested())
                return traits_type::eof();
            continue;
        }
        if (ready[1].revents)
            return traits_type::eof();
        ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (n > 0) {
            setg(m_buffer, m_buffer, m_buffer + n);
            return traits_type::to_int_type(*gptr());
        }
        return traits_type::eof();
    }
}

void FdInBuf::wipeconsumed()
{
    if (eback())
        explicit_bzero(eback(), static_cast<std::size_t>(gptr() - eback()));
}
