#pragma once

#include "engine/descriptor.h"
#include "menus/menu.h"

class sockstream;

// A Gopher menu: its items are the objects the server's reply lines describe,
// in reply order, selectable ones numbered 1, 2, 3 ...
class GopherMenu : public Menu {
public:
    GopherMenu(Node* parent, const String& descriptor, bool keepsingle);

    Node* info(const Command& cmd) override;
    bool fetch() override;

    const ItemAddress& address() const { return m_address; }

protected:
    enum class Fetched { failed, empty, items };
    // The fetch without its verdict on an empty reply, which searches word differently.
    Fetched fetchitems();
    ItemAddress& address() { return m_address; }

private:
    // Turns reply lines, the first one given, into items until "." or the end;
    // answers how many were numbered.
    int readitems(sockstream& in, String line, bool have);

    ItemAddress m_address;
    // What a server said in an error line ('3') of a reply without numbered items.
    String m_servererror;
};
