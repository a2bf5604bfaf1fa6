/*
 * Two switches turn a command number into the op code to store, one for the menus and keys, one
 * for the icon buttons. They keep no state. An empty optional and op::none are different answers:
 * the first says the number has no entry in that switch, the second is an entry like the others.
 */
#include "winui/commandmap.h"

#include "engine/command.h"

// Numbers that only buttonop() knows end in the default here: cmd::back gives nothing, while
// buttonop() makes it op::up.
std::optional<std::int16_t> frameop(int number)
{
    switch (number) {
    case cmd::openftp: return op::ftp;
    case cmd::opengopher: return op::gopher;
    // The optional is engaged here, so a caller testing has_value() takes the number as mapped.
    case cmd::openinbox: return op::none;
    case cmd::openmail: return op::none;
    case cmd::save: return op::save;
    case cmd::print: return op::print;
    case cmd::exit: return op::quit;
    case cmd::find: return op::find;
    case cmd::next: return op::next;
    case cmd::previous: return op::previous;
    case cmd::modify: return op::modify;
    case cmd::reply: return op::reply;
    case cmd::followup: return op::followup;
    case cmd::join: return op::join;
    case cmd::junk: return op::junk;
    case cmd::unjoin: return op::forget;
    case cmd::write: return op::write;
    case cmd::create: return op::create;
    case cmd::top: return op::top;
    case cmd::go: return op::go;
    case cmd::newsgroup: return op::newsgroup;
    case cmd::who: return op::none;
    case cmd::message: return op::none;
    case cmd::manual: return op::help;
    case cmd::shorthelp: return op::shorthelp;
    case cmd::describe: return op::info;
    case cmd::leave: return op::leave;
    case cmd::select: return op::select;
    case cmd::lineup: return op::lineup;
    case cmd::linedown: return op::linedown;
    case cmd::choose: return op::choose;
    case cmd::download: return op::download;
    case cmd::pageup: return op::none;
    default: return std::nullopt;
    }
}

// A number must go to the switch of its source, since shared numbers can differ: cmd::shorthelp
// gives op::help here but op::shorthelp in frameop().
std::optional<std::int16_t> buttonop(int number)
{
    switch (number) {
    case cmd::back: return op::up;
    case cmd::openinbox: return op::inbox;
    case cmd::openmail: return op::mail;
    case cmd::save: return op::save;
    case cmd::find: return op::find;
    case cmd::next: return op::next;
    case cmd::previous: return op::previous;
    case cmd::reply: return op::reply;
    case cmd::followup: return op::followup;
    case cmd::junk: return op::junk;
    case cmd::write: return op::write;
    case cmd::create: return op::create;
    case cmd::top: return op::top;
    case cmd::go: return op::go;
    case cmd::shorthelp: return op::help;
    case cmd::about: return op::info;
    case cmd::remove: return op::remove;
    case cmd::search: return op::none;
    default: return std::nullopt;
    }
}
