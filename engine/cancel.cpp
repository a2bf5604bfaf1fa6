#include "engine/cancel.h"

#include <csignal>

namespace {

// sig_atomic_t so that the SIGINT handler may set them.
volatile std::sig_atomic_t g_pressed = 0;
volatile std::sig_atomic_t g_answered = 0;

}

namespace cancel {

void press() noexcept
{
    g_answered = 0;
    g_pressed = 1;
}

bool pressed() noexcept
{
    return g_pressed != 0;
}

void answer() noexcept
{
    if (g_pressed)
        g_answered = 1;
}

bool unanswered() noexcept
{
    return g_pressed != 0 && g_answered == 0;
}

void reset() noexcept
{
    g_pressed = 0;
    g_answered = 0;
}

}
