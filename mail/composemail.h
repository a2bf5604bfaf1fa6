#pragma once

#include "engine/command.h"
#include "engine/string.h"

// Every outgoing mail: writes the text file (the introduction line, then the
// lines of includefile quoted with ">", from after its first empty line with
// skipheader), opens the "Sending Mail" form with the command's argument as
// recipient, and sends what the user confirms. Returns when all is done; the
// text file is gone by then. Needs an identity to send as.
void composemail(const Command& cmd, const String& copies, const String& subject,
                 const String& introduction, const String& includefile, bool skipheader);

class Node;
// The mail form as a command opens it: it is no window, so afterwards the
// user is back where they were (at the start, nowhere, so the Main Menu
// opens). Answers the object that is current then.
Node* composeandreturn(const Command& cmd, const String& copies, const String& subject,
                       const String& introduction);
