#pragma once

#include "engine/descriptor.h"
#include "engine/node.h"

// A menu line that points at a terminal session (type 8 telnet, T tn3270).
// The program opens no terminal connection itself: choosing it hands the
// session to the front end (a desktop's terminal emulator, or the command
// shown) and leads straight back to the menu it came from.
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
