#pragma once

#include <memory>

#include "engine/command.h"
#include "engine/string.h"

class Node;

// The steps every command that opens a place of the system in a new window
// shares, independent of the current object. Each family's own command (go,
// gopher, ftp, newsgroup, mail ...) is built from them.
namespace location {

// Gives a parentless object a new window and makes it current; the window owns
// it from here on and is closed again when the object cannot be made current
// (or, with closeoninterrupt, when the user cancelled). Null object: nothing opens.
Node* openinwindow(std::unique_ptr<Node> object, bool closeoninterrupt);

// The object an address names: a file the program cannot show is offered for
// saving, since following a link to a file means wanting the file, and no
// window opens for it (null); anything else opens as openinwindow opens it.
Node* openlink(std::unique_ptr<Node> object, bool closeoninterrupt);

// The text a command carries, else what the user types at prompt.
enum class Asked { given, cancelled, empty };
Asked target(const Command& cmd, const char* prompt, String& text);

// Opens the object a full descriptor names (the factory decides its class).
Node* opendescriptor(const Command& cmd);
// The online help: the help server's menu in a new window.
Node* help(const Command& cmd);

}
