#pragma once

#include <string>

#include "engine/messages.h"
#include "engine/passwords.h"
#include "tests/support/scriptedfrontend.h"

// What a log-in asks before its password goes in the clear to server (its
// host text), a server off loopback that offers no encryption.
inline std::string cleartextquestion(const std::string& server)
{
    return "The server " + server + " offers no encryption. Send your password in the clear?";
}

// A test that logs in more than once forgets, before each round, the
// passwords given, the messages shown and the questions and forms asked.
inline void forgetround(ScriptedFrontEnd& fe)
{
    passwords::forgetall();
    clearmessages();
    fe.questions.clear();
    fe.formsasked.clear();
}
