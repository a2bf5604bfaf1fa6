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

// Works out, line by line, the bits a permission listing grants one user:
// the DEFAULT: group, then the user's own USER: group, each line overriding
// what came before. A group is a header line, its "NAME ON|OFF" lines and
// "."; a "." outside a group ends the listing.
class AclReader {
public:
    explicit AclReader(const String& username);
    // Takes the next line in; false once it ended the listing.
    bool take(String line);
    // Only bits of the permission table are ever set.
    std::uint16_t bits() const { return m_bits; }

private:
    String m_wanted;
    String m_header;
    bool m_ingroup = false;
    std::uint16_t m_bits = 0;
};

// The bits of username, from the listing that follows an accepted
// "LIST ACLS" on cxn; a listing cut short abandons the connection.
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
