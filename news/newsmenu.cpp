#include "news/newsmenu.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"
#include "news/newsgroup.h"
#include "news/newsmode.h"
#include "news/newsrc.h"
#include "news/newsthread.h"
#include "news/nntpcxn.h"

namespace {

// A selector flag as it reads before its closing bracket, with the mode bits it sets.
struct Token {
    const char* text;
    std::int16_t bits;
};

// [unr sets joined as well, so it looks for unread news in subscribed groups alone. [vrb sets no
// mode bit and is tested apart by the constructor.
constexpr Token tokens[] = {
    {"[sub", newsmode::joined},
    {"[unr", newsmode::joined | newsmode::unread},
    {"[new", newsmode::fresh},
    {"[brn", newsmode::branches},
};

// Gives the second tab-separated field: for News TAB comp.* TAB TAB 0 that is comp.*.
String selectorof(const String& descriptor)
{
    String rest = descriptor;
    rest.cuthead('\t');
    long tab = rest.find('\t');
    return tab < 0 ? rest : String(rest.sub(0, tab));
}

}

// The order of the tests matters: a NewsGroup is a Menu too and would otherwise give its number of
// rows. Asking a group also refreshes its title. A null item, or one of no type tested here,
// counts 0.
long unreadcount(Node* item)
{
    if (auto* group = dynamic_cast<NewsGroup*>(item))
        return group->unread();
    if (auto* thread = dynamic_cast<NewsThread*>(item))
        return thread->unread();
    if (auto* menu = dynamic_cast<Menu*>(item))
        return menu->count();
    return 0;
}

NewsMenu::NewsMenu(Node* parent, const String& descriptor, const String& listing, NNTPCxn* cxn)
    : Menu(parent, descriptor, false), m_cxn(holdnewscxn(cxn)), m_fields(descriptor), m_listing(listing)
{
    m_fields.cuthead('\t');
    String selector = selectorof(descriptor);
    if (selector.startswith("usenet:"))
        selector.cuthead(':');
    bool verbose = false;
    while (selector.startswith("[")) {
        long close = selector.find(']');
        String token = close < 0 ? selector : String(selector.sub(0, close));
        selector = close < 0 ? String() : String(selector.sub(close + 1));
        if (token == "[vrb")
            verbose = true;
        for (const Token& t : tokens)
            if (token == t.text)
                m_mode = static_cast<std::int16_t>(m_mode | t.bits);
    }
    m_pattern = selector.empty() ? String("*") : selector;
    if (!verbose)
        return;
    // A listing counted while its parent menu is being built must not leave
    // an error behind for that menu: opening this one reports it again.
    bool pending = errorpending();
    if (!fetch()) {
        if (!pending)
            clearmessages();
        return;
    }
    String what = (m_mode & newsmode::unread)   ? "unread "
                  : (m_mode & newsmode::joined) ? "subscribed "
                  : (m_mode & newsmode::fresh)  ? "new "
                                                : "";
    setname(name() + " (" + std::to_string(count()) + " " + what +
            ((m_mode & newsmode::branches) ? "branches)" : "groups)"));
}

NewsMenu::NewsMenu(Node* parent, std::int16_t mode, const String& pattern, const String& listing, NNTPCxn* cxn)
    : Menu(parent, pattern, false), m_mode(mode), m_cxn(holdnewscxn(cxn)), m_pattern(pattern), m_listing(listing)
{
    // The last two characters go, so comp.lang.* is titled "comp.lang newsgroups". makeitem
    // recognises a listed branch by this title, so the two must change together.
    if (pattern.length() >= 2 && pattern[pattern.length() - 1] == '*')
        setname(String(pattern.sub(0, pattern.length() - 2)) + " newsgroups");
}

String NewsMenu::descriptor() const
{
    // A branch lives inside its listing's file and has no line of its own.
    if (m_fields.empty())
        return String();
    return "u" + name() + "\t" + m_fields;
}

NewsMenu::~NewsMenu()
{
    // The items go first: they hold references on the connection too.
    release();
    releasenewscxn(m_cxn);
    if (m_listingowner && !m_listing.empty())
        ::unlink(m_listing.text());
}

bool NewsMenu::addvalid(std::unique_ptr<Node> item)
{
    // A skipped item is no failure: true lets the caller go on with the next group. The counter
    // moves only once additem has taken the item, so the numbers run without gaps.
    if (!item || !item->isvalid())
        return true;
    item->setnumber(m_counter + 1);
    if (!additem(std::move(item)))
        return false;
    ++m_counter;
    return true;
}

bool NewsMenu::fetch()
{
    // A menu that has items is left as it is; only an empty one is filled.
    if (count() > 0)
        return true;
    long last = m_pattern.length() - 1;
    // Without a final star the pattern is the full name of one group, which becomes the only item.
    if (m_pattern[last] != '*') {
        auto group = std::make_unique<NewsGroup>(this, m_pattern, m_mode, m_cxn);
        group->setnumber(1);
        if (!group->isvalid()) {
            showerror();
            return false;
        }
        additem(std::move(group));
        return true;
    }
    String prefix = m_pattern.sub(0, last);
    m_counter = 0;
    setcurrentrow(0);
    if (!m_cxn) {
        m_cxn = getnewscxn();
        if (!m_cxn)
            return false;
    }
    // The fresh bit wins over the others, and joined or unread over the full listing.
    if (m_mode & newsmode::fresh)
        return fetchnew();
    if (m_mode & (newsmode::joined | newsmode::unread))
        return fetchjoined(prefix);
    return fetchall(prefix);
}

bool NewsMenu::fetchnew()
{
    showstatus("Checking for new newsgroups...");
    frontend().busy();
    if (!m_cxn->newgroups()) {
        reporterror("Cannot get a listing of newsgroups");
        return false;
    }
    Newsrc& rc = newsrc();
    String line;
    while (m_cxn->replyline(line)) {
        frontend().busy();
        String name = listedgroup(line);
        if (rc.hasgroup(name))
            continue;
        rc.addgroup(name);
        if (!addvalid(std::make_unique<NewsGroup>(this, name, 0, m_cxn))) {
            m_cxn->abandon();
            break;
        }
    }
    if (cancel::pressed())
        return cutshort(count());
    if (!errorpending())
        showstatus("");
    return true;
}

bool NewsMenu::fetchjoined(const String& prefix)
{
    bool unreadonly = (m_mode & newsmode::unread) != 0;
    bool joinedonly = (m_mode & newsmode::joined) != 0;
    showstatus(unreadonly ? "Checking for unread news..." : "Checking groups...");
    frontend().busy();
    Newsrc& rc = newsrc();
    rc.setchanged();
    long examined = 0;
    // Entries are appended while groups are made; only those present at the start are listed.
    std::size_t total = rc.count();
    for (std::size_t i = 0; i < total && !cancel::pressed(); ++i) {
        NewsrcEntry& entry = rc.entry(i);
        if (joinedonly && !entry.subscribed)
            continue;
        if (!prefix.empty() && !entry.name.startswith(prefix.text()))
            continue;
        if (examined++ % 100 == 0 || joinedonly)
            frontend().busy();
        if (unreadonly) {
            if (!m_cxn->selectgroup(entry.name))
                continue;
            std::int32_t h = entry.read.empty() ? 0 : entry.read.ranges().front().upper + 1;
            if (m_cxn->lastarticle() < h)
                continue;
        }
        String name = entry.name;
        if (!addvalid(makeitem(name, prefix)))
            break;
    }
    if (cancel::pressed())
        return cutshort(count());
    if (!errorpending())
        showstatus("");
    if (count() == 0) {
        reporterror(unreadonly ? "No unread news in " + std::to_string(examined) + " groups"
                               : std::string("No subscribed groups"));
        return false;
    }
    return true;
}

bool NewsMenu::retrievelisting(const String& prefix, bool& partial)
{
    debug("going to retrieve listing");
    showstatus("Retrieving listing of all groups...");
    if (m_listingowner && !m_listing.empty())
        ::unlink(m_listing.text());
    m_listing = tempname();
    m_listingowner = 1;
    std::FILE* out = m_listing.empty() ? nullptr : std::fopen(m_listing.text(), "wb");
    if (!out) {
        reporterror("Cannot open new groups file");
        return false;
    }
    if (!m_cxn->listgroups()) {
        // A Cancel while the reply was awaited is no refusal of the server's.
        if (cancel::pressed())
            cutshort(0);
        else
            reporterror("Cannot get a listing of groups");
        std::fclose(out);
        return false;
    }
    // The file holds no more groups under prefix than the menu can take:
    // one more makes the menu say it is full, and the rest is not read.
    String line;
    long lines = 0;
    long listable = 0;
    while (m_cxn->replyline(line)) {
        if (++lines % 100 == 0)
            showstatus("Read " + std::to_string(lines) + " groups...");
        frontend().busy();
        String word = listedgroup(line);
        std::fwrite(word.text(), 1, static_cast<std::size_t>(word.length()), out);
        std::fputc('\n', out);
        if ((prefix.empty() || word.startswith(prefix.text())) && ++listable > maxitems) {
            m_cxn->abandon();
            partial = true;
            break;
        }
    }
    std::fclose(out);
    // A Cancel stays in force: the listing of what arrived does not begin,
    // since each group may cost a round trip to the server.
    partial = partial || cancel::pressed();
    return true;
}

bool NewsMenu::fetchall(const String& prefix)
{
    bool partial = false;
    if ((m_listing.empty() || m_partiallisting) && !retrievelisting(prefix, partial))
        return false;
    showstatus("Checking groups...");
    std::ifstream in(m_listing.text(), std::ios::binary);
    if (!in) {
        reporterror("Could not open groups file");
        return false;
    }
    String line;
    while (!cancel::pressed() && String::readline(in, line) && line != ".") {
        if (!prefix.empty() && !line.startswith(prefix.text()))
            continue;
        if (!addvalid(makeitem(line, prefix)))
            break;
    }
    // A later visit asks the server again rather than take a partial list for the whole.
    m_partiallisting = partial;
    if (cancel::pressed())
        return cutshort(count());
    if (!errorpending())
        showstatus("");
    return true;
}

std::unique_ptr<Node> NewsMenu::makeitem(const String& name, const String& prefix)
{
    if (!(m_mode & newsmode::branches))
        return std::make_unique<NewsGroup>(this, name, m_mode, m_cxn);
    String rest = name.sub(prefix.length());
    if (rest.startswith("."))
        rest = rest.sub(1);
    // With the prefix comp. and the name comp.lang.c, component becomes lang and rest c, so the
    // item is the branch comp.lang.*. For comp.misc nothing is left after the cut, and the group
    // itself is the item.
    String component = rest.cuthead('.');
    if (rest.empty())
        return std::make_unique<NewsGroup>(this, name, m_mode, m_cxn);
    String branch = prefix + component;
    // The blank in the marker keeps comp.lang from matching the title of comp.language. The null
    // answer for a branch already listed passes through addvalid as a skipped item.
    String marker = branch + " news";
    for (int i = 0; i < count(); ++i)
        if (item(i)->name().startswith(marker.text())) {
            debug("Skipping group " + branch.str());
            return nullptr;
        }
    return std::make_unique<NewsMenu>(this, m_mode, branch + ".*", m_listing, m_cxn);
}

Node* NewsMenu::stay()
{
    return currentobject() == this ? this : current(nocommand());
}

// In an unread listing the next row is taken as it is. Elsewhere the search goes down to the first
// selectable row, with or without unread articles, then back up from the row above the current one
// to the nearest with some. On the last of rows 0 to 4 it tries 3, 2, 1 and 0.
Node* NewsMenu::next(const Command&)
{
    if (m_mode & newsmode::unread) {
        if (currentrow() + 1 >= count())
            return stay();
        setcurrentrow(currentrow() + 1);
        return choose(nocommand());
    }
    for (int i = currentrow() + 1; i < count(); ++i)
        if (item(i)->selectable()) {
            setcurrentrow(i);
            return choose(nocommand());
        }
    for (int i = currentrow() - 1; i >= 0; --i)
        if (item(i)->selectable() && unreadcount(item(i)) != 0) {
            setcurrentrow(i);
            return choose(nocommand());
        }
    reportnow("No more unread groups.");
    return stay();
}

String NewsMenu::protection() const
{
    return newsprotection();
}
