#include "tty/interrupt.h"

#include <cerrno>
#include <fcntl.h>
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
// Written by Ctrl+C, so a wait for a key that had not begun when it came
// still sees it.
int g_interruptpipe[2] = {-1, -1};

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
    if (g_interruptpipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(g_interruptpipe[1], &byte, 1);
        (void)ignored;
    }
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
    if (g_interruptpipe[0] < 0 && ::pipe2(g_interruptpipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_interruptpipe[0] = g_interruptpipe[1] = -1;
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
        if (endingrequested() || tty_interrupted)
            return traits_type::eof();
        pollfd ready[3] = {{m_fd, POLLIN, 0}, {endingfd(), POLLIN, 0}, {g_interruptpipe[0], POLLIN, 0}};
        const int polled = ::poll(ready, 3, -1);
        // Presses of Ctrl+C already seen are told by tty_interrupted; the pipe
        // only wakes the wait.
        char drained[64];
        while (g_interruptpipe[0] >= 0 && ::read(g_interruptpipe[0], drained, sizeof drained) > 0) {
        }
        if (polled < 0) {
            if (errno != EINTR || tty_interrupted || endingrequested())
                return traits_type::eof();
            continue;
        }
        if (ready[1].revents || tty_interrupted)
            return traits_type::eof();
        // Only the pipe of an earlier Ctrl+C woke the wait: wait again.
        if (!ready[0].revents)
            continue;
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
