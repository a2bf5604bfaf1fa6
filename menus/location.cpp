#include "menus/location.h"

#include <memory>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/settings.h"

namespace location {

namespace {

// Gives a parentless object a new window and makes it current; the window owns
// it from here on and is closed again when the object cannot be made current.
Node* openinwindow(std::unique_ptr<Node> object, bool closeoninterrupt)
{
    if (!object)
        return currentobject();
    Window* w = frontend().newwindow();
    Node* root = object.release();
    root->setwindow(w);
    w->setmenu(root);
    w->setdocument(nullptr);
    Node* result = root->current(nocommand());
    bool interrupted = closeoninterrupt && int_flag;
    if (closeoninterrupt)
        debug("Here int_flag = " + std::to_string(static_cast<int>(int_flag)));
    if (!result || interrupted) {
        frontend().closewindow(w);
        return nullptr;
    }
    return result;
}

// The text a command carries, else what the user types; false when there is none.
enum class Asked { given, cancelled, empty };

Asked target(const Command& cmd, const char* prompt, String& text)
{
    text = cmd.argument();
    if (!text.empty())
        return Asked::given;
    if (!frontend().askline(prompt, text))
        return Asked::cancelled;
    return text.empty() ? Asked::empty : Asked::given;
}

// Until a family is part of the program, its command says so at once instead
// of asking for a place and then doing nothing.
Node* unavailable(const char* what)
{
    reportnow(String(what) + " is not part of this version of WinMorlo yet.");
    return currentobject();
}

}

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
    String descriptor = "Go -- " + destination + "\ta" + destination + '\t' + s.aliashost + '\t' +
                        std::to_string(s.aliasport);
    return openinwindow(makegophermenu(nullptr, descriptor, false), false);
}

Node* inbox(const Command&)
{
    return go(Command(op::none, "inbox"));
}

Node* newsgroup(const Command& cmd)
{
    debug("Inside process_quote");
    if (!makenewsgroupmenu(nullptr, "", false))
        return unavailable("Reading news");
    String group;
    switch (target(cmd, "Newsgroup: ", group)) {
    case Asked::cancelled:
        reporterror("Newsgroup command aborted by user");
        return currentobject();
    case Asked::empty:
        reporterror("You must specify a newsgroup");
        return currentobject();
    case Asked::given:
        break;
    }
    String descriptor = cmd.argument() + '\t' + group + "\t\t0";
    return openinwindow(makenewsgroupmenu(nullptr, descriptor, false), false);
}

Node* ftp(const Command& cmd)
{
    if (!makeftpmenu(nullptr, "", false))
        return unavailable("FTP");
    String site;
    switch (target(cmd, "FTP Site: ", site)) {
    case Asked::cancelled:
        reporterror("FTP command aborted by user");
        return currentobject();
    case Asked::empty:
        reporterror("You must specify an FTP site");
        return currentobject();
    case Asked::given:
        break;
    }
    String descriptor = "FTP to " + site + '\t' + site + "@/\t" + site + "\t21";
    return openinwindow(makeftpmenu(nullptr, descriptor, false), false);
}

Node* gopher(const Command& cmd)
{
    if (cmd.argument().find('\t') >= 0)
        return openinwindow(makeobject(cmd, nullptr), true);
    String answer;
    if (!frontend().askline("Gopher Host: ", answer) || answer.empty()) {
        reportnow("Gopher command aborted");
        return currentobject();
    }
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
    return openinwindow(makegophermenu(nullptr, descriptor, false), true);
}

Node* mail(const Command&)
{
    unavailable("Sending mail");
    Node* current = currentobject();
    return current ? current->current(nocommand()) : nullptr;
}

}
