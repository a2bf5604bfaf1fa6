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
    m_lastresponse = String();
}

bool Cxn::okayresp(char expected)
{
    sockstream& in = *m_stream;
    if (in.failed())
        debug("CXN has failed prior to entering okayresp");
    String line;
    in.readline(line);
    if (in.failed())
        debug("ERROR: Cxn has failed in okayresp");
    m_lastresponse = line;
    if (line.length() <= 3) {
        debug("ERROR: No response length in Cxn::okayresp");
        return false;
    }
    std::string code = line.str().substr(0, 3);
    if (line[3] == '-') {
        String more;
        while (!cancel::pressed() && !in.failed() && in.readrawline(more)) {
            if (more.startswith(code.c_str()) && more[3] != '-')
                break;
        }
        return code[0] == expected;
    }
    if (code[0] != expected) {
        debug("ERROR: Cxn::okayresp failed with " + line.str());
        debug("Okay resp failed with a response of " + line.str());
        return false;
    }
    return true;
}

bool Cxn::command(const String& text, char expected)
{
    m_stream->sendline(text);
    return okayresp(expected);
}

int Cxn::replycode() const
{
    if (m_lastresponse.length() < 3)
        return 0;
    int code = 0;
    for (long i = 0; i < 3; ++i) {
        char c = m_lastresponse[i];
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

CxnList::~CxnList()
{
    while (Cxn* c = m_head) {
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
