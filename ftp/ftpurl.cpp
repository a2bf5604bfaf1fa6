#include "ftp/ftpurl.h"

#include <algorithm>
#include <memory>
#include <string>

#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "menus/location.h"

namespace {

// A directory opens as the ftp command opens a site's root.
Node* openftp(const Url& url)
{
    std::unique_ptr<Node> object;
    if (url.directory)
        object = std::make_unique<FTP>(nullptr, url.descriptor, false);
    else
        object = std::make_unique<FTPLeaf>(nullptr, url.descriptor);
    return location::openlink(std::move(object), false);
}

// The user of ftp://user@host/...: letters, digits and ".-_+" only, so the
// name reaches the server's USER command as typed; a password in the address
// is refused, as the log-in asks for it without showing it. Answers the
// address without the user, which is left in user.
std::string withoutuser(std::string_view rest, String& user, String& error)
{
    if (rest.substr(0, 2) != "//")
        return std::string(rest);
    std::string_view authority = rest.substr(2, rest.find('/', 2) - 2);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(rest);
    std::string_view name = authority.substr(0, at);
    if (name.find(':') != std::string_view::npos)
        error = "The address carries a password; WinMorlo asks for it when it logs in.";
    else if (name.empty() || name.size() > 64 || !std::all_of(name.begin(), name.end(), [](char c) {
                 return urlparts::alphanumeric(c) || c == '.' || c == '-' || c == '_' || c == '+';
             }))
        error = "The user " + urlparts::quoted(name) + " in the address is not a name WinMorlo logs in with.";
    user = String(name);
    return "//" + std::string(rest.substr(2 + at + 1));
}

}

// ftp://[user@]host[:port]/path: anonymous unless a user is named; a path
// ending in "/" is a directory.
Url readftpurl(std::string_view rest)
{
    String user, error;
    const std::string place = withoutuser(rest, user, error);
    if (!error.empty())
        return urlparts::failure(error);
    urlparts::Place a = urlparts::place(place, "ftp", 21);
    String decoded;
    if (!a.error.empty() || !urlparts::decode(a.path.empty() ? "/" : a.path, "", decoded, a.error))
        return urlparts::failure(a.error);
    String where = user.empty() ? urlparts::site(a, 21) : user + '@' + urlparts::site(a, 21);
    Url url;
    url.open = openftp;
    url.descriptor = "FTP to " + where + '\t' + where + '@' + decoded + '\t' + where + "\t21";
    url.directory = decoded.str().back() == '/';
    return url;
}
