#include "bellvar/bellpermission.h"

#include <memory>

#include "bellvar/bellcxn.h"
#include "bellvar/belltopic.h"
#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"
#include "net/lineproto.h"

namespace {

// A name is both matched against the listing and sent back by seta, so its spelling counts in both
// directions. Each entry has a single bit of its own, which lets a 16-bit mask hold any
// combination.
constexpr Permission table[] = {
    {"CHANGE_TOPIC", 0x0001, "change topic parameters"},
    {"READ", 0x0002, "read notes"},
    {"POST", 0x0004, "post notes"},
    {"BRANCH", 0x0008, "branch topics off this one"},
    {"DELETE_OWN", 0x0010, "delete own notes"},
    {"DELETE_ALL", 0x0020, "delete any notes"},
    {"MODERATOR", 0x0040, "approve notes when moderated"},
    {"ADMIN", 0x0080, "administrate this topic"},
    {"VIEW_ACCESS", 0x0100, "view user permissions"},
    {"POST_ANON", 0x0200, "post anonymously"},
    {"DELETE_TOPIC", 0x0400, "delete this topic"},
    {"JOIN", 0x0800, "join this topic"},
};

}

std::span<const Permission> permissions()
{
    return table;
}

std::uint16_t permissionbit(const String& name)
{
    for (const Permission& p : table)
        if (name == p.name)
            return p.bit;
    return 0;
}

const Permission* permissionof(std::uint16_t bit)
{
    for (const Permission& p : table)
        if (p.bit == bit)
            return &p;
    return nullptr;
}

// Upper case here matches take, which raises each line before comparing. The user name "default"
// selects the DEFAULT: group itself.
AclReader::AclReader(const String& username)
    : m_wanted(username.upper() == "DEFAULT" ? String("DEFAULT:") : "USER: " + username.upper())
{
}

// For user bob, the lines DEFAULT:, READ ON, POST ON, ".", USER: BOB, POST OFF, "." give 0x0002,
// then 0x0006, then 0x0002 again. One more "." arrives outside a group and returns false.
bool AclReader::take(String line)
{
    line = line.upper();
    if (line == ".") {
        if (!m_ingroup)
            return false;
        m_ingroup = false;
        return true;
    }
    if (!m_ingroup) {
        m_header = line;
        m_ingroup = true;
        return true;
    }
    // Lines of other users' groups are still consumed, up to their ".", without touching the bits.
    if (m_header != "DEFAULT:" && m_header != m_wanted) {
        debug("Group " + m_header.str() + " did not match " + m_wanted.str());
        return true;
    }
    debug("Logging " + line.str());
    // cuthead leaves the ON or OFF part in line. An unknown name has bit 0 and changes nothing;
    // whatever does not begin with ON clears the bit.
    std::uint16_t bit = permissionbit(line.cuthead(' '));
    if (line.startswith("ON"))
        m_bits |= bit;
    else
        m_bits &= static_cast<std::uint16_t>(~bit);
    return true;
}

std::uint16_t readuserbits(BellCxn& cxn, const String& username)
{
    AclReader reader(username);
    String line;
    // Each group of permissions is a text of its own, ended by "."; an
    // empty one ends the listing.
    for (bool more = true; more;) {
        DotReader group(cxn.stream());
        while (more && group.next(line)) {
            frontend().busy();
            more = reader.take(line);
        }
        if (!group.ended()) {
            if (more)
                cxn.abandon();
            break;
        }
        more = reader.take(".");
    }
    return reader.bits();
}

BellPermission::BellPermission(Node* parent, BellTopic* topic, const String& username, std::uint16_t bit,
                               std::uint16_t userbits)
    : Menu(parent, "Administration", true), m_topic(topic), m_bit(bit), m_userbits(userbits), m_username(username)
{
}

void BellPermission::release()
{
    // An empty name makes the next fetch ask for a user again.
    m_username = String();
}

Node* BellPermission::back()
{
    return hasparent() ? parent()->current(nocommand()) : nullptr;
}

bool BellPermission::fetch()
{
    if (count() > 0)
        return true;
    if (m_username.empty()) {
        if (!frontend().askline("User name: ", m_username)) {
            reporterror("User aborted modify");
            return false;
        }
        setname("Modify Permissions for \"" + m_username + "\"");
        if (m_username.empty()) {
            reporterror("You must specify a user");
            return false;
        }
    }
    if (m_bit != 0)
        return false;
    showstatus("Retrieving current privileges...");
    BellCxn& cxn = *m_topic->cxn();
    if (!cxn.listacls()) {
        reporterror("Could not list privileges");
        return false;
    }
    m_userbits = readuserbits(cxn, m_username);
    // Rows built from part of the listing would offer the wrong grants.
    if (cancel::pressed())
        return cutshort(0);
    for (const Permission& p : table) {
        auto row = std::make_unique<BellPermission>(this, m_topic, m_username, p.bit, m_userbits);
        row->setname(String((m_userbits & p.bit) ? "Revoke permission to " : "Grant  permission to ") +
                     p.description);
        row->setnumber(count() + 1);
        additem(std::move(row));
    }
    showstatus("");
    return true;
}

// The way back ends in the parent's current, which may delete this row, so
// nothing of it is touched afterwards.
Node* BellPermission::current(const Command& cmd)
{
    BellCxn* cxn = m_topic->cxn();
    if (!cxn || !cxn->selectifneeded(m_topic->topicnumber())) {
        reporterror("Could not change topics!");
        return back();
    }
    // The qualified Menu::release bypasses this class's override, which would clear the user name
    // and bring the question back on each showing.
    if (m_bit == 0) {
        // A fresh listing every time the menu is shown.
        Menu::release();
        return Menu::current(cmd);
    }
    const Permission* p = permissionof(m_bit);
    if (!p) {
        reporterror("Unknown permission type");
        return back();
    }
    bool holds = (m_userbits & m_bit) != 0;
    if (!frontend().confirm(String(holds ? "Revoke from " : "Grant to ") + m_username + " permission to " +
                            p->description + "?")) {
        reporterror("Permission cancelled");
        return back();
    }
    if (!cxn->seta(m_username, !holds, p->name)) {
        reporterror("Could not change topic permissions");
        return back();
    }
    showstatus("Permission changed");
    // Done only once the server has accepted. The XOR flips just this bit: revoking POST turns
    // 0x0006 into 0x0002.
    m_userbits ^= m_bit;
    if (auto* menu = dynamic_cast<BellPermission*>(parent()))
        menu->m_userbits = m_userbits;
    return back();
}
