#include "engine/debuglog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

struct DebugLog {
    std::FILE* file = nullptr;
    std::string name;
    std::uint64_t limit = 0;
    std::uint64_t written = 0;
    std::string last;
    std::uint64_t repeats = 0;
};

DebugLog g_log;

void writeline(std::string_view line)
{
    if (g_log.limit > 0 && g_log.written > 0 && g_log.written + line.size() + 1 > g_log.limit) {
        // A server that makes the program log without end fills two files at most.
        std::fclose(g_log.file);
        std::rename(g_log.name.c_str(), (g_log.name + ".old").c_str());
        g_log.file = std::fopen(g_log.name.c_str(), "w");
        g_log.written = 0;
        if (!g_log.file)
            return;
    }
    std::fwrite(line.data(), 1, line.size(), g_log.file);
    std::fputc('\n', g_log.file);
    std::fflush(g_log.file);
    g_log.written += line.size() + 1;
}

void writerepeats()
{
    if (g_log.repeats == 0)
        return;
    writeline("(the line above came " + std::to_string(g_log.repeats) + " times more)");
    g_log.repeats = 0;
}

}

void opendebuglog(std::uint64_t limit)
{
    closedebuglog();
    const char* name = std::getenv("DEBUGWIN");
    g_log.name = name && *name ? name : "debug.out";
    g_log.file = std::fopen(g_log.name.c_str(), "w");
    struct stat st {};
    bool regular = g_log.file && ::fstat(fileno(g_log.file), &st) == 0 && S_ISREG(st.st_mode);
    g_log.limit = regular ? limit : 0;
    g_log.written = 0;
    g_log.last.clear();
    g_log.repeats = 0;
}

void closedebuglog()
{
    if (g_log.file) {
        writerepeats();
        if (g_log.file)
            std::fclose(g_log.file);
    }
    g_log.file = nullptr;
}

void debug(std::string_view line)
{
    if (!g_log.file)
        return;
    if (g_log.written > 0 && line == g_log.last) {
        ++g_log.repeats;
        return;
    }
    writerepeats();
    if (!g_log.file)
        return;
    writeline(line);
    g_log.last.assign(line);
}
