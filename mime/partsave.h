#pragma once

#include "engine/command.h"
#include "engine/string.h"

class MimeMessage;

// The save of a message shown with its attachments: with none, the message
// as it was received goes to the file the user confirms; with some, the user
// first names the row (empty for the whole message). The name the sender
// gave an attachment is offered without any directory, leading dots or
// controls, and never as one of the program's own files; a name the command
// carries is used as typed.
void savemessagepart(const MimeMessage& message, const Command& cmd);

// The name a sender's attachment name is offered under: the part after the
// last "/" or "\", leading dots dropped; "attachment" when nothing is left.
String attachmentfilename(const String& name);
