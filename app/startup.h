#pragma once

#include "engine/string.h"

class Node;

// The address given on the command line, opened by startprogram in place of
// the Main Menu; empty for none.
void setstartaddress(const String& address);

// The program's start-up once the engine is up: the configuration and the
// start-up form (with the login), then the start address or, when there is
// none or it cannot be opened, the Main Menu in the first window. Answers the
// object that becomes current.
Node* startprogram();
