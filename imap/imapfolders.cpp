#include "imap/imapfolders.h"

#include <string>
#include <vector>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "imap/imapcxn.h"
#include "imap/imapfolder.h"
#include "menus/fetchsteps.h"

namespace {

// Asking each folder's counts costs a round trip a folder: a level with more
// folders than this lists their names only.
constexpr std::size_t countedfolders = 100;

struct Listed {
    String name;
    String delimiter;
    bool selectable = true;
    bool children = false;
};

bool hascontrol(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return true;
    return false;
}

}

ImapFolders::ImapFolders(Node* parent, const String& descriptor, const ImapPlace& place,
                         const String& parentfolder)
    : Menu(parent, descriptor, true), m_place(place), m_parentfolder(parentfolder)
{
}

ImapFolders::~ImapFolders()
{
    Menu::release();
    releaseimapcxn(m_cxn);
}

void ImapFolders::release()
{
    Menu::release();
    releaseimapcxn(m_cxn);
    m_cxn = nullptr;
}

bool ImapFolders::fetch()
{
    if (count() > 0)
        return true;
    if (!m_cxn && !(m_cxn = getimapcxn(m_place)))
        return false;
    showstatus("Listing mail folders...");
    std::vector<Listed> listed;
    bool skipped = false;
    ImapCommand cmd("LIST");
    cmd.string("").string(m_parentfolder.str() + "%");
    const std::string status = m_cxn->run(cmd, [&](const ImapResponse& r) {
        // "* LIST (attributes) delimiter name"
        if (r.name() != "LIST" || r.values.size() < 4 || !r.values[1].islist())
            return;
        Listed folder;
        folder.name = String(std::string(r.values[3].str()));
        folder.delimiter = String(std::string(r.values[2].str()));
        for (const auto& attribute : r.values[1].items) {
            if (attribute.isatom("\\Noselect") || attribute.isatom("\\NonExistent"))
                folder.selectable = false;
            if (attribute.isatom("\\HasChildren"))
                folder.children = true;
        }
        // The level itself, which some servers list with the pattern.
        if (folder.name.empty() || folder.name == m_parentfolder)
            return;
        if (hascontrol(folder.name.str())) {
            skipped = true;
            return;
        }
        if (listed.size() < static_cast<std::size_t>(maxitems))
            listed.push_back(std::move(folder));
    });
    if (status != "OK") {
        reporterror(cancel::pressed() ? String("Retrieval aborted by user.")
                             : "Cannot list the mail folders on " + m_place.host);
        return false;
    }
    for (const Listed& folder : listed) {
        const String shown = folder.name.str().substr(m_parentfolder.length());
        if (folder.selectable) {
            String title = shown;
            if (listed.size() <= countedfolders) {
                long long messages = -1, unseen = -1;
                ImapCommand ask("STATUS");
                ask.string(folder.name.str()).word("(MESSAGES UNSEEN)");
                m_cxn->run(ask, [&](const ImapResponse& r) {
                    if (r.name() == "STATUS" && r.values.size() >= 3 && r.values[2].islist()) {
                        if (const auto* v = r.values[2].find("MESSAGES"))
                            messages = v->number();
                        if (const auto* v = r.values[2].find("UNSEEN"))
                            unseen = v->number();
                    }
                });
                if (messages >= 0)
                    title += "  (" + std::to_string(messages) + (messages == 1 ? " message" : " messages") +
                             (unseen > 0 ? ", " + std::to_string(unseen) + " unread)" : std::string(")"));
            }
            if (!addrow(std::make_unique<ImapFolder>(this, title, m_place.at(folder.name))))
                break;
        }
        if (folder.children &&
            !addrow(std::make_unique<ImapFolders>(this, shown + folder.delimiter, m_place, folder.name + folder.delimiter)))
            break;
    }
    if (skipped)
        reportnow("Folders whose names hold control characters are not shown");
    else if (!errorpending())
        showstatus("");
    return true;
}

bool ImapFolders::addrow(std::unique_ptr<Node> row)
{
    row->setnumber(count() + 1);
    row->setwindow(window());
    return additem(std::move(row));
}

String ImapFolders::protection() const
{
    return m_place.protection();
}

Node* ImapFolders::info(const Command& cmd)
{
    if (currentobject() == this)
        return Menu::info(cmd);
    return showlocation(this, "Information on IMAP Folders",
                        m_place.at(m_parentfolder).location("This item is a list of mail folders"));
}
