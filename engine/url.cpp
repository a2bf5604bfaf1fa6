#include "engine/url.h"

#include <string>

namespace {

char lowercase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool decimal(char c)
{
    return c >= '0' && c <= '9';
}

int hexvalue(char c)
{
    if (decimal(c))
        return c - '0';
    char l = lowercase(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

}

namespace urlparts {

const char* controlcharacter()
{
    return "The address holds a control character (such as a line break), which WinMorlo never passes on.";
}

bool iscontrol(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

bool alphanumeric(char c)
{
    char l = lowercase(c);
    return decimal(c) || (l >= 'a' && l <= 'z');
}

Url failure(String why)
{
    Url url;
    url.error = std::move(why);
    return url;
}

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
            error = controlcharacter();
            return false;
        }
        bytes += c;
    }
    out = String(std::move(bytes));
    return true;
}

String quoted(std::string_view text)
{
    constexpr std::size_t shown = 16;
    return '"' + String(text.substr(0, shown)) + (text.size() > shown ? "...\"" : "\"");
}

Place place(std::string_view rest, std::string_view scheme, long defaultport)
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

String site(const Place& place, long usual)
{
    return place.portgiven && place.port != usual ? place.host + ':' + std::to_string(place.port) : place.host;
}

}
