#pragma once

#include "engine/string.h"

// The desktop's Secret Service, where the user may keep a server password
// between runs. Every call gives up quietly (false, nothing found) when no
// session bus or no service is there, when the service takes too long, or
// when the user presses Cancel; it never starts a service. Failures go to
// the debug log without the password.
namespace keyring {

// A Secret Service answers on the session bus now.
bool available();
// The password kept for user at server; false when none is.
bool lookup(const String& server, const String& user, String& password);
// Keeps password for user at server, replacing one kept before.
bool store(const String& server, const String& user, const String& password);
// Drops what is kept for user at server.
void clear(const String& server, const String& user);

}
