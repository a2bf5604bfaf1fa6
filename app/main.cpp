#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tty/ttymain.h"
#ifdef WINMORLO_GUI
#include "winui/qtmain.h"
#endif

namespace {

void usage()
{
    std::puts("Usage: winmorlo [--tty] [--help] [--version]\n"
              "\n"
              "Browse Gopher menus and documents, searches, the phone book, FTP, news,\n"
              "mail and the Bellvar message server from one program.\n"
              "\n"
              "  --tty      use the line-mode terminal front end even when a display is available\n"
              "  --help     show this text\n"
              "  --version  show the version\n"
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
#ifdef WINMORLO_GUI
    if (!tty && displayavailable())
        return runqt(argc, argv);
#else
    (void)tty;
    (void)displayavailable;
#endif
    return runtty();
}
