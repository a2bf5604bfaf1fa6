#include "news/nntpcxn.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "engine/passwords.h"
#include "engine/settings.h"
#include "net/certstore.h"
#include "net/endpoint.h"
#include "net/lineproto.h"
#include "net/plainlogin.h"
#include "news/newsrc.h"

namespace {

// Holds at most one connection: the shared one.
CxnList& sharedlist()
{
    static CxnList list;
    return list;
}

// The digits a word begins with, held at INT32_MAX so no run of them wraps.
std::int32_t leadingnumber(std::string_view word)
{
    std::int64_t n = 0;
    // n is at most INT32_MAX before each step, so n * 10 + 9 fits in 64 bits. "12abc" gives 12,
    // "abc" gives 0 and "4294967297" is held at 2147483647.
    for (std::size_t i = 0; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
        n = std::min<std::int64_t>(n * 10 + (word[i] - '0'), INT32_MAX);
    return static_cast<std::int32_t>(n);
}

constexpr std::uint16_t nntpport = 119;
constexpr std::uint16_t nntpsport = 563;

Endpoint newsendpoint(const String& hosttext)
{
    return Endpoint::read(hosttext, {{"news", nntpport, false}, {"nntp", nntpport, false}, {"nntps", nntpsport, true}},
                          nntpport, nntpsport);
}

// A connection to the news server, in TLS from the first byte where the
// host text or port asks for it; failed when it could not be had.
std::unique_ptr<sockstream> opennews(const Endpoint& e)
{
    auto stream = std::make_unique<sockstream>(e.host, e.port);
    if (!stream->failed() && e.tls)
        stream->starttls();
    return stream;
}

}

NNTPCxn::NNTPCxn(std::unique_ptr<sockstream> stream, const String& name) : Cxn(std::move(stream), name)
{
    setclosingcode(400);
}

NNTPCxn::~NNTPCxn()
{
    // A server that refused us at the greeting hears nothing more.
    if (!m_greeted)
        return;
    debug("DELETING NNTP connection!");
    savenewsrc();
    stream().sendline("QUIT");
}

GroupReply GroupReply::read(const String& reply)
{
    GroupReply r;
    String rest = reply;
    // Each cuthead() takes one word off rest. In "211 104 10 125 alt.test" the count 104 is
    // dropped, first becomes 10 and last 125.
    if (rest.cuthead(' ') != "211")
        return r;
    rest.cuthead(' ');
    r.selected = true;
    r.first = leadingnumber(rest.cuthead(' '));
    r.last = leadingnumber(rest.cuthead(' '));
    return r;
}

XhdrLine XhdrLine::read(std::string_view line)
{
    XhdrLine x;
    std::size_t blank = line.find(' ');
    // Without a blank, substr() takes the whole line, so "12" gives number 12 and an empty
    // subject.
    x.number = leadingnumber(line.substr(0, blank));
    if (blank != std::string_view::npos)
        x.subject = line.substr(blank + 1);
    return x;
}

OverviewLine OverviewLine::read(std::string_view line, Fields fields)
{
    OverviewLine o;
    // Each field up to the next tab; past the last tab every field is empty.
    auto field = [&line]() {
        std::size_t tab = line.find('\t');
        std::string_view f = line.substr(0, tab);
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        return f;
    };
    o.number = leadingnumber(field());
    o.subject = field();
    o.from = field();
    o.date = field();
    if (fields == Fields::thread)
        return o;
    o.messageid = field();
    o.references = field();
    field();
    o.lines = leadingnumber(field());
    return o;
}

String listedgroup(const String& line)
{
    long blank = line.find(' ');
    return blank < 0 ? line : String(line.sub(0, blank));
}

bool NNTPCxn::ready()
{
    if (!abandoned() && !stream().failed())
        return true;
    // A command the user cancelled opens no fresh connection.
    if (cancel::pressed())
        return false;
    debug("Connecting afresh to the news server");
    // The group selected on the old connection is not selected on the new one.
    m_currentgroup = String();
    // The old connection goes first: a server may serve one at a time.
    stream().rdbuf()->close();
    if (opened())
        return true;
    abandon();
    return false;
}

bool NNTPCxn::secure()
{
    learncapabilities();
    if (abandoned())
        return false;
    if (stream().rdbuf()->tls())
        return true;
    Endpoint e = newsendpoint(name());
    if (!m_capabilities.starttls || !command("STARTTLS", '3') || replycode() != 382)
        return !downgraded(e.host, e.port);
    if (!stream().starttls())
        return false;
    notestarttls(e.host, e.port);
    // What the server said in the clear no longer counts: it is asked again.
    learncapabilities();
    return !abandoned();
}

bool NNTPCxn::opened()
{
    auto fresh = opennews(newsendpoint(name()));
    if (fresh->failed())
        return false;
    reopen(std::move(fresh));
    return okayresp('2') && secure();
}

bool NNTPCxn::reconnect()
{
    // The objects on this connection stand in the group selected: it is
    // selected again on the new one.
    String group = m_currentgroup == "none" ? String() : m_currentgroup;
    m_currentgroup = String();
    return opened() && (group.empty() || selectgroup(group));
}

bool NNTPCxn::ask(const String& text, char expected)
{
    return ready() && again([&] { return send(text, expected); });
}
bool NNTPCxn::send(const String& text, char expected)
{
    m_loginfailed = false;
    if (command(text, expected))
        return true;
    // A refusal while logging in is the log-in's own failure, not a reason
    // to log in once more.
    if (replycode() != 480 || m_loggingin)
        return false;
    if (!login()) {
        m_loginfailed = true;
        return false;
    }
    return command(text, expected);
}

void NNTPCxn::learncapabilities()
{
    m_capabilities = NewsCapabilities{};
    if (!command("CAPABILITIES", '1'))
        return;
    m_capabilities.listed = true;
    std::string_view line;
    while (replyline(line))
        m_capabilities.take(line);
}

bool NNTPCxn::login()
{
    constexpr int tries = 3;
    const String account = options::text("news.user", user().loginname);
    const String server = "news server " + name();
    // Inside TLS the password is safe on the way; in the clear it goes only
    // where no encryption is to be had, and where the user agrees.
    if (!stream().rdbuf()->tls()) {
        if (m_capabilities.starttls) {
            reporterror("The news server " + name() +
                        " offers encryption this connection lacks: the password is not sent");
            return false;
        }
        if (!m_plainallowed && !maysendplain(stream(), name())) {
            reporterror("Log-in to the news server " + name() + " cancelled");
            return false;
        }
        m_plainallowed = true;
    }
    m_loggingin = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_loggingin};
    // What a server offers may change once it knows who reads: it is asked again.
    auto loggedin = [this] {
        learncapabilities();
        return true;
    };
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (command("AUTHINFO USER " + account, '2'))
            return loggedin();
        if (replycode() != 381) {
            reporterror("The news server refused the log-in: " + lastresponse());
            return false;
        }
        String password;
        if (!passwords::ask(server, account, password, attempt > 0)) {
            reporterror("Log-in to the news server " + name() + " cancelled");
            return false;
        }
        String line = "AUTHINFO PASS " + password;
        passwords::wipe(password);
        bool accepted = command(line, '2');
        passwords::wipe(line);
        if (accepted)
            return loggedin();
        if (replycode() == 381) {
            reporterror("The news server asked for more than a password: " + lastresponse());
            return false;
        }
        if (replycode() != 481) {
            reporterror("The news server refused the log-in: " + lastresponse());
            return false;
        }
    }
    reporterror("The news server refused the password for " + account + " " + std::to_string(tries) + " times");
    return false;
}


bool NNTPCxn::replyline(String& line)
{
    std::string_view view;
    if (!replyline(view))
        return false;
    // Copied, because the view is good only until the next read.
    line.str().assign(view);
    return true;
}

bool NNTPCxn::replyline(std::string_view& line)
{
    DotReader body(stream());
    if (body.next(line))
        return true;
    if (body.brokenoff())
        abandon();
    return false;
}

bool NNTPCxn::selectgroup(const String& name)
{
    // Connecting afresh forgets the group selected, so that comes first.
    if (!ready())
        return false;
    if (name == m_currentgroup)
        return true;
    GroupReply r;
    again([&] {
        m_currentgroup = "none";
        send("GROUP " + name, '2');
        r = GroupReply::read(lastresponse());
        return r.selected;
    });
    if (!r.selected)
        return false;
    m_first = r.first;
    m_last = r.last;
    m_currentgroup = name;
    return true;
}

bool NNTPCxn::xhdrsubject(std::int32_t first, std::int32_t last)
{
    return ask("XHDR Subject " + std::to_string(first) + "-" + std::to_string(last), '2');
}

bool NNTPCxn::overview(std::int32_t first, std::int32_t last)
{
    if (!m_capabilities.over && !m_capabilities.xover)
        return false;
    String range = std::to_string(first) + "-" + std::to_string(last);
    return ask((m_capabilities.over ? "OVER " : "XOVER ") + range, '2');
}

bool NNTPCxn::listgroups()
{
    return ask("LIST", '2');
}

String newgroupsdate(std::int32_t seconds)
{
    std::time_t t = seconds;
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900. Zero seconds in a zone west of Greenwich falls in 1969, gives 69
    // and so takes the fixed date.
    if (local.tm_year < 70)
        return "700101 000000";
    char text[32];
    // tm_mon starts at 0, hence the + 1; the year 2003 is 103 in tm_year and prints as 03.
    std::snprintf(text, sizeof text, "%2.2d%2.2d%2.2d %2.2d%2.2d%2.2d", local.tm_year % 100, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return String(text);
}

bool NNTPCxn::newgroups()
{
    Newsrc& rc = newsrc();
    std::time_t t = rc.timestamp();
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &local);
    debug(std::string("The time is ") + when);
    if (!ready())
        return false;
    String since = newgroupsdate(rc.timestamp());
    rc.settimestamp(static_cast<std::int32_t>(std::time(nullptr)));
    return again([&] { return send("NEWGROUPS " + since, '2'); });
}

bool NNTPCxn::article(std::int32_t number)
{
    return ask("ARTICLE " + std::to_string(number), '2');
}

bool NNTPCxn::head(std::int32_t number)
{
    return ask("HEAD " + std::to_string(number), '2');
}

bool NNTPCxn::post()
{
    // An article posted moves the last article of its groups: the next
    // selection asks the server again rather than trusting the old range.
    m_currentgroup = "none";
    return ask("POST", '3');
}

NNTPCxn* sharednewscxn()
{
    // The cast holds because getnewscxn() is what fills this list, with NNTPCxn objects.
    return static_cast<NNTPCxn*>(sharedlist().head());
}

NNTPCxn* holdnewscxn(NNTPCxn* cxn)
{
    return cxn ? static_cast<NNTPCxn*>(findcxn(cxn->name(), sharedlist())) : nullptr;
}

NNTPCxn* getnewscxn()
{
    if (NNTPCxn* shared = sharednewscxn())
        return holdnewscxn(shared);
    if (!newsrcloaded()) {
        showstatus("Loading history file...");
        loadnewsrc();
    }
    showstatus("Connecting to news server...");
    debug("Creating the news socket...");
    const String& host = settings().nntphost;
    auto stream = opennews(newsendpoint(host));
    if (stream->failed()) {
        reportnow("Could not connect to news server " + host);
        return nullptr;
    }
    auto cxn = std::make_unique<NNTPCxn>(std::move(stream), host);
    if (!cxn->okayresp('2')) {
        reporterror("News server will not allow connection");
        return nullptr;
    }
    cxn->m_greeted = true;
    if (!cxn->secure()) {
        reportnow("Could not connect to news server " + host);
        return nullptr;
    }
    // A server that reads to nobody unknown is logged in to at once.
    if (cxn->m_capabilities.wantslogin() && !cxn->login())
        return nullptr;
    if (!errorpending())
        showstatus("");
    return static_cast<NNTPCxn*>(sharedlist().link(std::move(cxn)));
}

void releasenewscxn(NNTPCxn* cxn)
{
    if (!cxn)
        return;
    if (cxn->references() == 1) {
        debug("NNTP Cxn freed.");
        savenewsrc();
    }
    releasecxn(cxn, sharedlist());
}

void resetnews()
{
    // Unloaded first, because the destructor of the connection calls savenewsrc() and would write
    // marks that are still loaded. The loop then drops one reference at a time until the list is
    // empty.
    unloadnewsrc();
    while (NNTPCxn* cxn = sharednewscxn())
        releasecxn(cxn, sharedlist());
}

String newsprotection()
{
    const Endpoint e = newsendpoint(settings().nntphost);
    return protectiontext(e.host, e.port);
}

String newsconnectionline()
{
    const Endpoint e = newsendpoint(settings().nntphost);
    return connectionline(e.host, e.port);
}
