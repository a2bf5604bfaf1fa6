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
