#pragma once

#include "engine/descriptor.h"
#include "engine/node.h"

// A menu line that points at a terminal session (type 8 telnet, T tn3270).
// The engine opens no terminal connection: choosing it leads straight back to
// the menu it came from, and a front end may hand the session to the desktop.
class TelnetItem final : public Node {
public:
    TelnetItem(Node* parent, const String& descriptor, char type);

    Node* current(const Command& cmd) override;
    String descriptor() const override;

    const ItemAddress& address() const { return m_address; }
    char itemtype() const { return m_itemtype; }

private:
    ItemAddress m_address;
    char m_itemtype;
};
