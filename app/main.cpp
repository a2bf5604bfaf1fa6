#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/families.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/localfiles.h"
#include "tty/ttymain.h"
#ifdef WINMORLO_GUI
#include "winui/qtmain.h"
#endif

namespace {

void usage()
{
    std::puts("Usage: winmorlo [--tty] [--help] [--version]\n"
              "\n"
              "Browse Gopher and Gopher+ menus and documents, run searches and question\n"
              "forms, and look people up in the phone book, from one program.\n"
              "\n"
              "  --tty      use the line-mode terminal front end even when a display is available\n"
              "  --help     show this text\n"
              "  --version  show the version\n"
              "\n"
              "In the terminal: a row's number opens it, Enter opens the row under the\n"
              "\"-->\" pointer, \".\" and \",\" move the pointer, and commands such as up, top,\n"
              "next, previous, save [FILE], info, find, go [PLACE], gopher, help, ? and quit\n"
              "work on what is shown; close closes a window opened by go, gopher or help.\n"
              "\n"
              "WinMorlo reads winmorlo.cnf (and tmp.zor) in the working directory and writes\n"
              "its debug log to $DEBUGWIN, or debug.out when that is not set.");
}

bool displayavailable()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}

int main(int argc, char** argv)
{
    bool tty = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage();
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::puts("winmorlo " WINMORLO_VERSION);
            return 0;
        }
        if (!std::strcmp(argv[i], "--tty")) {
            tty = true;
        } else {
            std::fprintf(stderr, "winmorlo: unknown option %s (try --help)\n", argv[i]);
            return 2;
        }
    }
    plugfamilies();
    setstartup(startprogram);
    removetemporariesonsignal();
#ifdef WINMORLO_GUI
    if (!tty && displayavailable())
        return runqt(argc, argv);
#else
    (void)tty;
    (void)displayavailable;
#endif
    return runtty();
}
