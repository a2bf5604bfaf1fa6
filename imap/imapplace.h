#pragma once

#include <cstdint>
#include <optional>

#include "engine/string.h"

// Where an IMAP object lives: "imap://USER@HOST[:PORT]/FOLDER" or
// "imaps://..." (TLS from the first byte, port 993 unless named). The folder
// is %-decoded; an empty one names the server's folder list.
struct ImapPlace {
    String user;
    String host;
    std::uint16_t port = 143;
    bool tls = false;
    String folder;

    // Nothing for a text that is not such an address, names no host or
    // user, or whose folder holds a control byte.
    static std::optional<ImapPlace> parse(const String& address);
    // The address again, the folder %-escaped where it must be.
    String address() const;
    // The same place with another folder.
    ImapPlace at(const String& other) const;
    // "imap localhost:8143", the server as questions and keys name it.
    String server() const;
    // What protected the last connection to the server this run, in words;
    // empty before one was made, or when it was plain.
    String protection() const;
    // The text of an info window: what (a sentence's start) on this
    // server, as this user, in this folder, with the Connection line when
    // the last connection to the server spoke TLS.
    String location(const char* what) const;
};
