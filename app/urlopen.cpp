#include "app/urlopen.h"

#include <memory>

#include "app/url.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/messages.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "gopher/gophersearch.h"
#include "mail/composemail.h"
#include "menus/location.h"

namespace {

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
    return location::openinwindow(std::move(object), true);
}

// A directory opens as the ftp command opens a site's root.
Node* openftp(const Url& url)
{
    std::unique_ptr<Node> object;
    if (url.directory)
        object = std::make_unique<FTP>(nullptr, url.descriptor, false);
    else
        object = std::make_unique<FTPLeaf>(nullptr, url.descriptor);
    return location::openinwindow(std::move(object), false);
}

// Kinds whose family is not part of the program yet say so, as their commands do.
Node* opennews(const Url&)
{
    location::unavailable("Reading news");
    return nullptr;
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
