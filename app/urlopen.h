#pragma once

#include "engine/command.h"
#include "engine/string.h"

class Node;

// Opens the place an address names in a new window, or for mailto: the mail
// form. Answers the object that becomes current; null when nothing opened,
// after reporting why (an address that cannot be read, a kind whose family
// is not part of the program, or the object's own failure).
Node* openurl(const String& address);

// The global action of op::open: the address the command carries; what was
// current stays so when nothing opens.
Node* openaddress(const Command& cmd);
