#include "news/nntpcxn.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "engine/debuglog.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "news/newsrc.h"

namespace {

// Holds at most one connection: the shared one.
CxnList& sharedlist()
{
    static CxnList list;
    return list;
}

long leadingnumber(const String& word)
{
    long n = 0;
    for (long i = 0; i < word.length() && word[i] >= '0' && word[i] <= '9'; ++i)
        n = n * 10 + (word[i] - '0');
    return n;
}

}

NNTPCxn::NNTPCxn(std::unique_ptr<sockstream> stream, const String& name) : Cxn(std::move(stream), name) {}

NNTPCxn::~NNTPCxn()
{
    // A server that refused us at the greeting hears nothing more.
    if (!m_greeted)
        return;
    debug("DELETING NNTP connection!");
    savenewsrc();
    stream().sendline("QUIT");
}

bool NNTPCxn::selectgroup(const String& name)
{
    if (name == m_currentgroup)
        return true;
    stream().sendline("GROUP " + name);
    String reply;
    stream().readline(reply);
    m_currentgroup = "none";
    if (reply.cuthead(' ') != "211")
        return false;
    reply.cuthead(' ');
    std::int32_t first = static_cast<std::int32_t>(leadingnumber(reply.cuthead(' ')));
    std::int32_t last = static_cast<std::int32_t>(leadingnumber(reply.cuthead(' ')));
    m_first = first;
    m_last = last;
    m_currentgroup = name;
    return true;
}

bool NNTPCxn::xhdrsubject(std::int32_t first, std::int32_t last)
{
    return command("XHDR Subject " + std::to_string(first) + "-" + std::to_string(last), '2');
}

bool NNTPCxn::listgroups()
{
    return command("LIST", '2');
}

String newgroupsdate(std::int32_t seconds)
{
    std::time_t t = seconds;
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_year < 70)
        return "700101 000000";
    char text[32];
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
    stream().sendline("NEWGROUPS " + newgroupsdate(rc.timestamp()));
    rc.settimestamp(static_cast<std::int32_t>(std::time(nullptr)));
    return okayresp('2');
}

bool NNTPCxn::article(std::int32_t number)
{
    return command("ARTICLE " + std::to_string(number), '2');
}

bool NNTPCxn::head(std::int32_t number)
{
    return command("HEAD " + std::to_string(number), '2');
}

bool NNTPCxn::post()
{
    return command("POST", '3');
}

NNTPCxn* sharednewscxn()
{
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
    auto stream = std::make_unique<sockstream>(host, 119);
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
    unloadnewsrc();
    while (NNTPCxn* cxn = sharednewscxn())
        releasecxn(cxn, sharedlist());
}
