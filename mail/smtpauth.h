#pragma once

#include <string_view>

#include "engine/string.h"

class Cxn;

// What an EHLO reply offers, read a line at a time; only the keywords this
// client acts on are kept.
struct SmtpOffers {
    bool eightbit = false;
    bool starttls = false;
    bool authplain = false;
    bool authlogin = false;

    // One line's text after its "250-" or "250 ", in any case.
    void take(std::string_view keywords);
    bool auth() const { return authplain || authlogin; }
};

// AUTH PLAIN where offered, else AUTH LOGIN, as account, with the password
// asked for the mail host (asked afresh after a "535", three tries in all).
// Answers the error that ended it, or an empty text once the server took it.
String smtplogin(Cxn& server, const SmtpOffers& offers, const String& account);
