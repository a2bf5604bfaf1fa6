#pragma once

#include "engine/command.h"

class Node;

// The location commands of the Gopher family: go (an alias on the alias
// server), inbox (the alias "inbox") and gopher (a host the user types, or a
// descriptor the command carries).
namespace location {

Node* go(const Command& cmd);
Node* inbox(const Command& cmd);
Node* gopher(const Command& cmd);

}
