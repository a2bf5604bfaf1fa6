#include "bellvar/bellpermission.h"

#include <memory>

#include "bellvar/bellcxn.h"
#include "bellvar/belltopic.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"

namespace {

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

std::uint16_t readuserbits(BellCxn& cxn, const String& username)
{
    String wanted = username.upper() == "DEFAULT" ? String("DEFAULT:") : "USER: " + username.upper();
    std::uint16_t bits = 0;
    bool ingroup = false;
    String header;
    String line;
    sockstream& in = cxn.stream();
    while (!int_flag && !in.failed() && in.readline(line)) {
        line = line.upper();
        if (line == ".") {
            if (!ingroup)
                break;
            ingroup = false;
            continue;
        }
        if (!ingroup) {
            header = line;
            ingroup = true;
            continue;
        }
        if (header != "DEFAULT:" && header != wanted) {
            debug("Group " + header.str() + " did not match " + wanted.str());
            continue;
        }
        debug("Logging " + line.str());
        String state = line;
        std::uint16_t bit = permissionbit(state.cuthead(' '));
        if (state.startswith("ON"))
            bits |= bit;
        else
            bits &= static_cast<std::uint16_t>(~bit);
    }
    return bits;
}

BellPermission::BellPermission(Node* parent, BellTopic* topic, const String& username, std::uint16_t bit,
                               std::uint16_t userbits)
    : Menu(parent, "Administration", true), m_topic(topic), m_bit(bit), m_userbits(userbits), m_username(username)
{
}

void BellPermission::release()
{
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
    m_userbits ^= m_bit;
    if (auto* menu = dynamic_cast<BellPermission*>(parent()))
        menu->m_userbits = m_userbits;
    return back();
}
