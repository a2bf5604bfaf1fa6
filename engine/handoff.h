#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/string.h"

// A place the program does not open itself, handed to the desktop: a web
// address to the browser, a terminal session to a terminal emulator. What a
// server sent only ever becomes single arguments of a program started
// directly, never a line for a shell.
struct Handoff {
    enum class Kind { web, session };
    Kind kind;
    // The address or the host, as the user is told it.
    String target;
    // The program and its arguments ("xdg-open URL", "telnet HOST PORT").
    std::vector<std::string> command;
    // One line for the user: what it is and the command.
    String description() const;
};

namespace handoff {

// An argument a server's text may become: not empty, no blank or control
// byte, and no leading "-" that a program would read as an option.
bool safeargument(std::string_view text);
// The web address of an "h" item's selector "URL:http://..." (http and https
// only), or empty when it names none that is safe to hand on.
String weburl(const String& selector);
// The hand-off of a web address.
Handoff web(const String& url);
// The hand-off of a telnet (type 8) or tn3270 (type T) session; its command
// is empty when the host is not safe to hand on.
Handoff session(char type, const String& host, std::uint16_t port);
// Starts argv[0] (looked up on PATH) with argv, without a shell and without
// waiting for it; children that ended before are reaped. False when it could
// not be started.
bool spawn(const std::vector<std::string>& argv);

}
