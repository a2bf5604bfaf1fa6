#pragma once

#include <cstdint>
#include <span>

#include "engine/string.h"
#include "menus/menu.h"

class BellTopic;
class BellCxn;

struct Permission {
    const char* name;
    std::uint16_t bit;
    const char* description;
};

// The permissions a topic grants, in the order the permission menu lists them.
std::span<const Permission> permissions();
// The bit of a permission name (exact match), 0 for a name not in the table.
std::uint16_t permissionbit(const String& name);
const Permission* permissionof(std::uint16_t bit);

// The bits a permission listing grants user: the DEFAULT: group, then the
// user's own USER: group, each line overriding what came before. Reads the
// listing that follows an accepted "LIST ACLS" from cxn.
std::uint16_t readuserbits(BellCxn& cxn, const String& username);

// With bit 0 the menu of one user's permissions, asking for the user first;
// otherwise one row of it, which grants or revokes its bit when chosen.
class BellPermission final : public Menu {
public:
    BellPermission(Node* parent, BellTopic* topic, const String& username, std::uint16_t bit, std::uint16_t userbits);

    void release() override;
    Node* current(const Command& cmd) override;
    bool fetch() override;

    std::uint16_t userbits() const { return m_userbits; }
    const String& username() const { return m_username; }

private:
    Node* back();

    BellTopic* m_topic;
    std::uint16_t m_bit;
    std::uint16_t m_userbits;
    String m_username;
};
