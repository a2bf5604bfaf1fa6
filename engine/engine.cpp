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

// The op codes that apply an operation of the current object.
struct ObjectOp {
    std::int16_t code;
    Node* (*call)(Node& n, const Command& cmd);
};

constexpr ObjectOp objectops[] = {
    {op::info, [](Node& n, const Command& c) { return n.info(c); }},
    {op::choose, [](Node& n, const Command& c) { return n.choose(c); }},
    {op::next, [](Node& n, const Command& c) { return n.next(c); }},
    {op::previous, [](Node& n, const Command& c) { return n.previous(c); }},
    {op::up, [](Node& n, const Command& c) { return n.up(c); }},
    {op::find, [](Node& n, const Command& c) { return n.search(c); }},
    {op::modify, [](Node& n, const Command& c) { return n.modify(c); }},
    {op::remove, [](Node& n, const Command& c) { return n.remove(c); }},
    {op::reply, [](Node& n, const Command& c) { return n.reply(c); }},
    {op::followup, [](Node& n, const Command& c) { return n.followup(c); }},
    {op::join, [](Node& n, const Command& c) { return n.join(c); }},
    {op::junk, [](Node& n, const Command& c) { return n.junk(c); }},
    {op::forget, [](Node& n, const Command& c) { return n.forget(c); }},
    {op::print, [](Node& n, const Command& c) { return n.print(c); }},
    {op::save, [](Node& n, const Command& c) { return n.save(c); }},
    {op::download, [](Node& n, const Command& c) { return n.download(c); }},
    {op::top, [](Node& n, const Command&) { return n.top(); }},
    {op::lineup, [](Node& n, const Command&) { return n.lineup(); }},
    {op::leave, [](Node& n, const Command&) { return n.leave(); }},
    {op::select, [](Node& n, const Command&) { return n.select(); }},
    {op::linedown, [](Node& n, const Command&) { return n.linedown(); }},
    {op::shorthelp, [](Node& n, const Command& c) { return n.shorthelp(c); }},
    {op::write, [](Node& n, const Command& c) { return n.write(c); }},
    {op::create, [](Node& n, const Command& c) { return n.create(c); }},
};

const ObjectOp* objectop(std::int16_t code)
{
    for (const ObjectOp& o : objectops)
        if (o.code == code)
            return &o;
    return nullptr;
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

    const ObjectOp* operation = objectop(cmd.code());
    if (!operation) {
        reportnow("Unknown command type.");
        return g_current;
    }
    if (!g_current) {
        reportnow("No current object");
        return nullptr;
    }
    return operation->call(*g_current, cmd);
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
