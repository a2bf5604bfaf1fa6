#include "app/url.h"

#include <string>

#include "engine/family.h"

namespace {

bool schemecharacter(char c)
{
    return urlparts::alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

// "gopher:, ftp: and mailto:": the schemes the plugged families open.
String knownschemes()
{
    std::span<const SchemeRow> rows = schemerows();
    String text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += i + 1 == rows.size() ? " and " : ", ";
        text += String(rows[i].scheme) + ":";
    }
    return text;
}

}

Url readurl(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.size() > maxurllength)
        return urlparts::failure("The address is too long: WinMorlo reads addresses of up to " +
                                 std::to_string(maxurllength) + " bytes.");
    for (char c : text)
        if (urlparts::iscontrol(c))
            return urlparts::failure(urlparts::controlcharacter());
    std::size_t colon = text.find(':');
    std::string_view name = text.substr(0, colon);
    bool named = colon != std::string_view::npos && !name.empty() && name.size() <= 32;
    for (char c : name)
        named = named && schemecharacter(c);
    if (!named)
        return urlparts::failure("This is not an address WinMorlo opens: it begins with none of " + knownschemes() +
                                 ".");
    String scheme = String(name).lower();
    for (const SchemeRow& row : schemerows())
        if (scheme == String(row.scheme)) {
            Url url = row.read(text.substr(colon + 1));
            if (url.ok())
                url.scheme = scheme;
            return url;
        }
    return urlparts::failure("WinMorlo cannot open " + scheme + ": addresses; it opens " + knownschemes() +
                             " ones.");
}
