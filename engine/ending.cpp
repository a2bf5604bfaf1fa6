#include "engine/ending.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;
void (*volatile g_lastwords)() = nullptr;
int g_pipe[2] = {-1, -1};

void atonce(int signal)
{
    if (g_lastwords)
        g_lastwords();
    removetemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onending(int signal)
{
    if (g_signal) {
        atonce(signal);
        return;
    }
    g_signal = signal;
    cancel::press();
    if (g_pipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(g_pipe[1], &byte, 1);
        (void)ignored;
    }
}

}

void endonsignal()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    for (int signal : {SIGHUP, SIGTERM}) {
        struct sigaction action {};
        action.sa_handler = onending;
        sigemptyset(&action.sa_mask);
        // Not restarted: a blocking read or wait ends, so the front end
        // comes back to ask for the next command.
        sigaction(signal, &action, nullptr);
    }
}

bool endingrequested()
{
    return g_signal != 0;
}

int endingfd()
{
    return g_pipe[0];
}

void setlastwords(void (*lastwords)())
{
    g_lastwords = lastwords;
}

void finishending()
{
    int signal = g_signal;
    if (!signal)
        return;
    removetemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
