#pragma once

#include <string_view>

// What a news server's CAPABILITIES reply offers, read a line at a time.
// Only the words this client acts on are kept, so a list of any length
// costs no memory.
struct NewsCapabilities {
    // The server answered CAPABILITIES with a list at all.
    bool listed = false;
    bool reader = false;
    bool modereader = false;
    bool over = false;
    bool xover = false;
    bool authinfouser = false;
    bool starttls = false;

    // One line of the list (its CR, if any, ignored); the words are
    // compared in any case, as servers differ.
    void take(std::string_view line);
    // The server offers a log-in and does not yet read to a stranger: it
    // lists AUTHINFO USER without READER.
    bool wantslogin() const { return authinfouser && !reader && !modereader; }
};
