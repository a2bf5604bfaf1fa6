#include "news/newsnote.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "menus/helptexts.h"
#include "mime/headertext.h"
#include "mime/mimemessage.h"
#include "mime/partsave.h"
#include "news/newspost.h"
#include "news/newsrc.h"
#include "news/newstexts.h"
#include "news/newsthread.h"
#include "news/nntpcxn.h"
#include "viewers/viewer.h"

namespace {

void writeline(std::FILE* out, const String& line)
{
    std::fwrite(line.text(), 1, static_cast<std::size_t>(line.length()), out);
    std::fputc('\n', out);
}

// The bytes of an article file from offset on, copied in blocks: an
// article cut short by Cancel is shown at once, however long it had grown.
void copybody(const String& article, long offset, std::FILE* out)
{
    std::FILE* in = std::fopen(article.text(), "rb");
    if (!in)
        return;
    if (std::fseek(in, offset, SEEK_SET) == 0) {
        char block[65536];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0 && std::fwrite(block, 1, got, out) == got) {
        }
    }
    std::fclose(in);
}

// The value of a header line from pos, leading blanks dropped.
std::string_view trimmedvalue(const String& line, long pos)
{
    std::string_view value = std::string_view(line).substr(static_cast<std::size_t>(pos));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return value;
}

// The name is emptied too, so a second call finds nothing to remove.
void removefile(String& name)
{
    if (name.empty())
        return;
    ::unlink(name.text());
    name = String();
}

}

NewsNote::NewsNote(NewsThread* thread, const String& groupname, std::int32_t number, const String& subject,
                   NNTPCxn* cxn)
    : LeafFile(thread, subject, String(), false), m_cxn(holdnewscxn(cxn)), m_articlenumber(number),
      m_subject(subject), m_groupname(groupname)
{
    setnumber(number);
}

NewsNote::~NewsNote()
{
    releasenewscxn(m_cxn);
    removeinfo();
    m_mime.reset();
    removefile(m_rawfile);
}

NewsThread* NewsNote::thread() const
{
    return dynamic_cast<NewsThread*>(parent());
}

void NewsNote::removeinfo()
{
    removefile(m_infofile);
}

// entryfor adds the group when the newsrc lacks it, and marks the newsrc as changed so that the
// next save writes it.
void NewsNote::markread()
{
    newsrc().entryfor(m_groupname).read.insert(m_articlenumber);
}

void NewsNote::release()
{
    String file = filename();
    removefile(file);
    setfilename(file);
    m_mime.reset();
    removefile(m_rawfile);
    removeinfo();
    LeafFile::release();
}

Node* NewsNote::current(const Command& cmd)
{
    // Only an article whose text arrived counts as read: fetch marks a new one.
    if (!filename().empty())
        markread();
    return LeafFile::current(cmd);
}

bool NewsNote::fetch(bool)
{
    if (!filename().empty())
        return true;
    showstatus("Retrieving article...");
    if (!m_cxn || !m_cxn->selectgroup(m_groupname)) {
        reporterror("Could not change groups");
        return false;
    }
    String file = tempname();
    std::FILE* out = file.empty() ? nullptr : std::fopen(file.text(), "wb");
    m_rawfile = out ? tempname() : String();
    std::FILE* raw = m_rawfile.empty() ? nullptr : std::fopen(m_rawfile.text(), "wb");
    if (!raw) {
        if (out)
            std::fclose(out);
        if (!file.empty())
            ::unlink(file.text());
        removefile(m_rawfile);
        reporterror("Could not save local copy of file");
        return false;
    }
    // The name is the document's from here on, so it goes with the document.
    setfilename(file);
    if (!m_cxn->article(m_articlenumber)) {
        // A server that says the article is gone (expired, cancelled) will
        // never send it: it counts as read so the thread no longer stops
        // at it. Any other failure leaves it unread.
        int code = m_cxn->replycode();
        if (code == 423 || code == 430)
            markread();
        std::fclose(out);
        std::fclose(raw);
        release();
        reporterror("Could not retrieve article");
        return false;
    }
    String title = "Note " + std::to_string(m_articlenumber) + " in newsgroup " + m_groupname;
    NewsThread* t = thread();
    long more = t ? t->unread() : 0;
    if (more > 0)
        title += " (" + std::to_string(more) + " more unread)";
    writeline(out, title);
    // The article is kept as it came; what is shown is read from it. The
    // lines the header shows keep their order; the subject and author are
    // the last such lines, in the body too, as a follow-up quotes them.
    std::vector<String> shown;
    bool body = false;
    long bodyat = -1;
    String line;
    while (m_cxn->replyline(line)) {
        if (std::ferror(raw)) {
            m_cxn->abandon();
            break;
        }
        if (!body && line.empty()) {
            body = true;
            bodyat = std::ftell(raw);
        }
        writeline(raw, line);
        if (!body && (line.startswith("Subject:") || line.startswith("From:")))
            shown.push_back(line);
        if (line.startswith("Subject:"))
            m_subject = decodedheader(line.sub(9 > line.length() ? line.length() : 9).view());
        else if (line.startswith("From:"))
            m_from = decodedheader(line.sub(6 > line.length() ? line.length() : 6).view());
        else if (line.startswith("Message-ID:"))
            m_messageid = line.sub(12 > line.length() ? line.length() : 12);
        else if (line.startswith("References:"))
            m_references = line.sub(12 > line.length() ? line.length() : 12);
    }
    std::fclose(raw);
    for (const String& field : shown) {
        long colon = field.find(':');
        writeline(out, String(field.sub(0, colon + 1)) + " " + decodedheader(trimmedvalue(field, colon + 1)));
    }
    // An article cut short is shown as far as it came, as it came: there
    // is no whole message to read into parts.
    if (cancel::pressed() || m_cxn->abandoned()) {
        if (bodyat >= 0)
            copybody(m_rawfile, bodyat, out);
        removefile(m_rawfile);
    } else {
        writeline(out, String());
        m_mime = MimeMessage::read(m_rawfile, 0, -1);
        bool cut = false;
        if (m_mime)
            writeshown(out, *m_mime, cut);
    }
    if (!errorpending())
        showstatus("");
    std::fclose(out);
    // An article counts as read when its text arrived whole, or as far as
    // the user let it come before Cancel; one the connection lost (which
    // leaves it abandoned) is shown as far as it came but stays unread.
    if (!m_cxn->abandoned() || cancel::pressed())
        markread();
    return true;
}

Node* NewsNote::save(const Command& cmd)
{
    if (!fetch(false)) {
        reportnow("Could not fetch file.");
        return this;
    }
    if (!m_mime)
        return LeafFile::save(cmd);
    savemessagepart(*m_mime, cmd);
    return this;
}

Node* NewsNote::info(const Command&)
{
    if (m_infofile.empty()) {
        showstatus("Retrieving information about article...");
        m_infofile = tempname();
        std::FILE* out = m_infofile.empty() ? nullptr : std::fopen(m_infofile.text(), "wb");
        if (!out) {
            removeinfo();
            reporterror("Could not save local copy of file");
            return this;
        }
        std::fputs(usenetparagraph, out);
        std::fputs("\n\n", out);
        if (!m_cxn || !m_cxn->selectgroup(m_groupname) || !m_cxn->head(m_articlenumber)) {
            std::fclose(out);
            removeinfo();
            reporterror("Could not retrieve header");
            return this;
        }
        writeline(out, "Information on article " + std::to_string(m_articlenumber) + " in newsgroup " + m_groupname);
        String line;
        while (m_cxn->replyline(line)) {
            if (std::ferror(out)) {
                m_cxn->abandon();
                break;
            }
            writeline(out, line);
        }
        String connection = newsconnectionline();
        if (!connection.empty()) {
            writeline(out, String());
            writeline(out, connection);
        }
        if (!errorpending())
            showstatus("");
        std::fclose(out);
    }
    Node* target = currentobject() ? currentobject() : this;
    return target->adopt(
        std::make_unique<LeafFile>(target, "Info on article " + std::to_string(m_articlenumber), m_infofile, false));
}

Node* NewsNote::junk(const Command&)
{
    markread();
    return this;
}

// The note stays while the viewer's show succeeds; after that, or without a viewer, the same
// command moves on to the next article.
Node* NewsNote::choose(const Command&)
{
    if (viewer() && viewer()->show())
        return this;
    return next(nocommand());
}

Node* NewsNote::linedown()
{
    return viewer() ? LeafFile::linedown() : next(nocommand());
}

Node* NewsNote::select()
{
    return next(nocommand());
}

Node* NewsNote::download(const Command&)
{
    return this;
}

Node* NewsNote::next(const Command& cmd)
{
    release();
    NewsThread* t = thread();
    // The thread may replace this article: nothing of it is touched afterwards.
    return t ? t->next(cmd) : up(nocommand());
}

Node* NewsNote::previous(const Command& cmd)
{
    release();
    NewsThread* t = thread();
    return t ? t->previous(cmd) : up(nocommand());
}

Node* NewsNote::shorthelp(const Command&)
{
    String text = String(documenthelptext) + "\n" + newsnotehelphead + helpcommands(*this, newsnotecommands) + "\n";
    return adopt(std::make_unique<LeafRAM>(this, "Short Help on UseNet Articles", text));
}

Node* NewsNote::write(const Command& cmd)
{
    NewsThread* t = thread();
    return t ? t->write(cmd) : Node::write(cmd);
}

Node* NewsNote::followup(const Command& cmd)
{
    return postfollowup(this, cmd);
}

String NewsNote::protection() const
{
    return newsprotection();
}
