#include "engine/engine.h"

#include <cstdlib>

#include "config/startup.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "menus/location.h"

namespace {

Node* g_current = nullptr;
bool g_quit = false;

String helpdescriptor()
{
    const Settings& s = settings();
    return "1Morlo Online Help\t" + s.helppath + '\t' + s.helphost + '\t' + std::to_string(s.helpport);
}

String rootdescriptor()
{
    const Settings& s = settings();
    return "1Main Menu\t" + s.initialpath + '\t' + s.initialhost + '\t' + std::to_string(s.initialport);
}

}

Node* currentobject()
{
    return g_current;
}

void setcurrentobject(Node* node)
{
    g_current = node;
}

bool quitrequested()
{
    return g_quit;
}

void startengine()
{
    g_quit = false;
    g_current = nullptr;
    opendebuglog();
    debug("DEBUG Window opened");
    setplaceholderuser();
    runstartup();
    const User& u = user();
    debug("User is " + u.fullname.str() + " <" + u.loginname.str() + "@" + u.machinename.str() + ">");
    Node* root = location::gopher(Command(op::none, rootdescriptor()));
    g_current = root ? root->current(nocommand()) : nullptr;
    frontend().allowwaitwindow(true);
}

void runloop()
{
    while (!g_quit) {
        showerror();
        Node* current = nullptr;
        Command cmd = frontend().waitforcommand(current);
        g_current = current;
        g_current = dispatch(cmd);
    }
}

Node* dispatch(const Command& cmd)
{
    switch (cmd.code()) {
    case op::quit:
        g_quit = true;
        return nullptr;
    case op::go:
        return location::go(cmd);
    case op::newsgroup:
        return location::newsgroup(cmd);
    case op::help:
        return location::gopher(Command(op::none, helpdescriptor()));
    case op::none:
        return g_current;
    case op::ftp:
        return location::ftp(cmd);
    case op::gopher:
        return location::gopher(cmd);
    case op::mail:
        return location::mail(cmd);
    case op::inbox:
        return location::inbox(cmd);
    default:
        break;
    }

    Node* n = g_current;
    switch (cmd.code()) {
    case op::info: case op::choose: case op::next: case op::previous: case op::up:
    case op::find: case op::modify: case op::remove: case op::reply: case op::followup:
    case op::join: case op::junk: case op::forget: case op::print: case op::save:
    case op::download: case op::top: case op::lineup: case op::leave: case op::select:
    case op::linedown: case op::shorthelp: case op::write: case op::create:
        if (!n) {
            reportnow("No current object");
            return nullptr;
        }
        break;
    default:
        reportnow("Unknown command type.");
        return n;
    }

    switch (cmd.code()) {
    case op::info: return n->info(cmd);
    case op::choose: return n->choose(cmd);
    case op::next: return n->next(cmd);
    case op::previous: return n->previous(cmd);
    case op::up: return n->up(cmd);
    case op::find: return n->search(cmd);
    case op::modify: return n->modify(cmd);
    case op::remove: return n->remove(cmd);
    case op::reply: return n->reply(cmd);
    case op::followup: return n->followup(cmd);
    case op::join: return n->join(cmd);
    case op::junk: return n->junk(cmd);
    case op::forget: return n->forget(cmd);
    case op::print: return n->print(cmd);
    case op::save: return n->save(cmd);
    case op::download: return n->download(cmd);
    case op::top: return n->top();
    case op::lineup: return n->lineup();
    case op::leave: return n->leave();
    case op::select: return n->select();
    case op::linedown: return n->linedown();
    case op::shorthelp: return n->shorthelp(cmd);
    case op::write: return n->write(cmd);
    case op::create: return n->create(cmd);
    }
    return n;
}

void finishengine()
{
    showerror();
    closedebuglog();
}

int runengine()
{
    startengine();
    runloop();
    finishengine();
    return 0;
}

void shutdown(int status)
{
    finishengine();
    std::exit(status);
}
