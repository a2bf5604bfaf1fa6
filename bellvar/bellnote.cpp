#include "bellvar/bellnote.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "bellvar/bellcxn.h"
#include "bellvar/belltopic.h"
#include "bellvar/topicrc.h"
#include "engine/debuglog.h"
#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"

namespace {

String column(const String& field, long width)
{
    // Cuts or pads to exactly width bytes before the blank, so "abc" at width 20 comes out 21
    // bytes long and later columns stay aligned.
    std::string text = field.str().substr(0, static_cast<std::size_t>(width));
    text.resize(static_cast<std::size_t>(width), ' ');
    return String(text + ' ');
}

}

std::vector<String> notefields(const String& line)
{
    std::vector<String> fields;
    long pos = line.find(' ');
    while (pos >= 0) {
        long open = line.find('"', pos);
        if (open < 0)
            break;
        long close = line.find('"', open + 1);
        fields.push_back(close < 0 ? String(line.sub(open + 1)) : String(line.sub(open + 1, close - open - 1)));
        pos = close < 0 ? -1 : close + 1;
    }
    return fields;
}

String notecolumns(const std::vector<String>& fields)
{
    String name;
    for (std::size_t field = 0; field < fields.size(); ++field)
        name += column(fields[field], field == 0 ? 40 : 20);
    return name;
}

String notecolumns(const String& line, String& subject)
{
    std::vector<String> fields = notefields(line);
    if (!fields.empty())
        subject = fields[0];
    return notecolumns(fields);
}

BellNote::BellNote(BellTopic* topic, const String& line, BellCxn* cxn, TopicRC* marks, std::int32_t topicnumber)
    : LeafFile(topic, line, String(), false),
      m_topic(topic),
      m_note(bellnumber(firstword(line))),
      m_topicnumber(topicnumber),
      m_cxn(sharebellcxn(cxn)),
      m_marks(marks)
{
    if (m_marks && m_marks->read.contains(m_note))
        settype('+');
    // Parsed once: a topic without end floods in notes until Cancel.
    m_fields = notefields(line);
    setname(notecolumns(m_fields));
}

const String& BellNote::subject() const
{
    static const String none;
    return m_fields.empty() ? none : m_fields.front();
}

BellNote::~BellNote()
{
    release();
    releasebellcxn(m_cxn);
}

void BellNote::release()
{
    if (!filename().empty()) {
        ::unlink(filename().text());
        setfilename(String());
    }
    Leaf::release();
}

bool BellNote::fetch(bool)
{
    debug("Inside BellNote::fetch");
    if (!filename().empty())
        return true;
    showstatus("Retrieving note...");
    String name = tempname();
    std::FILE* out = name.empty() ? nullptr : std::fopen(name.text(), "wb");
    if (!out) {
        debug("Datafile was " + name.str());
        if (!name.empty())
            ::unlink(name.text());
        reporterror("Could not save local copy of file");
        return false;
    }
    // A note that could not be read leaves no file behind, so the next
    // attempt asks the server again rather than showing an empty note.
    auto fail = [&](const char* message) {
        std::fclose(out);
        ::unlink(name.text());
        reporterror(message);
        return false;
    };
    if (!m_cxn || !m_cxn->selectifneeded(m_topicnumber))
        return fail("Could not set topic");
    debug("About to read note...");
    if (!m_cxn->readnote(m_note)) {
        // A server that answered, refusing the note, will not send it later:
        // it counts as read. A connection that broke leaves it unread.
        if (m_cxn->lastwhole())
            markread();
        return fail("Could not read the note from the server");
    }
    String line;
    while (m_cxn->readtext(line)) {
        if (std::ferror(out)) {
            m_cxn->abandon();
            break;
        }
        if (line.length() == 2) {
            debug("Char 1 is " + std::to_string(static_cast<unsigned char>(line[0])));
            debug("Char 2 is " + std::to_string(static_cast<unsigned char>(line[1])));
        }
        std::fwrite(line.text(), 1, static_cast<std::size_t>(line.length()), out);
        std::fputc('\n', out);
    }
    showstatus("");
    if (std::fclose(out) != 0) {
        ::unlink(name.text());
        reporterror("Could not save local copy of file");
        return false;
    }
    setfilename(name);
    // A note counts as read when its text arrived whole, or as far as the
    // user let it come before Cancel; one the connection lost (which leaves
    // it abandoned) stays unread.
    if (!m_cxn->abandoned() || cancel::pressed())
        markread();
    return true;
}

void BellNote::markread()
{
    if (type() == ' ')
        settype('+');
    if (m_marks) {
        m_marks->read.insert(m_note);
        m_marks->changed = true;
    }
}

Node* BellNote::followup(const Command&)
{
    const String& own = this->subject();
    String subject = own.startswith("Re:") ? own : "Re: " + own;
    return m_topic->write(Command(op::write, subject));
}

Node* BellNote::info(const Command&)
{
    reporterror("Information not yet available for notes.");
    return this;
}

Node* BellNote::next(const Command&)
{
    release();
    return m_topic->next(nocommand());
}

Node* BellNote::select()
{
    release();
    return m_topic->next(nocommand());
}

Node* BellNote::previous(const Command&)
{
    release();
    return m_topic->previous(nocommand());
}

Node* BellNote::linedown()
{
    // With a viewer open the key belongs to the text; without one it moves to the next note.
    if (viewer())
        return LeafFile::linedown();
    return m_topic->next(nocommand());
}
