#include "app/url.h"

#include <string>
#include <vector>

namespace {

constexpr std::string_view knownkinds = "gopher:, gophers:, ftp:, news:, nntp:, nntps: and mailto:";
constexpr const char* controlcharacter =
    "The address holds a control character (such as a line break), which WinMorlo never passes on.";

Url failure(String why)
{
    Url url;
    url.error = std::move(why);
    return url;
}

char lowercase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool decimal(char c)
{
    return c >= '0' && c <= '9';
}

bool alphanumeric(char c)
{
    char l = lowercase(c);
    return decimal(c) || (l >= 'a' && l <= 'z');
}

bool iscontrol(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

int hexvalue(char c)
{
    if (decimal(c))
        return c - '0';
    char l = lowercase(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The bytes a %-encoded part stands for; false with the reason when an escape
// is broken or a control character other than those in allowed comes out.
bool decode(std::string_view text, std::string_view allowed, String& out, String& error)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            int high = i + 2 < text.size() ? hexvalue(text[i + 1]) : -1;
            int low = high >= 0 ? hexvalue(text[i + 2]) : -1;
            if (low < 0) {
                error = "The address has a broken %-escape: a % must be followed by two hex digits.";
                return false;
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (iscontrol(c) && allowed.find(c) == std::string_view::npos) {
            error = controlcharacter;
            return false;
        }
        bytes += c;
    }
    out = String(std::move(bytes));
    return true;
}

// Quotes a piece of the address in a message, cut short when it is long.
String quoted(std::string_view text)
{
    constexpr std::size_t shown = 16;
    return '"' + String(text.substr(0, shown)) + (text.size() > shown ? "...\"" : "\"");
}

// The server part of an address with an authority ("//host[:port]") and
// what follows it, the slash included; error says why when it cannot be read.
struct Place {
    String host;
    long port = 0;
    bool portgiven = false;
    std::string_view path;
    String error;
};

// The port of the kind when none is given.
Place readplace(std::string_view rest, std::string_view scheme, long defaultport)
{
    Place p;
    if (rest.substr(0, 2) != "//") {
        p.error = "A " + String(scheme) + ": address begins with " + String(scheme) + "://";
        return p;
    }
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    p.path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (authority.find('@') != std::string_view::npos) {
        p.error = "The address names a user; WinMorlo logs in to no server under a name taken from an address.";
        return p;
    }
    std::string_view host = authority.substr(0, authority.find(':'));
    std::string_view port = host.size() < authority.size() ? authority.substr(host.size() + 1) : std::string_view();
    bool valid = !host.empty() && host.size() <= 255 && alphanumeric(host.front());
    for (char c : host)
        valid = valid && (alphanumeric(c) || c == '.' || c == '-' || c == '_');
    if (host.empty())
        p.error = "The address names no host.";
    else if (!valid)
        p.error = "The host " + quoted(host) + " in the address is not a host name or an IPv4 address.";
    p.host = String(host);
    p.port = defaultport;
    p.portgiven = !port.empty();
    if (!p.error.empty() || !p.portgiven)
        return p;
    long value = 0;
    for (char c : port) {
        if (!decimal(c)) {
            p.error = "The port " + quoted(port) + " in the address is not a number.";
            return p;
        }
        value = value > 65535 ? value : value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        p.error = "There is no port " + quoted(port) + "; ports run from 1 to 65535.";
    p.port = value;
    return p;
}

// The last named step of a selector or path, for a window's title.
String laststep(const String& path)
{
    std::string_view p = path;
    while (!p.empty() && p.back() == '/')
        p.remove_suffix(1);
    return String(p.substr(p.rfind('/') + 1));
}

// gopher://host[:port]/Tselector%09words%09gopher+: the type character after
// the first slash; an empty path is the server's root menu. gophers:// is
// the same over TLS, which the item's host field carries as its scheme.
Url readgopherplace(std::string_view rest, bool tls)
{
    Place a = readplace(rest, tls ? "gophers" : "gopher", 70);
    String decoded;
    if (!a.error.empty() || !decode(a.path.substr(a.path.empty() ? 0 : 1), "\t", decoded, a.error))
        return failure(a.error);
    char type = decoded.empty() ? '1' : decoded[0];
    if (type == '\t' || type == ' ')
        return failure("The address names no type of Gopher item after the host.");
    // Lines a menu shows but nobody opens: telnet sessions the program does
    // not start, and information lines.
    if (std::string_view("8Ti").find(type) != std::string_view::npos)
        return failure(unopenedtype(type));
    String fields(decoded.empty() ? String() : String(decoded.sub(1)));
    String selector = fields.cuthead('\t');
    String words = fields.cuthead('\t');
    if (fields.find('\t') >= 0)
        return failure("The address holds more than two tabs (%09): one before a search's words, one before "
                       "a Gopher+ request.");
    if (!words.empty() && type != '7')
        return failure("Only a search (type 7) is sent words; this address is of type " +
                       String(std::string(1, type)) + ".");
    String title = laststep(selector);
    if (title.empty())
        title = "Gopher -- " + a.host;
    Url url;
    url.kind = UrlKind::gopher;
    url.descriptor = type + title + '\t' + selector + '\t' + (tls ? "gophers://" : "") + a.host + '\t' +
                     std::to_string(a.port);
    if (!fields.empty())
        url.descriptor += '\t' + fields;
    url.words = words;
    return url;
}

Url readgopher(std::string_view rest)
{
    return readgopherplace(rest, false);
}

Url readgophers(std::string_view rest)
{
    return readgopherplace(rest, true);
}

// host, or host:port when the address names a port other than the kind's own.
String site(const Place& a, long usual)
{
    return a.portgiven && a.port != usual ? a.host + ':' + std::to_string(a.port) : a.host;
}

// ftp://host[:port]/path: anonymous; a path ending in "/" is a directory.
Url readftp(std::string_view rest)
{
    Place a = readplace(rest, "ftp", 21);
    String decoded;
    if (!a.error.empty() || !decode(a.path.empty() ? "/" : a.path, "", decoded, a.error))
        return failure(a.error);
    String where = site(a, 21);
    Url url;
    url.kind = UrlKind::ftp;
    url.descriptor = "FTP to " + where + '\t' + where + '@' + decoded + '\t' + where + "\t21";
    url.directory = decoded.str().back() == '/';
    return url;
}

// A group name, or a prefix followed by "*" (or "*" alone) for a list of groups.
Url newsgroup(std::string_view encoded, String server)
{
    String group, error;
    if (!decode(encoded, "", group, error))
        return failure(error);
    if (group.empty())
        return failure("The address names no newsgroup.");
    if (group.find('@') >= 0 || group.find('/') >= 0)
        return failure("WinMorlo opens newsgroups, not single articles; the address names an article.");
    bool valid = true;
    for (long i = 0; i < group.length(); ++i) {
        char c = group[i];
        bool wildcard = c == '*' && i == group.length() - 1;
        valid = valid && (alphanumeric(c) || c == '.' || c == '-' || c == '_' || c == '+' || wildcard);
    }
    if (!valid)
        return failure("The newsgroup " + quoted(group.str()) + " in the address is not a group name.");
    Url url;
    url.kind = UrlKind::news;
    url.descriptor = group + '\t' + group + "\t\t0";
    url.server = std::move(server);
    return url;
}

// nntp://host[:port]/group (news://host/group reads the same).
// nntps:// is the same over TLS: the server keeps the scheme, which the
// news connection reads.
Url readnewsplace(std::string_view rest, bool tls)
{
    long usual = tls ? 563 : 119;
    Place a = readplace(rest, tls ? "nntps" : "nntp", usual);
    if (!a.error.empty())
        return failure(a.error);
    std::string_view path = a.path;
    path.remove_prefix(path.empty() ? 0 : 1);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return newsgroup(path, (tls ? "nntps://" : "") + site(a, usual));
}

Url readnntp(std::string_view rest)
{
    return readnewsplace(rest, false);
}

Url readnntps(std::string_view rest)
{
    return readnewsplace(rest, true);
}

// news:group on the configured news server.
Url readnews(std::string_view rest)
{
    if (rest.substr(0, 2) == "//")
        return readnntp(rest);
    return newsgroup(rest, String());
}

// Adds the comma-separated addresses of a field to a list of them.
void addaddresses(std::vector<String>& list, String field)
{
    while (!field.empty()) {
        String address = field.cuthead(',');
        while (address.startswith(" "))
            address = String(address.sub(1));
        if (!address.empty())
            list.push_back(address);
    }
}

// A mail body's line breaks (CR LF in the address, by convention) as line feeds.
String bodylines(const String& body)
{
    std::string lines;
    for (long i = 0; i < body.length(); ++i) {
        if (body[i] == '\r' && body[i + 1] == '\n')
            continue;
        lines += body[i] == '\r' ? '\n' : body[i];
    }
    return String(std::move(lines));
}

// mailto:address,address?subject=...&cc=...&body=...: the mail form filled in.
// The form takes one recipient: further ones become copies, so that each
// still gets the message. Fields the form has no place for (bcc,
// in-reply-to ...) are left out.
Url readmailto(std::string_view rest)
{
    Url url;
    url.kind = UrlKind::mail;
    String error, value;
    std::vector<String> to, copies;
    std::size_t question = rest.find('?');
    if (!decode(rest.substr(0, question), "", value, error))
        return failure(error);
    addaddresses(to, value);
    std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        std::size_t equals = field.find('=');
        String name;
        value = String();
        bool body = false;
        if (!decode(field.substr(0, equals), "", name, error))
            return failure(error);
        name = name.lower();
        body = name == "body";
        if (equals != std::string_view::npos && !decode(field.substr(equals + 1), body ? "\t\r\n" : "", value, error))
            return failure(error);
        if (name == "to")
            addaddresses(to, value);
        else if (name == "cc")
            addaddresses(copies, value);
        else if (name == "subject")
            url.mail.subject = value;
        else if (body)
            url.mail.body = bodylines(value);
    }
    if (!to.empty()) {
        url.mail.to = to.front();
        copies.insert(copies.begin(), to.begin() + 1, to.end());
    }
    for (const String& address : copies)
        url.mail.copies += (url.mail.copies.empty() ? "" : ", ") + address;
    return url;
}

struct Scheme {
    std::string_view name;
    Url (*read)(std::string_view rest);
};

constexpr Scheme schemes[] = {
    {"gopher", readgopher}, {"gophers", readgophers}, {"ftp", readftp}, {"news", readnews}, {"nntp", readnntp}, {"nntps", readnntps}, {"mailto", readmailto},
};

bool schemecharacter(char c)
{
    return alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

}

String unopenedtype(char type)
{
    return "WinMorlo cannot open Gopher items of type " + String(std::string(1, type)) + ".";
}

Url readurl(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.size() > maxurllength)
        return failure("The address is too long: WinMorlo reads addresses of up to " +
                       std::to_string(maxurllength) + " bytes.");
    for (char c : text)
        if (iscontrol(c))
            return failure(controlcharacter);
    std::size_t colon = text.find(':');
    std::string_view name = text.substr(0, colon);
    bool named = colon != std::string_view::npos && !name.empty() && name.size() <= 32;
    for (char c : name)
        named = named && schemecharacter(c);
    if (!named)
        return failure("This is not an address WinMorlo opens: it begins with none of " + String(knownkinds) + ".");
    String scheme = String(name).lower();
    for (const Scheme& s : schemes)
        if (scheme == String(s.name))
            return s.read(text.substr(colon + 1));
    return failure("WinMorlo cannot open " + scheme + ": addresses; it opens " + String(knownkinds) + " ones.");
}
