#include "news/newsthread.h"

#include <charconv>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "mime/columns.h"
#include "news/headerdate.h"
#include "news/newsgroup.h"
#include "news/newsnote.h"
#include "news/newsrc.h"
#include "news/nntpcxn.h"

std::string_view subjectkey(std::string_view subject)
{
    // More than three characters are required, so subject[3] can be looked at below; | 0x20 folds
    // ASCII letters to lower case. "Re: Lunch" and "RE:Lunch" both give "Lunch", while a bare
    // "Re:" stays as it is.
    bool reply = subject.size() > 3 && (subject[0] | 0x20) == 'r' && (subject[1] | 0x20) == 'e' && subject[2] == ':';
    if (reply)
        subject.remove_prefix(subject[3] == ' ' ? 4 : 3);
    return subject;
}

NewsThread::NewsThread(NewsGroup* group, std::string_view key) : Menu(group, String(), false), m_group(group), m_key(key)
{
    setannotation("");
}

long NewsThread::unread() const
{
    return static_cast<long>(m_articles.countabove(m_current));
}

void NewsThread::retitle()
{
    // Built in one piece, in room taken once: a large group retitles tens
    // of thousands of threads.
    constexpr std::size_t width = 40;
    long n = unread();
    char count[24];
    char* end = std::to_chars(count, count + sizeof count, n).ptr;
    std::string_view suffix = n == 1 ? " note" : " notes";
    std::string title;
    title.reserve(columnsbytes(m_key, width) + 3 + static_cast<std::size_t>(end - count) + suffix.size());
    appendcolumns(title, m_key, width);
    title.append("   ");
    title.append(count, end);
    title.append(suffix);
    setname(String(std::move(title)));
}

std::vector<String> NewsThread::fields() const
{
    return {String(std::string(m_key)), String(std::to_string(unread())), m_newest ? shortdate(m_newest) : String()};
}

void NewsThread::markread()
{
    NewsrcEntry& entry = newsrc().entryfor(m_group->groupname());
    entry.read.insert(m_articles);
    // Moved before retitle(), whose count of unread articles is taken from it.
    m_current = largest();
    retitle();
}

Node* NewsThread::open(std::int32_t number)
{
    m_current = number;
    return adopt(std::make_unique<NewsNote>(this, m_group->groupname(), number, String(m_key), m_group->cxn()));
}

Node* NewsThread::up(const Command& cmd)
{
    retitle();
    m_opened = 0;
    return Node::up(cmd);
}

Node* NewsThread::current(const Command&)
{
    // A set m_opened means that a note was opened from here already, so this call leaves the
    // thread instead of opening another.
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
        // The group moves to its next thread only while it has unread articles; otherwise its own
        // current() decides what is shown.
        if (m_group->unread() > 0) {
            showstatus("End of thread.  Reading next thread.");
            return m_group->next(nocommand());
        }
        return m_group->current(nocommand());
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
    return m_group->write(cmd);
}

Node* NewsThread::info(const Command&)
{
    return m_group->describe();
}

Node* NewsThread::save(const Command& cmd)
{
    String file = tempname();
    if (file.empty()) {
        reportnow("Could not open temp file to write");
        return this;
    }
    bool any = false;
    {
        std::ofstream out(file.text(), std::ios::binary | std::ios::app);
        for (const RangeSet::Range& r : m_articles.ranges())
            for (std::int64_t n = r.lower; n <= r.upper && !cancel::pressed(); ++n) {
                frontend().busy();
                // Fetched as the article would be shown, without counting it read.
                NewsNote note(this, m_group->groupname(), static_cast<std::int32_t>(n), String(m_key), m_group->cxn());
                if (!note.fetch(false))
                    continue;
                std::ifstream in(note.filename().text(), std::ios::binary);
                out << in.rdbuf() << '\n';
                any = true;
            }
    }
    if (any && !cancel::pressed())
        savetodisk(file, cmd.argument().empty() ? String(m_key) : cmd.argument(), !cmd.argument().empty());
    else
        reportnow("Could not fetch file.");
    removetemporary(file);
    return this;
}

String NewsThread::protection() const
{
    return newsprotection();
}
