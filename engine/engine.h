#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/command.h"

class Node;

// A global action: a command that does not apply to the current object, such
// as opening a place in a new window. It answers the object that becomes current.
using GlobalAction = Node* (*)(const Command& cmd);

struct ActionRow {
    std::int16_t code;
    GlobalAction run;
};

// Adds global actions; a later row for the same code replaces the earlier one.
void addactions(std::span<const ActionRow> rows);
void clearactions();

// What start-up does once the debug log and the placeholder identity are in
// place (configuration, login, the root window); answers the object that
// becomes current.
using Startup = Node* (*)();
void setstartup(Startup startup);

// Told of each object that becomes current after a command (and at start-up)
// when it is not the one that was current: the history hears of places opened.
using Visitor = void (*)(Node* opened);
void setvisitor(Visitor visitor);

// The object the next command applies to; supplied afresh by the front end
// with every command.
Node* currentobject();
void setcurrentobject(Node* node);
bool quitrequested();

// Keeps an object that an operation still running may be inside (the item
// that started it, the document it shows) until the command has ended, when
// it is deleted: a list fetched afresh replaces its old items this way.
void setaside(std::unique_ptr<Node> node);

// Start-up: debug log, placeholder identity, then the start-up set with setstartup.
void startengine();
// Takes one command at a time until quit.
void runloop();
// One command: a global action or an operation of the current object; answers
// the object that becomes current. What the command set aside goes at its end.
Node* dispatch(const Command& cmd);
// Shows a pending error; the last step before the process ends.
void finishengine();
// The whole life of the engine; answers the exit status.
int runengine();
// Ends the program at once with the given status.
[[noreturn]] void shutdown(int status);
