#pragma once

#include "engine/string.h"

// What the header of a folder's message says, read from its "From " line and
// header lines in order: the folder lists it, the message's text and a reply
// use it.
struct MailHeader {
    // The sender as shown: the envelope sender, then the name of "From:".
    String from;
    String subject;
    String messageid;
    String date;
    // Where a reply goes: the envelope sender, or the "Reply-To:" address.
    String replyaddress;

    // Starts from the message's "From " line (with "From " in front).
    void envelope(const String& fromline);
    // Takes one line of the header in; lines it does not know are ignored.
    // A line that begins with a blank continues a Subject or From value.
    void field(const String& line);
    // Subject and sender as shown: RFC 2047 words and 8-bit text decoded.
    // Called once, after the last line.
    void decode();

private:
    // The header line read last, when it was one a continuation extends.
    char m_last = 0;
    String m_fromvalue;
};

// The name in a "From:" value: the text in parentheses, else the text before
// "<" (or, when that is empty, the address in angle brackets), else the value.
String nameoffrom(const String& value);
// The address in a "Reply-To:" value: the text in angle brackets, else the value.
String addressofreplyto(const String& value);
