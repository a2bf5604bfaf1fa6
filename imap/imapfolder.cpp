#include "imap/imapfolder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "imap/imapcxn.h"
#include "imap/imapmessage.h"
#include "menus/fetchsteps.h"

namespace {

// Messages asked for in one FETCH: a folder of many thousands lists in a few
// round trips, with a busy tick and a status between them.
constexpr long long batch = 5000;

}

ImapFolder::ImapFolder(Node* parent, const String& descriptor, const ImapPlace& place)
    : Menu(parent, descriptor, true), m_place(place)
{
}

ImapFolder::~ImapFolder()
{
    Menu::release();
    releaseimapcxn(m_cxn);
}

void ImapFolder::release()
{
    Menu::release();
    releaseimapcxn(m_cxn);
    m_cxn = nullptr;
}

bool ImapFolder::ready()
{
    if (!m_cxn && !(m_cxn = getimapcxn(m_place)))
        return false;
    if (m_cxn->select(m_place.folder))
        return true;
    reporterror("Cannot open the mail folder \"" + m_place.folder + "\": " + String(m_cxn->lasttext()));
    return false;
}

bool ImapFolder::fetch()
{
    if (count() > 0)
        return true;
    if (!ready())
        return false;
    return list();
}

bool ImapFolder::list()
{
    m_uidvalidity = m_cxn->uidvalidity();
    const long long total = m_cxn->exists();
    showstatus("Reading mail folder...");
    for (long long first = 1; first <= total; first += batch) {
        const long long last = std::min(total, first + batch - 1);
        // Made as their replies come, in whatever order the server sends them.
        std::vector<std::unique_ptr<ImapMessage>> rows(static_cast<std::size_t>(last - first + 1));
        ImapCommand cmd("FETCH");
        cmd.word(std::to_string(first) + ":" + std::to_string(last)).word("(UID FLAGS ENVELOPE)");
        const std::string status = m_cxn->run(cmd, [&](const ImapResponse& r) {
            if (r.name() != "FETCH" || r.values.size() < 3 || !r.values[2].islist())
                return;
            const long long n = r.values[0].number();
            const ImapValue& attrs = r.values[2];
            const ImapValue* uid = attrs.find("UID");
            const ImapValue* envelope = attrs.find("ENVELOPE");
            // A message outside the batch, or one sent only for its flags, adds no row.
            if (n < first || n > last || !uid || uid->number() <= 0 || !envelope)
                return;
            bool seen = false;
            if (const ImapValue* flags = attrs.find("FLAGS"))
                seen = std::any_of(flags->items.begin(), flags->items.end(),
                                   [](const ImapValue& f) { return f.isatom("\\Seen"); });
            String from = ImapMessage::sender(*envelope);
            const String row = ImapMessage::row(from, *envelope);
            rows[static_cast<std::size_t>(n - first)] = std::make_unique<ImapMessage>(
                this, row, std::move(from), static_cast<std::uint32_t>(std::min<long long>(uid->number(), UINT32_MAX)),
                seen);
        });
        if (status != "OK") {
            // A list cut short would pass for the whole folder; the next visit reads it again.
            Menu::release();
            reporterror(cancel::pressed() ? String("Retrieval aborted by user.")
                                          : "Cannot list the mail folder \"" + m_place.folder + "\"");
            return false;
        }
        for (auto& message : rows) {
            if (!message)
                continue;
            message->setnumber(count() + 1);
            message->setwindow(window());
            if (!additem(std::move(message)))
                return true;
        }
        frontend().busy();
        showstatus("Reading mail folder... " + std::to_string(last) + " of " + std::to_string(total));
    }
    if (!errorpending())
        showstatus(total == 0 ? "No mail messages" : "");
    return true;
}

Columns ImapFolder::columns() const
{
    // Widths of their own: a server folder has no line counts to show.
    return {"imap", {"From", "Subject"}};
}

String ImapFolder::protection() const
{
    return m_place.protection();
}

Node* ImapFolder::info(const Command& cmd)
{
    if (currentobject() == this)
        return Menu::info(cmd);
    return showlocation(this, "Information on an IMAP Folder",
                        m_place.location("This item is a folder of mail messages"));
}
