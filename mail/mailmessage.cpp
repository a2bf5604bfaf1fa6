#include "mail/mailmessage.h"

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localcopy.h"
#include "engine/messages.h"
#include "mail/composemail.h"
#include "mail/mailfile.h"
#include "mime/columns.h"
#include "mime/mimemessage.h"
#include "mime/partsave.h"

namespace {

constexpr long fromwidth = 20;

bool startsmessage(const String& line)
{
    return line.startswith("From ");
}

}

MailMessage::MailMessage(Node* folder, String& line, MailFile& file)
    : LeafFile(folder, line, String(), false), m_file(file), m_header(file.linestart()),
      m_body(file.tell())
{
    MailHeader head;
    head.envelope(line);
    bool inheader = true;
    while (file.readline(line)) {
        if (startsmessage(line)) {
            if (inheader)
                debug("WARNING: No body found for a message!");
            ++m_lines;
            m_end = file.linestart();
            break;
        }
        if (line.empty()) {
            m_body = file.tell();
            inheader = false;
            // The body is only counted here; the text is read when shown.
            m_lines += static_cast<std::int32_t>(file.skiptofrom());
            continue;
        }
        head.field(line);
    }
    if (file.failed()) {
        line = String();
        m_end = file.tell();
    }
    head.decode();

    // Built at its exact size: a folder may hold a hundred thousand of these rows.
    std::string shown;
    shown.reserve(columnsbytes(head.from.str(), fromwidth) + 1 + head.subject.str().size());
    appendcolumns(shown, head.from.str(), fromwidth);
    shown += ' ';
    shown += head.subject.str();
    setname(String(std::move(shown)));
    m_from = std::move(head.from);
}

std::vector<String> MailMessage::fields() const
{
    // The row holds the subject whole after the sender's column, whose
    // bytes are more than its characters when the name is not ASCII.
    const long at = static_cast<long>(columnsbytes(m_from.str(), fromwidth)) + 1;
    return {m_from, String(name().sub(at)), String(std::to_string(m_lines))};
}

MailMessage::~MailMessage() = default;

MailHeader MailMessage::header() const
{
    MailHeader head;
    m_file.seek(m_header);
    String line;
    if (!m_file.readline(line))
        return head;
    head.envelope(line);
    while (m_file.readline(line) && !line.empty() && !startsmessage(line))
        head.field(line);
    head.decode();
    return head;
}

bool MailMessage::fetch(bool)
{
    if (!filename().empty())
        return true;
    showstatus("Retrieving mail message...");
    MailHeader head = header();
    // The message lies from the line after its "From " line to the next
    // message's "From " line, or the end of the file.
    m_file.seek(m_header);
    String line;
    m_file.readline(line);
    std::int64_t start = m_file.tell();
    if (!cancel::pressed() && !m_mime)
        m_mime = MimeMessage::read(m_file.path(), start, m_end);
    if (cancel::pressed()) {
        reporterror("Retrieval aborted by user.");
        return false;
    }
    if (!m_mime) {
        reporterror("Could not read the mail file");
        return false;
    }
    LocalCopy copy;
    if (!copy.out())
        return false;
    std::FILE* out = copy.out();
    String top = "From: " + head.from + " on " + head.date + "\nSubject: " + head.subject + "\n\n";
    bool cut = false;
    bool written = std::fputs(top.text(), out) >= 0 && writeshown(out, *m_mime, cut);
    String kept = copy.keep(written);
    if (kept.empty())
        return false;
    setfilename(kept);
    // Only a message whose text was copied counts as read.
    settype('+');
    m_read = 2;
    if (cut)
        reportnow(MailFile::cutmessage());
    if (!errorpending())
        showstatus("");
    return true;
}

Node* MailMessage::save(const Command& cmd)
{
    if (!fetch(false)) {
        reportnow("Could not fetch file.");
        return this;
    }
    savemessagepart(*m_mime, cmd);
    return this;
}

Node* MailMessage::reply(const Command&)
{
    // The text must be local first, as the mail form may quote it from filename().
    if (!fetch(true))
        return this;
    MailHeader head = header();
    String subject = head.subject.startswith("Re:") ? head.subject : "Re: " + head.subject;
    Command to(op::none, head.replyaddress);
    if (frontend().confirm("Include text of note?"))
        composemail(to, String(), subject, head.from + " writes:", filename(), true);
    else
        composemail(to, String(), subject, String(), String(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : this;
}
