#include "app/urlopen.h"

#include <memory>

#include "app/url.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "gopher/gophersearch.h"
#include "mail/composemail.h"
#include "menus/leaf.h"
#include "menus/location.h"
#include "news/newsmenu.h"
#include "news/nntpcxn.h"

namespace {

// Following a link to a file the program cannot show means wanting the file:
// it goes where the user saves it, and no window opens for it. Anything
// else opens in a window of its own.
Node* open(std::unique_ptr<Node> object, bool closeoninterrupt)
{
    auto* leaf = dynamic_cast<Leaf*>(object.get());
    if (leaf && !leaf->showable()) {
        leaf->save(nocommand());
        return nullptr;
    }
    return location::openinwindow(std::move(object), closeoninterrupt);
}

Node* opengopher(const Url& url)
{
    std::unique_ptr<Node> object;
    if (url.words.empty()) {
        object = makeobject(Command(op::none, url.descriptor), nullptr);
    } else {
        auto search = std::make_unique<GopherSearch>(nullptr, String(url.descriptor.sub(1)), true);
        search->setwords(url.words);
        object = std::move(search);
    }
    if (!object) {
        reportnow(unopenedtype(url.descriptor[0]));
        return nullptr;
    }
    return open(std::move(object), true);
}

// A directory opens as the ftp command opens a site's root.
Node* openftp(const Url& url)
{
    std::unique_ptr<Node> object;
    if (url.directory)
        object = std::make_unique<FTP>(nullptr, url.descriptor, false);
    else
        object = std::make_unique<FTPLeaf>(nullptr, url.descriptor);
    return open(std::move(object), false);
}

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

// The mail form is no window: afterwards the user is back where they were
// (at the start, nowhere, so the Main Menu opens). A mailto body stands at
// the top of the text, as an introduction does.
Node* openmail(const Url& url)
{
    const MailFields& m = url.mail;
    composemail(Command(op::none, m.to), m.copies, m.subject, m.body, String(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : nullptr;
}

struct Opener {
    UrlKind kind;
    Node* (*open)(const Url& url);
};

constexpr Opener openers[] = {
    {UrlKind::gopher, opengopher},
    {UrlKind::ftp, openftp},
    {UrlKind::news, opennews},
    {UrlKind::mail, openmail},
};

}

Node* openurl(const String& address)
{
    debug("Opening an address of " + std::to_string(address.length()) + " bytes");
    Url url = readurl(address);
    if (!url.ok()) {
        reportnow(url.error);
        return nullptr;
    }
    for (const Opener& o : openers)
        if (o.kind == url.kind)
            return o.open(url);
    return nullptr;
}

Node* openaddress(const Command& cmd)
{
    Node* opened = openurl(cmd.argument());
    return opened ? opened : currentobject();
}
