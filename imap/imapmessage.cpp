#include "imap/imapmessage.h"

#include <cstdio>
#include <string>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "engine/frontend.h"
#include "engine/localcopy.h"
#include "engine/messages.h"
#include "engine/localfiles.h"
#include "imap/imapcxn.h"
#include "imap/imapfolder.h"
#include "mime/columns.h"
#include "mime/headertext.h"
#include "mime/mimemessage.h"
#include "mime/partsave.h"
#include "menus/fetchsteps.h"

namespace {

constexpr std::size_t fromwidth = 20;

// "Name <mailbox@host>" of an ENVELOPE's first address, the name alone when it has one.
std::string sender(const ImapValue& addresses)
{
    if (!addresses.islist() || addresses.items.empty() || !addresses.items[0].islist() ||
        addresses.items[0].items.size() < 4)
        return {};
    const auto& a = addresses.items[0].items;
    if (!a[0].str().empty())
        return std::string(a[0].str());
    return std::string(a[2].str()) + (a[3].str().empty() ? "" : "@" + std::string(a[3].str()));
}

// "mailbox@host" of an ENVELOPE's first address.
std::string mailbox(const ImapValue& addresses)
{
    if (!addresses.islist() || addresses.items.empty() || !addresses.items[0].islist() ||
        addresses.items[0].items.size() < 4)
        return {};
    const auto& a = addresses.items[0].items;
    return std::string(a[2].str()) + (a[3].str().empty() ? "" : "@" + std::string(a[3].str()));
}

}

struct ImapMessage::Fetched {
    // The message as the server sent it, a temporary file.
    String raw;
    std::unique_ptr<MimeMessage> mime;

    ~Fetched()
    {
        if (!raw.empty())
            removetemporary(raw);
    }
};

ImapMessage::ImapMessage(ImapFolder* folder, const String& row, String from, std::uint32_t uid, bool seen)
    : LeafFile(folder, row, String(), false), m_from(std::move(from)), m_uid(uid), m_seen(seen)
{
    if (seen)
        settype('+');
}

ImapMessage::~ImapMessage() = default;

ImapFolder* ImapMessage::folder() const
{
    return static_cast<ImapFolder*>(parent());
}

String ImapMessage::sender(const ImapValue& envelope)
{
    if (!envelope.islist() || envelope.items.size() < 10)
        return String();
    // Servers send header values as they came: encoded words and all.
    return decodedheader(::sender(envelope.items[2]));
}

String ImapMessage::row(const String& from, const ImapValue& envelope)
{
    if (!envelope.islist() || envelope.items.size() < 10)
        return String("(no envelope)");
    const String subject = decodedheader(envelope.items[1].str());
    std::string shown;
    shown.reserve(columnsbytes(from.str(), fromwidth) + 1 + static_cast<std::size_t>(subject.length()));
    appendcolumns(shown, from.str(), fromwidth);
    shown += ' ';
    shown += subject.str();
    return String(std::move(shown));
}

std::vector<String> ImapMessage::fields() const
{
    // The subject follows the sender's column, whatever bytes its characters take.
    const long at = static_cast<long>(columnsbytes(m_from.str(), fromwidth)) + 1;
    if (at > name().length())
        return {m_from, name()};
    return {m_from, String(name().sub(at))};
}

Node* ImapMessage::current(const Command& cmd)
{
    return LeafFile::current(cmd);
}

bool ImapMessage::fetch(bool)
{
    if (!filename().empty())
        return true;
    if (!folder()->ready())
        return false;
    showstatus("Retrieving mail message...");
    if (!m_fetched && !fetchraw())
        return false;
    m_fetched->mime = MimeMessage::read(m_fetched->raw, 0, -1);
    const MimeMessage* mime = m_fetched->mime.get();
    if (!mime) {
        reporterror("Could not read the mail message");
        return false;
    }
    LocalCopy copy;
    if (!copy.out())
        return false;
    const String top = "From: " + mime->header("From") + " on " + mime->header("Date") +
                       "\nSubject: " + mime->header("Subject") + "\n\n";
    bool cut = false;
    const bool written = std::fputs(top.text(), copy.out()) >= 0 && writeshown(copy.out(), *mime, cut);
    const String kept = copy.keep(written);
    if (kept.empty())
        return false;
    setfilename(kept);
    // Read on the server only now that the text is here.
    if (!m_seen) {
        ImapCommand mark("UID STORE");
        mark.word(std::to_string(m_uid)).word("+FLAGS.SILENT (\\Seen)");
        if (folder()->cxn()->run(mark) == "OK")
            m_seen = true;
    }
    settype('+');
    if (cut)
        reportnow(cutlinemessage());
    else if (!errorpending())
        showstatus("");
    return true;
}

bool ImapMessage::fetchraw()
{
    LocalCopy copy;
    if (!copy.out())
        return false;
    bool arrived = false;
    bool written = true;
    ImapCommand cmd("UID FETCH");
    cmd.word(std::to_string(m_uid)).word("(BODY.PEEK[])");
    const std::string status = folder()->cxn()->run(
        cmd,
        [&](const ImapResponse& r) {
            if (r.name() != "FETCH" || r.values.size() < 3)
                return;
            const ImapValue* uid = r.values[2].find("UID");
            const ImapValue* body = r.values[2].find("BODY[]");
            // Another message's flags may come in between; only this one's text counts.
            if (!uid || uid->number() != m_uid || !body)
                return;
            arrived = true;
            if (!body->spooled)
                written = std::fwrite(body->text.data(), 1, body->text.size(), copy.out()) == body->text.size();
        },
        copy.out());
    if (status != "OK" || !arrived) {
        reporterror(cancel::pressed() ? String("Retrieval aborted by user.")
                                      : String("Could not retrieve mail message"));
        copy.keep(false);
        return false;
    }
    String raw = copy.keep(written);
    if (raw.empty())
        return false;
    m_fetched = std::make_unique<Fetched>();
    m_fetched->raw = std::move(raw);
    return true;
}

Node* ImapMessage::save(const Command& cmd)
{
    if (!fetch(false)) {
        reportnow("Could not fetch file.");
        return this;
    }
    savemessagepart(*m_fetched->mime, cmd);
    return this;
}

Node* ImapMessage::reply(const Command&)
{
    if (!fetch(true))
        return this;
    Composer compose = composer();
    if (!compose)
        return refuse("Mail cannot be sent from here");
    // The envelope names the addresses apart from their display names.
    std::string from, replyto, subject;
    ImapCommand cmd("UID FETCH");
    cmd.word(std::to_string(m_uid)).word("(ENVELOPE)");
    folder()->cxn()->run(cmd, [&](const ImapResponse& r) {
        const ImapValue* uid = r.values.size() >= 3 ? r.values[2].find("UID") : nullptr;
        const ImapValue* envelope = uid && uid->number() == m_uid ? r.values[2].find("ENVELOPE") : nullptr;
        if (!envelope || envelope->items.size() < 10)
            return;
        subject = decodedheader(envelope->items[1].str()).str();
        from = decodedheader(sender(envelope->items[2])).str();
        replyto = decodedheader(mailbox(envelope->items[4])).str();
        if (replyto.empty())
            replyto = decodedheader(mailbox(envelope->items[2])).str();
    });
    if (replyto.empty()) {
        reportnow("Could not read the sender of the message");
        return this;
    }
    String re = String(subject).startswith("Re:") ? String(subject) : "Re: " + String(subject);
    Command to(op::none, String(replyto));
    if (frontend().confirm("Include text of note?"))
        compose(to, String(), re, String(from) + " writes:", filename(), true);
    else
        compose(to, String(), re, String(), String(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : this;
}

String ImapMessage::protection() const
{
    return folder()->place().protection();
}

Node* ImapMessage::info(const Command&)
{
    return showlocation(this, "Information on an IMAP Message",
                        folder()->place().location("This item is a mail message"));
}
