#pragma once

#include "engine/descriptor.h"
#include "engine/node.h"

// A menu line that points at a terminal session. No terminal is opened:
// choosing it leads straight back to the menu it came from.
class TelnetItem final : public Node {
public:
    TelnetItem(Node* parent, const String& descriptor);

    Node* current(const Command& cmd) override;

    const ItemAddress& address() const { return m_address; }

private:
    ItemAddress m_address;
};
