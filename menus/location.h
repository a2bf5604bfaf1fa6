#pragma once

#include "engine/command.h"

class Node;

// The commands that open a place of the system in a new window, independent of
// the current object. Each answers the object that becomes current.
namespace location {

Node* go(const Command& cmd);
Node* inbox(const Command& cmd);
Node* newsgroup(const Command& cmd);
Node* ftp(const Command& cmd);
Node* gopher(const Command& cmd);
Node* mail(const Command& cmd);

}
