#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/string.h"

class Node;

// What a mailto: address fills into the mail form.
struct MailFields {
    String to;
    String subject;
    String copies;
    // Lines separated by line feeds.
    String body;
};

struct Url;
// Opens what a scheme's reader read, in a new window or (mail) a form;
// answers the object that becomes current, null when nothing opened.
using UrlOpener = Node* (*)(const Url& url);

// An address read into what opens it. When error is not empty the address
// cannot be opened, error says why, and nothing else is meaningful.
struct Url {
    // The scheme as its row names it, lower case.
    String scheme;
    // The reading family's opener.
    UrlOpener open = nullptr;
    // The item descriptor of the object the address names.
    String descriptor;
    // The words a search is sent.
    String words;
    // The path names a directory (ends in "/").
    bool directory = false;
    // The server the address names, as host or host:port; empty for the
    // configured one.
    String server;
    MailFields mail;
    String error;

    bool ok() const { return error.empty(); }
};

// One scheme a family opens: its name (lower case, without the colon) and
// the reader of what follows the colon. Adding a scheme is one such row in
// the family's table.
struct SchemeRow {
    std::string_view scheme;
    Url (*read)(std::string_view rest);
};

// The shared pieces every scheme's reader builds on, so that each refuses
// what the others refuse.
namespace urlparts {

// An address that cannot be opened, for why.
Url failure(String why);

// A letter or a decimal digit, in either case.
bool alphanumeric(char c);
// A byte below blank, or DEL.
bool iscontrol(char c);

// The bytes a %-encoded part stands for; false with the reason when an escape
// is broken or a control character other than those in allowed comes out.
bool decode(std::string_view text, std::string_view allowed, String& out, String& error);

// Quotes a piece of the address in a message, cut short when it is long.
String quoted(std::string_view text);

// The server part of an address with an authority ("//host[:port]") and
// what follows it, the slash included; error says why when it cannot be read.
struct Place {
    String host;
    long port = 0;
    bool portgiven = false;
    std::string_view path;
    String error;
};
// defaultport is the scheme's port when none is given.
Place place(std::string_view rest, std::string_view scheme, long defaultport);

// host, or host:port when the address names a port other than usual.
String site(const Place& place, long usual);

// The message for an address that carries a control character.
const char* controlcharacter();

}
