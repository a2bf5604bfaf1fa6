#include "news/newsthread.h"

#include <memory>
#include <string>

#include "engine/messages.h"
#include "news/newsgroup.h"
#include "news/newsnote.h"
#include "news/newsrc.h"
#include "news/nntpcxn.h"

String subjectkey(const String& subject)
{
    if (subject.length() > 3 && String(subject.sub(0, 3)).lower() == "re:")
        return subject.sub(subject[3] == ' ' ? 4 : 3);
    return subject;
}

NewsThread::NewsThread(NewsGroup* group, const String& groupname, const String& subject, NNTPCxn* cxn)
    : Menu(group, subject, false), m_cxn(holdnewscxn(cxn)), m_key(subjectkey(subject)), m_groupname(groupname)
{
    setannotation("");
}

NewsThread::~NewsThread()
{
    // The open article holds a reference too.
    deletechild();
    releasenewscxn(m_cxn);
}

NewsGroup* NewsThread::group() const
{
    return dynamic_cast<NewsGroup*>(parent());
}

long NewsThread::unread() const
{
    return static_cast<long>(m_articles.countabove(m_current));
}

void NewsThread::retitle()
{
    String title = m_key.length() > 40 ? String(m_key.sub(0, 40)) : m_key + String::repeat(' ', 40 - m_key.length());
    long n = unread();
    setname(title + "   " + std::to_string(n) + " note" + (n == 1 ? "" : "s"));
}

void NewsThread::markread()
{
    NewsrcEntry& entry = newsrc().entryfor(m_groupname);
    entry.read.insert(m_articles);
    m_current = largest();
    retitle();
}

Node* NewsThread::open(std::int32_t number)
{
    m_current = number;
    return adopt(std::make_unique<NewsNote>(this, m_groupname, number, m_key, m_cxn));
}

Node* NewsThread::up(const Command& cmd)
{
    retitle();
    m_opened = 0;
    return Node::up(cmd);
}

Node* NewsThread::current(const Command&)
{
    if (m_opened) {
        m_opened = 0;
        return up(nocommand());
    }
    m_opened = 1;
    return open(m_articles.nextmember(m_current));
}

Node* NewsThread::next(const Command&)
{
    if (m_current == largest()) {
        release();
        m_opened = 0;
        NewsGroup* g = group();
        if (!g)
            return up(nocommand());
        if (g->unread() > 0) {
            showstatus("End of thread.  Reading next thread.");
            return g->next(nocommand());
        }
        return g->current(nocommand());
    }
    return open(m_articles.nextmember(m_current));
}

Node* NewsThread::previous(const Command&)
{
    if (m_current == smallest()) {
        reporterror("No previous notes");
        return up(nocommand());
    }
    return open(m_articles.previousmember(m_current));
}

Node* NewsThread::junk(const Command&)
{
    markread();
    return up(nocommand());
}

Node* NewsThread::write(const Command& cmd)
{
    NewsGroup* g = group();
    return g ? g->write(cmd) : Node::write(cmd);
}
