#include "bellvar/belltopic.h"

#include <string>

#include "bellvar/belladmin.h"
#include "bellvar/bellcxn.h"
#include "bellvar/topicrc.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"

namespace {

// The text between the next two double quotes from pos; pos moves past
// the closing quote, or to the end when the line runs out.
String quotedfield(const String& line, long& pos)
{
    // Once pos has reached the end, a further call finds no quote and returns an empty field, so
    // short lines parse without special cases.
    long open = line.find('"', pos);
    if (open < 0) {
        pos = line.length();
        return String();
    }
    long close = line.find('"', open + 1);
    if (close < 0) {
        pos = line.length();
        return String(line.sub(open + 1));
    }
    pos = close + 1;
    return String(line.sub(open + 1, close - open - 1));
}

String notecount(std::int32_t first, std::int32_t last)
{
    if (last == 0 || last < first)
        return "  (no notes)";
    std::int64_t count = std::int64_t{last} - first + 1;
    return "  (" + std::to_string(count) + (count == 1 ? " note)" : " notes)");
}

}

TopicLine TopicLine::read(const String& line)
{
    TopicLine t;
    t.number = bellnumber(firstword(line));
    long pos = 0;
    t.name = quotedfield(line, pos);
    t.description = quotedfield(line, pos);
    String rest(line.sub(pos));
    // The blank after the closing quote would otherwise make the first cuthead return an empty
    // word instead of the first note number.
    if (rest[0] == ' ')
        rest.str().erase(0, 1);
    t.first = bellnumber(rest.cuthead(' '));
    if (t.first == 0)
        t.first = 1;
    t.last = bellnumber(rest.cuthead(' '));
    while (!rest.empty()) {
        String word = rest.cuthead(' ');
        if (word.empty())
            break;
        if (word == "MOD")
            t.moderated = true;
        else if (word == "PRIV")
            t.priv = true;
    }
    return t;
}

BellTopic::BellTopic(Node* parent, const String& line, BellCxn* cxn, int topiclist, bool marks)
    : Menu(parent, line, true), m_topiclist(topiclist), m_cxn(sharebellcxn(cxn))
{
    TopicLine t = TopicLine::read(line);
    m_number = t.number;
    m_name = t.name;
    m_description = t.description;
    m_first = t.first;
    m_last = t.last;
    debug("About to build the suffix");
    setname(m_name + notecount(m_first, m_last));
    if (t.moderated)
        debug("Topic " + m_name.str() + " is moderated");
    if (t.priv)
        debug("Topic " + m_name.str() + " is private");
    m_moderated = t.moderated;
    m_private = t.priv;
    if (marks) {
        m_marks = read_rc(*m_cxn);
        m_countsunread = true;
        retitle();
    }
}

void BellTopic::retitle()
{
    if (!m_countsunread || !m_marks) {
        setname(m_name + notecount(m_first, m_last));
        return;
    }
    m_unread = m_last == 0 ? 0 : m_marks->read.missing(m_first, m_last);
    setname(m_name + " (" + std::to_string(m_unread) + " unread)");
}

void BellTopic::rereadline()
{
    String line;
    if (!m_cxn || !m_cxn->selectbyname(m_name, line))
        return;
    TopicLine t = TopicLine::read(line);
    // Another topic by that name now (renamed meanwhile): the server has
    // selected it, so this one is selected again and keeps what it had.
    if (t.number != m_number) {
        m_cxn->selecttopic(m_number);
        return;
    }
    m_first = t.first;
    m_last = t.last;
    retitle();
}

BellTopic::~BellTopic()
{
    // Saving needs the connection, so it comes before the release. The rows are destroyed later,
    // with the base class, and still point at the marks, so a note's destructor must not use them.
    if (m_marks && m_marks->changed && m_cxn)
        save_rc(std::move(m_marks), m_number, *m_cxn);
    m_marks.reset();
    releasebellcxn(m_cxn);
}

bool BellTopic::havemarks()
{
    if (m_marks)
        return true;
    // Both callers have selected the topic by now, so the marks asked for are this topic's.
    if (!m_cxn->getrc()) {
        reporterror("Could not retrieve newsrc file");
        return false;
    }
    m_marks = read_rc(*m_cxn);
    return true;
}

bool BellTopic::marksforchange()
{
    if (!m_cxn || !m_cxn->selectifneeded(m_number)) {
        reporterror("Could not select topic");
        return false;
    }
    return havemarks();
}

Node* BellTopic::join(const Command&)
{
    if (!marksforchange())
        return this;
    if (m_marks->joined) {
        reporterror("You are already joined to this topic.");
        return this;
    }
    m_marks->joined = true;
    // Nothing is sent yet; the flag makes the destructor save the new state.
    m_marks->changed = true;
    showstatus("Topic joined");
    return this;
}

Node* BellTopic::forget(const Command&)
{
    if (!marksforchange())
        return this;
    if (!m_marks->joined) {
        reporterror("You are not joined to this topic.");
        return this;
    }
    m_marks->joined = false;
    m_marks->changed = true;
    showstatus("Topic forgotten");
    return this;
}

Node* BellTopic::info(const Command& cmd)
{
    // An open topic leaves this to the base class; the server's information is read when the topic
    // is not the current object.
    if (currentobject() == this)
        return Menu::info(cmd);
    if (!m_cxn || !m_cxn->selectifneeded(m_number)) {
        reporterror("Could not get information on group");
        return nullptr;
    }
    String text = "Information on topic \"" + m_name + "\"\n" + m_description + "\n\n";
    // A refusal still shows the page, with the description from the list line and a warning in
    // place of the server's text.
    if (m_cxn->readinfo())
        m_cxn->readtextinto(text);
    else
        text += "Warning: cannot retrieve information from server!";
    return showlocation(this, "Info on Bellvar Topic", text);
}

Node* BellTopic::modify(const Command& cmd)
{
    if (!m_cxn || !m_cxn->selectifneeded(m_number)) {
        reporterror("Could not set the group correctly");
        return this;
    }
    if (!m_cxn->okay("CHANGE_TOPIC")) {
        reporterror("You do not have permission to modify this topic");
        return this;
    }
    const String& how = cmd.argument();
    int task = BellAdmin::top;
    String title = "Administration on topic \"" + m_name + "\"";
    if (how.startswith("name")) {
        task = BellAdmin::rename;
        title = "Rename topic \"" + m_name + "\"";
    } else if (how.startswith("info")) {
        task = BellAdmin::information;
        title = "Modify Info on \"" + m_name + "\"";
    }
    Node* above = currentobject() ? currentobject() : this;
    return above->adopt(std::make_unique<BellAdmin>(above, this, title, task));
}

Columns BellTopic::columns() const
{
    return {"notes", {"Subject", "Author"}};
}
