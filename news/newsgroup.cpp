#include "news/newsgroup.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"
#include "menus/helptexts.h"
#include "menus/leaf.h"
#include "mime/headertext.h"
#include "news/articlelists.h"
#include "news/headerdate.h"
#include "news/newsmenu.h"
#include "news/newsmode.h"
#include "news/newspost.h"
#include "news/newsrc.h"
#include "news/newstexts.h"
#include "news/newsthread.h"
#include "news/nntpcxn.h"
#include "news/threadindex.h"

NewsGroup::NewsGroup(Node* parent, const String& name, std::int16_t mode, NNTPCxn* cxn)
    : Menu(parent, name, true), m_mode(mode), m_groupname(name)
{
    m_cxn = cxn ? holdnewscxn(cxn) : getnewscxn();
    if (!m_cxn) {
        reporterror("Could not connect to news server");
        setvalid(false);
        return;
    }
    Newsrc& rc = newsrc();
    // After a Cancel the server is not asked again: a group that a listing
    // cut short brought is kept as listed.
    if (!rc.hasgroup(name) && !cancel::pressed() && !m_cxn->selectgroup(name)) {
        if (!m_cxn->loginfailed())
            reporterror("Invalid newsgroup " + name);
        setvalid(false);
        return;
    }
    NewsrcEntry& entry = rc.entryfor(name);
    if (entry.subscribed && m_cxn->selectgroup(name))
        takerange(entry);
    retitle();
}

String NewsGroup::descriptor() const
{
    // A listing of this one name opens the group directly.
    return "u" + m_groupname + "\t" + m_groupname + "\t\t0";
}

NewsGroup::~NewsGroup()
{
    // The threads hold references too; they go before this one is dropped.
    release();
    releasenewscxn(m_cxn);
}

// Call only after selectgroup() has succeeded for this group. A last article of 0 means an empty
// group, and m_first = 0 then tells retitle() there is nothing to count. Numbers below the first
// article are no longer on the server and are marked read: with a first article of 101, that is 1
// to 100.
void NewsGroup::takerange(NewsrcEntry& entry)
{
    m_last = m_cxn->lastarticle();
    if (m_last == 0) {
        m_first = 0;
        return;
    }
    m_first = m_cxn->firstarticle();
    if (m_first > 1)
        entry.read.insert(1, m_first - 1);
}

void NewsGroup::retitle()
{
    NewsrcEntry& entry = newsrc().entryfor(m_groupname);
    // With articles 101 to 110 and 1 to 104 read, 105 to 110 are missing from the read set, which
    // gives 6 unread.
    m_unread = (m_first != 0 && m_cxn) ? static_cast<long>(entry.read.missing(m_first, m_last)) : 0;
    if (entry.subscribed)
        setname(m_groupname + " (" + std::to_string(m_unread) + " unread notes)");
    else
        setname(m_groupname + " (unsubscribed)");
}

bool NewsGroup::posted()
{
    NewsrcEntry& entry = newsrc().entryfor(m_groupname);
    if (m_cxn && entry.subscribed && m_cxn->selectgroup(m_groupname))
        takerange(entry);
    retitle();
    m_stale = count() > 0;
    return m_stale;
}

long NewsGroup::unread()
{
    retitle();
    return m_unread;
}

Node* NewsGroup::current(const Command& cmd)
{
    retitle();
    return Menu::current(cmd);
}

Node* NewsGroup::join(const Command& cmd)
{
    if (!cmd.argument().empty())
        return refuse("Invalid join command.");
    NewsrcEntry& entry = newsrc().entryfor(m_groupname);
    if (entry.subscribed)
        return refuse("Already joined to this newsgroup.");
    entry.subscribed = 1;
    if (m_cxn && m_cxn->selectgroup(m_groupname)) {
        takerange(entry);
        showstatus("Newsgroup joined.");
        retitle();
    }
    return this;
}

Node* NewsGroup::forget(const Command& cmd)
{
    if (!cmd.argument().empty())
        return refuse("Invalid forget command.");
    NewsrcEntry& entry = newsrc().entryfor(m_groupname);
    if (!entry.subscribed)
        return refuse("Not joined to this newsgroup.");
    // The read ranges stay in the entry, so joining again later goes on from them.
    entry.subscribed = 0;
    showstatus("Newsgroup forgotten.");
    retitle();
    return this;
}

Node* NewsGroup::junk(const Command& cmd)
{
    bool iscurrent = currentobject() == this;
    if (iscurrent && cmd.argument() != "all") {
        Menu::junk(cmd);
        retitle();
        display();
        return this;
    }
    if (m_last >= 1)
        newsrc().entryfor(m_groupname).read.insert(1, m_last);
    if (iscurrent && hasparent()) {
        release();
        retitle();
        // Only a list of groups knows which group comes next; the next row
        // of any other menu may be anything at all.
        if (dynamic_cast<NewsMenu*>(parent()))
            return parent()->next(nocommand());
        reporterror("No more unread groups.");
        return parent()->current(nocommand());
    }
    if (iscurrent) {
        for (int i = 0; i < count(); ++i)
            if (auto* thread = dynamic_cast<NewsThread*>(item(i)))
                thread->markread();
        retitle();
        display();
        return this;
    }
    // Junked as a row of a newsgroup list: that list shows the new title.
    retitle();
    return this;
}

// Looks below the current row first, then upwards from just above it, and never at the row itself.
// From row 3 of 6, counted from 0, the order is 4, 5, 2, 1, 0. In unread mode a row must also be a
// thread with unread articles.
Node* NewsGroup::next(const Command&)
{
    newsrc().entryfor(m_groupname);
    bool unreadonly = (m_mode & newsmode::unread) != 0;
    auto wanted = [&](int i) {
        auto* thread = dynamic_cast<NewsThread*>(item(i));
        return item(i)->selectable() && (!unreadonly || (thread && thread->unread() > 0));
    };
    int found = -1;
    for (int i = currentrow() + 1; i < count() && found < 0; ++i)
        if (wanted(i))
            found = i;
    for (int i = currentrow() - 1; i >= 0 && found < 0; --i)
        if (wanted(i))
            found = i;
    if (found >= 0) {
        setcurrentrow(found);
        return choose(nocommand());
    }
    showstatus("No more unread notes");
    retitle();
    return current(nocommand());
}

Node* NewsGroup::info(const Command& cmd)
{
    if (currentobject() == this)
        return Menu::info(cmd);
    return describe();
}

Node* NewsGroup::describe()
{
    String text = String(usenetparagraph) + "\n\nThis item is a menu of Usenet articles from the group \"" +
                  m_groupname + "\"" + ((m_mode & newsmode::unread) ? " that you have not yet read." : ".");
    String connection = newsconnectionline();
    if (!connection.empty())
        text += "\n\n" + connection + "\n";
    Node* target = currentobject() ? currentobject() : this;
    return target->adopt(std::make_unique<LeafRAM>(target, "Info on newsgroup " + m_groupname, text));
}

Node* NewsGroup::shorthelp(const Command&)
{
    String text = menuhelp(*this) + "\n\n" + newsgrouphelphead + helpcommands(*this, newsgroupcommands) + "\n";
    return adopt(std::make_unique<LeafRAM>(this, "Short Help on UseNet Menus", text));
}

bool NewsGroup::fetch()
{
    if (count() > 0 && !m_stale)
        return true;
    // The old threads may be on the way here (an article left, its thread
    // gone back to the group): they are set aside, not deleted.
    setasideitems();
    m_stale = false;
    NewsrcEntry& entry = newsrc().entryfor(m_groupname);
    if (!entry.subscribed && frontend().confirm("You are not subscribed.  Subscribe?"))
        join(nocommand());
    showstatus("Receiving articles... -");
    setcurrentrow(0);
    if (!m_cxn || !m_cxn->selectgroup(m_groupname)) {
        if (!m_cxn || !m_cxn->loginfailed())
            reporterror("Cannot select newsgroup \"" + m_groupname + "\"");
        return false;
    }
    RangeSet read = entry.read;
    std::int32_t first = m_cxn->firstarticle();
    if (m_mode & newsmode::unread) {
        std::int32_t after = read.empty() ? 0 : read.ranges().front().upper + 1;
        if (after > first)
            first = after;
    }
    std::int32_t last = m_cxn->lastarticle();
    if (last < first)
        first = last;
    // One overview reply carries every subject where the server keeps one;
    // XHDR is the way of the servers that do not. A log-in that failed on
    // the overview is not tried again for XHDR.
    bool overview = m_cxn->overview(first, last);
    if (!overview && (m_cxn->loginfailed() || !m_cxn->xhdrsubject(first, last))) {
        if (!m_cxn->loginfailed())
            reporterror("Cannot get subject lines from newsgroup");
        return false;
    }
    std::int64_t prev = static_cast<std::int64_t>(first) - 1;
    int threads = 0;
    // No thread is left that uses a key kept before.
    m_keys.clear();
    ThreadIndex bykey;
    // About an article a number, within reason.
    ArticleLists articles(static_cast<std::size_t>(std::min<std::int64_t>(std::int64_t{last} - first + 1, 1 << 20)));
    // The receive ticks the front end while the reply comes in, so a line
    // costs no tick of its own.
    std::string_view line;
    m_dated = overview;
    while (m_cxn->replyline(line)) {
        XhdrLine x;
        std::int64_t date = 0;
        if (overview) {
            OverviewLine o = OverviewLine::read(line, OverviewLine::Fields::thread);
            x.number = o.number;
            x.subject = o.subject;
            date = headerdate(o.date);
        } else {
            x = XhdrLine::read(line);
        }
        std::int32_t n = x.number;
        if (n > prev + 1)
            read.insert(static_cast<std::int32_t>(prev + 1), n - 1);
        prev = n;
        if ((m_mode & newsmode::unread) && read.contains(n))
            continue;
        // Threads gather by the subject as shown, whichever words encoded it.
        String decoded;
        std::string_view subject = x.subject;
        if (!plainheader(subject)) {
            decoded = decodedheader(subject);
            subject = decoded;
        }
        std::string_view key = subjectkey(subject);
        std::uint64_t hash = ThreadIndex::hash(key);
        if (std::uint32_t found = bykey.find(key, hash); found != ThreadIndex::none) {
            articles.add(found, n, date);
            continue;
        }
        auto thread = std::make_unique<NewsThread>(this, m_keys.keep(key));
        thread->setnumber(threads + 1);
        std::string_view kept = thread->key();
        // A thread the full menu refused is gone: it is no key for later lines.
        if (!additem(std::move(thread))) {
            m_cxn->abandon();
            break;
        }
        ++threads;
        bykey.add(kept, hash);
        articles.start(n, date);
    }
    bool cancelled = cancel::pressed();
    // A reply cut off by its length before any article is no list at all;
    // the cap has been shown already.
    if (!cancelled && threads == 0 && m_cxn->stream().refusedoverlong())
        return false;
    // Every item is a thread made here, in the order of the index: the menu
    // was empty to begin with.
    for (int i = 0; i < count(); ++i) {
        auto* thread = static_cast<NewsThread*>(item(i));
        articles.handover(static_cast<std::uint32_t>(i), *thread);
        thread->retitle();
    }
    entry.read = read;
    // The numbers found missing are read now: the title says so.
    retitle();
    if (cancelled)
        return cutshort(threads);
    if (!errorpending())
        showstatus("");
    return true;
}

Node* NewsGroup::write(const Command& cmd)
{
    return writepost(this, cmd);
}

Columns NewsGroup::columns() const
{
    if (m_dated)
        return {"news", {"Subject", "Unread", "Newest"}};
    return {"news", {"Subject", "Unread"}};
}

String NewsGroup::protection() const
{
    return newsprotection();
}
