#pragma once

#include <string>

#include "engine/string.h"

// Passwords the user typed for servers: asked once per server and user and
// run, kept in memory (never in a file or the debug log), and wiped when
// forgotten or when the program ends. Where the desktop runs a Secret
// Service the user may choose to keep one there instead of typing it again.
namespace passwords {

// The password for user at server (a text such as "imap localhost:8143"
// that the question names). Takes the one kept in memory or the keyring;
// asks when there is none, or afresh when again is set (the server refused
// the one kept, which leaves the keyring too); false when the user cancelled.
bool ask(const String& server, const String& user, String& password, bool again = false);
// The server took the password ask gave: where the user chose so, it goes
// to the desktop's keyring now, never before.
void accepted(const String& server, const String& user);
// Drops the password kept for user at server, wiping its bytes.
void forget(const String& server, const String& user);
// Drops every password (at exit, and for tests).
void forgetall();
// Overwrites the bytes of text before it goes.
void wipe(std::string& text);
inline void wipe(String& text) { wipe(text.str()); }

}
