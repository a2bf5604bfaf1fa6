#include "engine/handoff.h"

#include "engine/options.h"
#include "winui/qtfrontend.h"

// The desktop takes what the program does not open itself: web addresses go
// to the browser through xdg-open, terminal sessions to the terminal
// emulator (x-terminal-emulator, or the program the setting telnet.terminal
// names), each started directly with its arguments.
bool QtFrontEnd::handoff(const Handoff& place)
{
    std::vector<std::string> argv = place.command;
    if (place.kind == Handoff::Kind::session) {
        // A session logs in to a host a server named: the user says yes to that host first.
        if (!confirm("Open a terminal session with " + place.target + "?"))
            return false;
        String terminal = options::text("telnet.terminal", "x-terminal-emulator");
        argv.insert(argv.begin(), {terminal.str(), "-e"});
    }
    if (!handoff::spawn(argv)) {
        showmessage("Could not start " + String(argv.front()));
        return false;
    }
    setstatus(place.description());
    return true;
}
