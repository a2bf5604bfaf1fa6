#include <fstream>
#include <string>

#include "bellvar/bellcxn.h"
#include "bellvar/bellnote.h"
#include "bellvar/bellpost.h"
#include "bellvar/belltopic.h"
#include "bellvar/topicrc.h"
#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"

// The note operations of a topic: its list of note headers, moving from note
// to note, and posting.

bool BellTopic::fetch()
{
    if (count() > 0)
        return true;
    if (m_last < m_first || m_last == 0) {
        reporterror("No notes available.");
        return false;
    }
    if (!m_cxn) {
        reporterror("Could not connect to Bellvar server.");
        return false;
    }
    if (!m_cxn->selectifneeded(m_number)) {
        reporterror("Could not set the group correctly");
        return false;
    }
    if (!havemarks())
        return false;
    if (!m_marks->joined && frontend().confirm("You are not joined to this topic.  Join?")) {
        m_marks->joined = true;
        m_marks->changed = true;
    }
    // An unread list starts after the first run of read notes.
    std::int32_t from = m_first;
    if (m_topiclist == 3)
        from = m_marks->read.empty() ? 0 : m_marks->read.ranges().front().upper + 1;
    if (!m_cxn->head(from, m_last)) {
        reporterror("Could not get a list of appropriate notes");
        return false;
    }
    String line;
    while (m_cxn->readlistline(line)) {
        frontend().busy();
        auto note = std::make_unique<BellNote>(this, line, m_cxn, m_marks.get(), m_number);
        note->setnumber(count() + 1);
        if (!additem(std::move(note))) {
            m_cxn->abandon();
            break;
        }
    }
    debug("Done building list, dude.");
    if (cancel::pressed())
        return cutshort(count());
    // A line refused for its length has said why the list ends.
    if (count() > 0 || m_cxn->stream().refusedoverlong())
        return count() > 0;
    reportnow("No notes available");
    return false;
}

Node* BellTopic::next(const Command&)
{
    // Unread, new and private lists (those with a low bit set) pass over
    // notes that cannot be fetched.
    bool fetchfirst = (m_topiclist & 3) != 0;
    for (int i = currentrow() + 1; i < count(); ++i) {
        Node* it = item(i);
        if (!it->selectable())
            continue;
        if (fetchfirst && !static_cast<BellNote*>(it)->fetch(false))
            continue;
        setcurrentrow(i);
        return choose(nocommand());
    }
    showstatus("No more unread notes");
    return current(nocommand());
}

Node* BellTopic::write(const Command& cmd)
{
    if (!m_cxn || !m_cxn->selectifneeded(m_number)) {
        reporterror("Could not set topic correctly");
        return this;
    }
    if (!m_cxn->okay("POST")) {
        reporterror("No permission to post to this topic");
        return this;
    }
    String file = tempname();
    std::ofstream(file.text(), std::ios::binary) << '\n';

    String subject = cmd.argument();
    String keywords;
    String text = file;
    Form form;
    form.lines = {"Please enter information about your post"};
    form.fields = {{" Subject: ", &subject}, {"Keywords: ", &keywords}, {"<text>    Text:", &text}};
    clearmessages();
    BellCxn* cxn = sharebellcxn(m_cxn);
    bool posted = false;
    frontend().promptformbody("Posting to \"" + name() + "\"", form, std::to_string(m_number),
                              [file, cxn, &posted](const String&, const String& fields, int button) {
                                  posted = postnote(file, fields, cxn, button);
                              });
    if (posted)
        return noteposted();
    display();
    return this;
}

Node* BellTopic::noteposted()
{
    rereadline();
    if (count() == 0) {
        display();
        return this;
    }
    // The note that was answered may be the one running this: the old list
    // is set aside, and the topic is listed afresh with the new note in it.
    setasideitems();
    return current(nocommand());
}
