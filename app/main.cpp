#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktopdir.h"
#include "app/families.h"
#include "app/heap.h"
#include "app/startup.h"
#include "engine/ending.h"
#include "engine/engine.h"
#include "engine/string.h"
#include "tty/ttymain.h"
#ifdef WINMORLO_GUI
#include "app/windowmodule.h"
#endif

namespace {

void usage()
{
    std::puts("Usage: winmorlo [--tty] [--desktop] [URL]\n"
              "       winmorlo --help | --version\n"
              "\n"
              "Browse Gopher and Gopher+ menus and documents, run searches and question\n"
              "forms, look people up in the phone book, fetch files from anonymous FTP\n"
              "sites, read news and mail, send mail, and read and post notes in Bellvar\n"
              "topics, from one program.\n"
              "\n"
              "  --tty      use the line-mode terminal front end even when a display is available\n"
              "  --desktop  work in $XDG_CONFIG_HOME/winmorlo (~/.config/winmorlo), made at the\n"
              "             first start, rather than in the current directory, as the desktop\n"
              "             entry starts it\n"
              "  --help     show this text\n"
              "  --version  show the version\n"
              "\n"
              "A URL opens what it names as the first window, after the start-up form, in\n"
              "place of the Main Menu; one that cannot be opened is reported, and the Main\n"
              "Menu opens. Started again with a URL in the same working directory while its\n"
              "window is open, WinMorlo hands the URL to that window, which opens it.\n"
              "\n"
              "  gopher://HOST[:PORT]/TSELECTOR  the Gopher item of type T (1 a menu, 0 a text,\n"
              "                                 7 a search ...) with that selector; %09 puts\n"
              "                                 the words of a search after it, a second %09\n"
              "                                 a Gopher+ request; gopher://HOST/ is the\n"
              "                                 server's root menu; the port is 70 if not given\n"
              "  ftp://[USER@]HOST[:PORT]/PATH   a file of an FTP site, or a directory when PATH\n"
              "                                 ends in \"/\"; anonymous unless USER is named,\n"
              "                                 when the password is asked\n"
              "  news:GROUP                      a newsgroup on the configured news server;\n"
              "                                 news:comp.* lists the groups under comp.\n"
              "  nntp://HOST[:PORT]/GROUP        a newsgroup on that news server, which serves\n"
              "                                 the news of the run from then on if you agree\n"
              "  mailto:ADDRESS?subject=TEXT&cc=ADDRESS&body=TEXT\n"
              "                                 the mail form, filled in\n"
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
    // A variable set to an empty string counts as unset, and the null test must come first because
    // getenv gives null for a missing one.
    return (x && *x) || (wayland && *wayland);
}

}

int main(int argc, char** argv)
{
    bool tty = false;
    bool desktop = false;
    bool optionsdone = false;
    const char* address = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsdone || arg[0] != '-') {
            if (address) {
                std::fprintf(stderr, "winmorlo: one URL at a time (try --help)\n");
                return 2;
            }
            address = arg;
        } else if (!std::strcmp(arg, "--")) {
            optionsdone = true;
        } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            usage();
            return 0;
        } else if (!std::strcmp(arg, "--version")) {
            std::puts("winmorlo " WINMORLO_VERSION);
            return 0;
        } else if (!std::strcmp(arg, "--tty")) {
            tty = true;
        } else if (!std::strcmp(arg, "--desktop")) {
            desktop = true;
        } else {
            std::fprintf(stderr, "winmorlo: unknown option %s (try --help)\n", arg);
            return 2;
        }
    }
    std::string reason;
    if (desktop && !enterdesktopdir(reason)) {
        std::fprintf(stderr, "winmorlo: cannot work in the configuration directory: %s\n", reason.c_str());
        return 1;
    }
    String start(address ? address : "");
    plugfamilies();
    setstartaddress(start);
    setstartup(startprogram);
    endonsignal();
#ifdef WINMORLO_GUI
    bool window = !tty && displayavailable();
#else
    bool window = false;
#endif
    if (!window)
        prepareheap();
#ifdef WINMORLO_GUI
    int status = 0;
    if (window && runwindow(argc, argv, start, status)) {
        finishending();
        return status;
    }
#else
    (void)tty;
    (void)displayavailable;
#endif
    int ended = runtty();
    finishending();
    return ended;
}
