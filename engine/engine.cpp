#include "engine/engine.h"

#include <cstdlib>
#include <vector>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/options.h"
#include "engine/settings.h"

namespace {

// Borrowed: the engine points at the node but does not delete it.
Node* g_current = nullptr;
bool g_quit = false;

std::vector<ActionRow>& actions()
{
    // Built on first use, so rows can be added even while other globals are still being
    // initialised.
    static std::vector<ActionRow> rows;
    return rows;
}

// What setaside keeps until the command ends.
std::vector<std::unique_ptr<Node>>& setasides()
{
    static std::vector<std::unique_ptr<Node>> kept;
    return kept;
}

// The global action or the operation of the current object a command names.
Node* operate(const Command& cmd);

void endofcommand()
{
    // A destructor may set aside in its turn; those go in the same sweep.
    while (!setasides().empty()) {
        std::vector<std::unique_ptr<Node>> done = std::move(setasides());
        setasides().clear();
    }
}

Startup g_startup = nullptr;
Visitor g_visitor = nullptr;

void visited(Node* before)
{
    if (g_visitor && g_current && g_current != before)
        g_visitor(g_current);
}
bool g_started = false;

// The op codes that apply an operation of the current object.
struct ObjectOp {
    std::int16_t code;
    Node* (*call)(Node& n, const Command& cmd);
};

// Lambdas without captures convert to plain function pointers, which lets the table be constexpr.
// A code missing here, such as op::go, needs a global action, or dispatch reports it as unknown.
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
    {op::forward, [](Node& n, const Command& c) { return n.forward(c); }},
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

void setaside(std::unique_ptr<Node> node)
{
    if (node)
        setasides().push_back(std::move(node));
}

void addactions(std::span<const ActionRow> rows)
{
    for (const ActionRow& row : rows) {
        // Removing the old row first keeps each code unique, so dispatch may stop at its first
        // match.
        std::erase_if(actions(), [&row](const ActionRow& old) { return old.code == row.code; });
        actions().push_back(row);
    }
}

void clearactions()
{
    actions().clear();
}

void setvisitor(Visitor visitor)
{
    g_visitor = visitor;
}

void setstartup(Startup startup)
{
    g_startup = startup;
}

void startengine()
{
    g_started = true;
    g_quit = false;
    g_current = nullptr;
    opendebuglog();
    debug("DEBUG Window opened");
    setplaceholderuser();
    options::load();
    Node* root = g_startup ? g_startup() : nullptr;
    g_current = root ? root->current(nocommand()) : nullptr;
    visited(nullptr);
    endofcommand();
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
        visited(current);
    }
}

Node* dispatch(const Command& cmd)
{
    Node* result = operate(cmd);
    endofcommand();
    return result;
}

namespace {

Node* operate(const Command& cmd)
{
    switch (cmd.code()) {
    case op::quit:
        g_quit = true;
        return nullptr;
    case op::none:
        return g_current;
    default:
        break;
    }
    for (const ActionRow& row : actions())
        if (row.code == cmd.code())
            return row.run(cmd);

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

}

void finishengine()
{
    // An operation that ends the program ends its command here.
    endofcommand();
    // Every open object does its release work now (read marks to the
    // server, the newsrc saved, connections closed), in the order its
    // window's tree deletes it, rather than whenever the process lets go.
    if (g_started)
        frontend().closeallwindows();
    g_started = false;
    g_current = nullptr;
    showerror();
    // What an object failed to remove is no use to anyone after the run.
    removetemporaries();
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
    // std::exit does not unwind the stack, so the pending error is shown and the log closed here
    // first.
    finishengine();
    std::exit(status);
}
