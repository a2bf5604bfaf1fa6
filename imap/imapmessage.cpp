#include "imap/imapmessage.h"

#include <cstdio>
#include <string>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "engine/frontend.h"
#include "engine/localcopy.h"
#include "engine/messages.h"
#include "imap/imapcxn.h"
#include "imap/imapfolder.h"

namespace {

constexpr std::size_t fromwidth = 20;

// Tabs and control bytes would break a row (and a descriptor) apart.
std::string rowtext(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return out;
}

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

ImapMessage::ImapMessage(ImapFolder* folder, const String& row, std::uint32_t uid, std::int64_t size, bool seen)
    : LeafFile(folder, row, String(), false), m_folder(folder), m_uid(uid), m_size(size), m_seen(seen)
{
    if (seen)
        settype('+');
}

ImapMessage::~ImapMessage() = default;

String ImapMessage::row(const ImapValue& envelope)
{
    if (!envelope.islist() || envelope.items.size() < 10)
        return String("(no envelope)");
    std::string from = rowtext(sender(envelope.items[2]));
    if (from.size() > fromwidth)
        from.resize(fromwidth);
    from.append(fromwidth + 1 - from.size(), ' ');
    return String(from + rowtext(envelope.items[1].str()));
}

Node* ImapMessage::current(const Command& cmd)
{
    return LeafFile::current(cmd);
}

bool ImapMessage::fetch(bool)
{
    if (!filename().empty())
        return true;
    if (!m_folder->ready())
        return false;
    showstatus("Retrieving mail message...");
    LocalCopy copy;
    if (!copy.out())
        return false;
    bool arrived = false;
    bool written = true;
    ImapCommand cmd("UID FETCH");
    cmd.word(std::to_string(m_uid)).word("(BODY.PEEK[])");
    ImapCxn* cxn = m_folder->cxn();
    const std::string status = cxn->run(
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
    const String kept = copy.keep(written);
    if (kept.empty())
        return false;
    setfilename(kept);
    // Read on the server only now that the text is here.
    if (!m_seen) {
        ImapCommand mark("UID STORE");
        mark.word(std::to_string(m_uid)).word("+FLAGS.SILENT (\\Seen)");
        if (cxn->run(mark) == "OK")
            m_seen = true;
    }
    settype('+');
    if (!errorpending())
        showstatus("");
    return true;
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
    m_folder->cxn()->run(cmd, [&](const ImapResponse& r) {
        const ImapValue* uid = r.values.size() >= 3 ? r.values[2].find("UID") : nullptr;
        const ImapValue* envelope = uid && uid->number() == m_uid ? r.values[2].find("ENVELOPE") : nullptr;
        if (!envelope || envelope->items.size() < 10)
            return;
        subject = rowtext(envelope->items[1].str());
        from = rowtext(sender(envelope->items[2]));
        replyto = rowtext(mailbox(envelope->items[4]));
        if (replyto.empty())
            replyto = rowtext(mailbox(envelope->items[2]));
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
