#include "news/newsurl.h"

#include <memory>

#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "menus/location.h"
#include "news/newsmenu.h"
#include "news/nntpcxn.h"

namespace {

// The same news server, whether or not its text names the usual port.
String newsserver(const String& host)
{
    String text = host.lower();
    return text.str().ends_with(":119") ? String(text.sub(0, text.length() - 4)) : text;
}

// News comes from one server at a time, and its read marks go to one file
// whatever the server: an nntp:// address that names another server moves
// news there for the rest of the run only when the user agrees, and not while
// groups of the present one are open on the connection they share.
bool newsfrom(const String& server)
{
    Settings& s = settings();
    if (server.empty() || newsserver(server) == newsserver(s.nntphost))
        return true;
    if (sharednewscxn()) {
        reportnow("News is being read from " + s.nntphost + "; close its windows before reading news from " +
                  server + ".");
        return false;
    }
    if (!frontend().confirm("Read news from " + server + " instead of " + s.nntphost + " until WinMorlo ends?")) {
        showstatus("News stays with " + s.nntphost);
        return false;
    }
    s.nntphost = server;
    return true;
}

// A group opens as the newsgroup command opens a typed name.
Node* opennews(const Url& url)
{
    if (!newsfrom(url.server))
        return nullptr;
    return location::openinwindow(std::make_unique<NewsMenu>(nullptr, url.descriptor, String(), nullptr), false);
}

// A group name, or a prefix followed by "*" (or "*" alone) for a list of groups.
Url newsgroup(std::string_view encoded, String server)
{
    String group, error;
    if (!urlparts::decode(encoded, "", group, error))
        return urlparts::failure(error);
    if (group.empty())
        return urlparts::failure("The address names no newsgroup.");
    if (group.find('@') >= 0 || group.find('/') >= 0)
        return urlparts::failure("WinMorlo opens newsgroups, not single articles; the address names an article.");
    bool valid = true;
    for (long i = 0; i < group.length(); ++i) {
        char c = group[i];
        bool wildcard = c == '*' && i == group.length() - 1;
        valid = valid && (urlparts::alphanumeric(c) || c == '.' || c == '-' || c == '_' || c == '+' || wildcard);
    }
    if (!valid)
        return urlparts::failure("The newsgroup " + urlparts::quoted(group.str()) +
                                 " in the address is not a group name.");
    Url url;
    url.open = opennews;
    url.descriptor = group + '\t' + group + "\t\t0";
    url.server = std::move(server);
    return url;
}

}

namespace {

// nntps:// keeps its scheme in the server it names.
Url readnewsplace(std::string_view rest, bool tls)
{
    long usual = tls ? 563 : 119;
    urlparts::Place a = urlparts::place(rest, tls ? "nntps" : "nntp", usual);
    if (!a.error.empty())
        return urlparts::failure(a.error);
    std::string_view path = a.path;
    path.remove_prefix(path.empty() ? 0 : 1);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return newsgroup(path, (tls ? "nntps://" : "") + urlparts::site(a, usual));
}

}

Url readnntpurl(std::string_view rest)
{
    return readnewsplace(rest, false);
}

Url readnntpsurl(std::string_view rest)
{
    return readnewsplace(rest, true);
}

Url readnewsurl(std::string_view rest)
{
    if (rest.substr(0, 2) == "//")
        return readnntpurl(rest);
    return newsgroup(rest, String());
}
