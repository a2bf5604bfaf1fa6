#pragma once

#include "engine/command.h"

class Node;

// The object the next command applies to; supplied afresh by the front end
// with every command.
Node* currentobject();
void setcurrentobject(Node* node);
bool quitrequested();

// Start-up: debug log, placeholder identity, start-up form, root menu.
void startengine();
// Takes one command at a time until quit.
void runloop();
// One command: a global action or an operation of the current object; answers
// the object that becomes current.
Node* dispatch(const Command& cmd);
// Shows a pending error; the last step before the process ends.
void finishengine();
// The whole life of the engine; answers the exit status.
int runengine();
// Ends the program at once with the given status.
[[noreturn]] void shutdown(int status);
