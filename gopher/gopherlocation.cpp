/*
 * Turns a command into the name, selector, host and port of a menu line, joined by TABs, and opens
 * that as a GopherMenu without a parent. A command that is given up or has unusable input reports
 * why and returns the current object, so the view stays where it is.
 */
#include "gopher/gopherlocation.h"

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "gopher/gophermenu.h"
#include "menus/location.h"

namespace location {

Node* go(const Command& cmd)
{
    String destination;
    switch (target(cmd, "Destination", destination)) {
    case Asked::cancelled:
        showstatus("Go command aborted");
        return currentobject();
    case Asked::empty:
        reportnow("You must specify a destination");
        return currentobject();
    case Asked::given:
        break;
    }
    destination = destination.lower();
    const Settings& s = settings();
    // The selector is the alias in lower case behind an "a": "News" is asked for as "anews".
    String descriptor = "Go -- " + destination + "\ta" + destination + '\t' + s.aliashost + '\t' +
                        std::to_string(s.aliasport);
    return openinwindow(std::make_unique<GopherMenu>(nullptr, descriptor, false), false);
}

Node* inbox(const Command&)
{
    return go(Command(op::none, "inbox"));
}

Node* gopher(const Command& cmd)
{
    // A host name holds no TAB, so an argument with one is a whole descriptor and is opened
    // without a question.
    if (cmd.argument().find('\t') >= 0)
        return opendescriptor(cmd);
    String answer;
    if (!frontend().askline("Gopher Host: ", answer) || answer.empty()) {
        reportnow("Gopher command aborted");
        return currentobject();
    }
    // "localhost 7070" gives the host and port 7070; a port that reads as 0 becomes 70, the
    // standard Gopher port.
    String host = answer.cuthead(' ');
    long port = answer.tonumber();
    if (port == 0)
        port = 70;
    if (port < 1 || port > 65535) {
        // A port that does not fit would quietly become another one.
        reportnow("There is no port " + std::to_string(port) + "; ports run from 1 to 65535.");
        return currentobject();
    }
    String descriptor = "Gopher -- " + host + "\t/\t" + host + '\t' + std::to_string(port);
    return openinwindow(std::make_unique<GopherMenu>(nullptr, descriptor, false), true);
}

}
