#pragma once

#include <vector>

#include "engine/string.h"

// One message on its way to the mail server.
struct Outgoing {
    String recipient;
    String subject;
    // Each gets its own RCPT TO and all of them a "Cc: " header line.
    std::vector<String> copies;
    // The text as the mail form left it, one line per line.
    String textfile;
    // The local time in the layout of "Wed Mar 03 14:07:09 1993".
    String date;
};

// The addresses of a Copies To text: split at commas, blanks around them
// dropped, empty ones left out.
std::vector<String> copyaddresses(const String& text);

// Delivers mail in one dialogue with the mail server (mail host and port
// settings) as the sender the user's identity names. Success shows "Mail
// message has been sent"; every failure is the pending error. A server that
// drops the connection before it took the message (closes it, or answers
// 421) gets it once more on a new connection. The connection is closed
// again either way; the text file is left to the caller.
void sendsmtp(const Outgoing& mail);
