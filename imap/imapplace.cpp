#include "imap/imapplace.h"

#include <charconv>
#include <cstdio>

#include "net/tlslink.h"

namespace {

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" escapes undone; nothing for a broken escape.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexdigit(text[i + 1]) < 0 || hexdigit(text[i + 2]) < 0)
            return std::nullopt;
        out += static_cast<char>(hexdigit(text[i + 1]) * 16 + hexdigit(text[i + 2]));
        i += 2;
    }
    return out;
}

// text with each byte of specials (and every control byte) as "%XX".
std::string escaped(std::string_view text, std::string_view specials)
{
    std::string out;
    for (const char c : text) {
        if (specials.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

bool hascontrol(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return true;
    return false;
}

}

std::optional<ImapPlace> ImapPlace::parse(const String& address)
{
    std::string_view text = address.str();
    ImapPlace place;
    if (text.starts_with("imaps://")) {
        place.tls = true;
        place.port = 993;
        text.remove_prefix(8);
    } else if (text.starts_with("imap://")) {
        text.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    const auto slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    const auto user = unescaped(authority.substr(0, at));
    authority.remove_prefix(at + 1);
    const auto colon = authority.find(':');
    if (colon != std::string_view::npos) {
        unsigned port = 0;
        const auto digits = authority.substr(colon + 1);
        const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (fault != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
            return std::nullopt;
        place.port = static_cast<std::uint16_t>(port);
        authority = authority.substr(0, colon);
    }
    const auto folder = unescaped(path);
    if (!user || !folder || authority.empty() || hascontrol(*user) || hascontrol(authority) || hascontrol(*folder))
        return std::nullopt;
    place.user = *user;
    place.host = String(authority);
    place.folder = *folder;
    return place;
}

String ImapPlace::address() const
{
    return String((tls ? "imaps://" : "imap://") + escaped(user.str(), "@%/:\t ") + '@' + host.str() + ':' +
                  std::to_string(port) + '/' + escaped(folder.str(), "%\t "));
}

ImapPlace ImapPlace::at(const String& other) const
{
    ImapPlace p = *this;
    p.folder = other;
    return p;
}

String ImapPlace::server() const
{
    return String(tls ? "imaps " : "imap ") + host + ":" + std::to_string(port);
}

String ImapPlace::protection() const
{
    return protectiontext(host, port);
}

String ImapPlace::location(const char* what) const
{
    String text = what + String(" on the IMAP server \"") + host + ":" + std::to_string(port) + "\" for the user \"" +
                  user + "\"";
    if (!folder.empty())
        text += ", in the folder \"" + folder + "\"";
    text += ".";
    String connection = connectionline(host, port);
    if (!connection.empty())
        text += "\n\n" + connection;
    return text;
}
