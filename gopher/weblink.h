#pragma once

#include "engine/descriptor.h"
#include "engine/node.h"

// An "h" menu line whose selector is "URL:" and a web address: the program
// shows no web page itself, so choosing it hands the address to the desktop
// (or shows it) and leads back to the menu it came from.
class WebLink final : public Node {
public:
    WebLink(Node* parent, const String& descriptor);

    Node* current(const Command& cmd) override;
    String descriptor() const override;

private:
    ItemAddress m_address;
};
