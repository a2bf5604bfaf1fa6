#pragma once

#include "engine/command.h"

class Node;

namespace location {

// Opens the newsgroup list a typed name describes in a new window.
Node* newsgroup(const Command& cmd);

}
