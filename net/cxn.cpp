#include "net/cxn.h"

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"

Cxn::Cxn(std::unique_ptr<sockstream> stream, const String& name)
    : m_name(name), m_stream(std::move(stream))
{
}

Cxn::~Cxn() = default;

void Cxn::reopen(std::unique_ptr<sockstream> stream)
{
    m_stream = std::move(stream);
    m_abandoned = false;
    m_last = Reply();
}

bool Cxn::okayresp(char expected)
{
    sockstream& in = *m_stream;
    if (in.failed())
        debug("CXN has failed prior to entering okayresp");
    Reply reply = this->reply(ReplyRule::coded);
    if (in.failed())
        debug("ERROR: Cxn has failed in okayresp");
    const String& line = reply.first;
    if (line.length() <= 3) {
        debug("ERROR: No response length in Cxn::okayresp");
        return false;
    }
    if (!reply.whole) {
        // Whatever its first digit said, the rest of the reply never came.
        debug("ERROR: Cxn::okayresp read a reply cut short: " + line.str());
        return false;
    }
    if (line[3] != '-' && line[0] != expected) {
        debug("ERROR: Cxn::okayresp failed with " + line.str());
        debug("Okay resp failed with a response of " + line.str());
    }
    return line[0] == expected;
}

Reply Cxn::reply(ReplyRule rule)
{
    Reply r = readreply(*m_stream, rule);
    m_last = r;
    return r;
}

bool Cxn::dropped() const
{
    if (cancel::pressed() || String::overlong(*m_stream))
        return false;
    // A command that could not be written found the connection gone too.
    return m_stream->bad() || !m_last.whole || (m_closingcode != 0 && replycode() == m_closingcode);
}

bool Cxn::reopenafterdrop()
{
    // Once only: a restoring command that finds the new connection dropped
    // too does not reconnect again.
    if (m_reconnecting)
        return false;
    debug("The server dropped the connection: connecting afresh");
    // The old connection goes first: a server may serve one at a time.
    m_stream->rdbuf()->close();
    m_reconnecting = true;
    bool restored = reconnect();
    m_reconnecting = false;
    if (restored)
        return true;
    // Whatever came of the attempt, the next user starts afresh.
    abandon();
    return false;
}

bool Cxn::command(const String& text, char expected)
{
    m_stream->sendline(text);
    return okayresp(expected);
}

int Cxn::replycode() const
{
    return m_last.whole ? m_last.code() : 0;
}

CxnList::~CxnList()
{
    while (Cxn* c = m_head) {
        // The next link is read before its owner is deleted; reference counts play no part here.
        m_head = c->m_next;
        delete c;
    }
}

Cxn* CxnList::link(std::unique_ptr<Cxn> cxn)
{
    Cxn* c = cxn.release();
    c->m_next = m_head;
    m_head = c;
    return c;
}

Cxn* findcxn(const String& name, CxnList& list)
{
    for (Cxn* c = list.m_head; c; c = c->m_next) {
        if (c->m_name == name) {
            ++c->m_references;
            return c;
        }
    }
    return nullptr;
}

void releasecxn(Cxn* cxn, CxnList& list)
{
    if (!cxn)
        return;
    // link points at the pointer that leads to the connection, so the head and later entries
    // unlink alike. Comparing addresses first means a cxn not in the list is never dereferenced.
    for (Cxn** link = &list.m_head; *link; link = &(*link)->m_next) {
        if (*link != cxn)
            continue;
        if (--cxn->m_references > 0)
            return;
        *link = cxn->m_next;
        delete cxn;
        return;
    }
}
