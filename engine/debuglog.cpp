/*
 * Keeps at most one log file open; while none is, lines are dropped.
 */
#include "engine/debuglog.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* g_log = nullptr;

}

void opendebuglog()
{
    closedebuglog();
    const char* name = std::getenv("DEBUGWIN");
    // An empty DEBUGWIN counts as unset.
    g_log = std::fopen(name && *name ? name : "debug.out", "w");
}

void closedebuglog()
{
    if (g_log)
        std::fclose(g_log);
    // Null marks the log closed, so closing twice is harmless.
    g_log = nullptr;
}

void debug(std::string_view line)
{
    if (!g_log)
        return;
    std::fwrite(line.data(), 1, line.size(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}
