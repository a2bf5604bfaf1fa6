#include "ftp/ftpreplies.h"

#include "engine/string.h"

#include <cctype>

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number of at most digits digits that ends where the text does.
std::optional<unsigned long long> number(std::string_view text, std::size_t digits)
{
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    unsigned long long n = 0;
    for (char c : text) {
        if (!digit(c))
            return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool startsword(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && sameword(text.substr(0, word.size()), word);
}

}

std::optional<std::uint16_t> epsvport(std::string_view reply)
{
    if (reply.size() < 4 || reply.substr(0, 3) != "229")
        return std::nullopt;
    std::size_t open = reply.find('(', 3);
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = reply.substr(open + 1);
    std::size_t close = rest.find(')');
    if (close == std::string_view::npos || close < 5)
        return std::nullopt;
    rest = rest.substr(0, close);
    char d = rest[0];
    if (d < 33 || d > 126 || digit(d) || rest[1] != d || rest[2] != d || rest.back() != d)
        return std::nullopt;
    std::optional<unsigned long long> port = number(rest.substr(3, rest.size() - 4), 5);
    if (!port || *port == 0 || *port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

std::optional<PassiveTarget> pasvtarget(std::string_view reply)
{
    if (reply.size() < 4 || reply.substr(0, 3) != "227")
        return std::nullopt;
    // The numbers stand anywhere after the code, with or without brackets.
    std::size_t at = 3;
    while (at < reply.size() && !digit(reply[at]))
        ++at;
    unsigned long long n[6];
    for (int i = 0; i < 6; ++i) {
        std::size_t end = at;
        while (end < reply.size() && digit(reply[end]))
            ++end;
        std::optional<unsigned long long> v = number(reply.substr(at, end - at), 3);
        if (!v || *v > 255)
            return std::nullopt;
        n[i] = *v;
        if (i < 5) {
            if (end >= reply.size() || reply[end] != ',')
                return std::nullopt;
            at = end + 1;
        } else if (end < reply.size() && digit(reply[end])) {
            return std::nullopt;
        }
    }
    PassiveTarget t;
    for (int i = 0; i < 4; ++i)
        t.address.bytes[i] = static_cast<std::uint8_t>(n[i]);
    t.port = static_cast<std::uint16_t>(n[4] * 256 + n[5]);
    if (t.port == 0)
        return std::nullopt;
    return t;
}

void Features::take(std::string_view line)
{
    // Feature lines begin with a space; the code lines around them do not.
    if (line.empty() || line.front() != ' ')
        return;
    line = trimmed(line);
    if (sameword(line, "MLST") || startsword(line, "MLST "))
        mlst = true;
    else if (sameword(line, "SIZE"))
        size = true;
    else if (sameword(line, "MDTM"))
        mdtm = true;
    else if (sameword(line, "REST STREAM"))
        reststream = true;
    else if (sameword(line, "AUTH TLS") || startsword(line, "AUTH TLS;") || startsword(line, "AUTH TLS "))
        authtls = true;
}

std::optional<MlsdEntry> readmlsd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    std::string_view facts = line.substr(0, space);
    std::string_view name = line.substr(space + 1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return std::nullopt;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return std::nullopt;

    MlsdEntry entry;
    entry.name = String(name);
    bool typed = false;
    while (!facts.empty()) {
        std::size_t semi = facts.find(';');
        std::string_view fact = facts.substr(0, semi);
        facts = semi == std::string_view::npos ? std::string_view() : facts.substr(semi + 1);
        std::size_t eq = fact.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = fact.substr(0, eq);
        std::string_view value = fact.substr(eq + 1);
        if (sameword(key, "type")) {
            typed = true;
            if (sameword(value, "cdir") || sameword(value, "pdir"))
                return std::nullopt;
            if (sameword(value, "dir"))
                entry.kind = MlsdEntry::Kind::directory;
            else if (sameword(value, "file"))
                entry.kind = MlsdEntry::Kind::file;
            else if (startsword(value, "OS.unix=slink") || startsword(value, "OS.unix=symlink"))
                entry.kind = MlsdEntry::Kind::link;
            else
                entry.kind = MlsdEntry::Kind::file;
        } else if (sameword(key, "size")) {
            std::optional<unsigned long long> n = number(value, 18);
            entry.size = n ? static_cast<long long>(*n) : -1;
        } else if (sameword(key, "modify")) {
            std::string_view whole = value.substr(0, value.find('.'));
            entry.modified = number(whole, 14) && whole.size() == 14 ? String(whole) : String();
        }
    }
    if (!typed)
        return std::nullopt;
    // A directory has no size of its own worth showing.
    if (entry.kind == MlsdEntry::Kind::directory)
        entry.size = -1;
    return entry;
}

long long sizereply(std::string_view reply)
{
    if (reply.size() < 5 || reply.substr(0, 4) != "213 ")
        return -1;
    std::optional<unsigned long long> n = number(trimmed(reply.substr(4)), 18);
    return n ? static_cast<long long>(*n) : -1;
}

String pwdreply(std::string_view reply)
{
    if (reply.size() < 6 || reply.substr(0, 4) != "257 " || reply[4] != '"')
        return String();
    std::string path;
    for (std::size_t i = 5; i < reply.size(); ++i) {
        char c = reply[i];
        if (c == '"') {
            if (i + 1 < reply.size() && reply[i + 1] == '"') {
                path += '"';
                ++i;
                continue;
            }
            if (path.empty() || path.front() != '/')
                return String();
            return String(std::move(path));
        }
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return String();
        path += c;
    }
    return String();
}
