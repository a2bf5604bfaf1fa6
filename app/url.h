#pragma once

#include <cstddef>
#include <string_view>

#include "engine/string.h"

// The kinds of place an address (a URL handed to the program) can name.
enum class UrlKind { gopher, ftp, news, mail };

// What a mailto: address fills into the mail form.
struct MailFields {
    String to;
    String subject;
    String copies;
    // Lines separated by line feeds.
    String body;
};

// An address read into what opens it. When error is not empty the address
// cannot be opened, error says why, and nothing else is meaningful.
struct Url {
    UrlKind kind = UrlKind::gopher;
    // gopher: the full item descriptor, type character first. ftp: the
    // descriptor of the ftp command for the site and path. news: the
    // descriptor of the newsgroup command for the group.
    String descriptor;
    // gopher: the words a search (type 7) is sent.
    String words;
    // ftp: the path ends in "/".
    bool directory = false;
    // news: the server an nntp:// address names, as host or host:port; empty
    // for the configured one.
    String server;
    MailFields mail;
    String error;

    bool ok() const { return error.empty(); }
};

// Longer addresses are refused whole: no selector, path or mail field needs more.
constexpr std::size_t maxurllength = 4096;

// Reads gopher://, ftp://, news:, nntp:// and mailto: addresses. Nothing read
// carries a control character into a descriptor, a server line or a form,
// except the line breaks of a mail body.
Url readurl(std::string_view text);

// The message for a Gopher type the program has no object for.
String unopenedtype(char type);
