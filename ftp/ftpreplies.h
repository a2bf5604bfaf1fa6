#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/string.h"
#include "net/address.h"

// Readers of what an FTP server says beyond a reply code: the data port a
// passive reply names, the extensions FEAT offers, the entries of an MLSD
// listing. Each takes server text as it came and answers nothing rather than
// a guess when the text is not what the protocol says.

// The port of an extended passive reply: "229 text (|||port|)", where any
// one printable character may stand for "|" (the same all four times).
std::optional<std::uint16_t> epsvport(std::string_view reply);

// The address and port of a passive reply: six numbers "h1,h2,h3,h4,p1,p2"
// somewhere after the code, each from 0 to 255, the port not 0.
struct PassiveTarget {
    IPv4Address address;
    std::uint16_t port = 0;
};
std::optional<PassiveTarget> pasvtarget(std::string_view reply);

// What a FEAT reply offers, from its lines (the code lines included).
struct Features {
    bool mlst = false;
    bool size = false;
    bool mdtm = false;
    bool reststream = false;
    bool authtls = false;

    void take(std::string_view line);
};

// One line of an MLSD listing: "fact=value;...; name".
struct MlsdEntry {
    enum class Kind { file, directory, link };
    String name;
    Kind kind = Kind::file;
    // -1 when no trustworthy size was given.
    long long size = -1;
    // "YYYYMMDDHHMMSS" as the server gave it; empty when not given.
    String modified;
};

// The entry a line describes; nothing for the listed directory itself, its
// parent, a name that is empty, ".", "..", or holds a "/" or a control
// character, and for a line that is not in the listing's form.
std::optional<MlsdEntry> readmlsd(std::string_view line);

// The directory of a '257 "path"' reply (PWD), its doubled quotes single;
// empty unless it is an absolute path without control characters.
String pwdreply(std::string_view reply);

// The number of a "213 number" reply (SIZE); -1 when it is not one.
long long sizereply(std::string_view reply);
