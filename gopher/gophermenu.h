#pragma once

#include "engine/descriptor.h"
#include "menus/menu.h"

class DotReader;

// A Gopher menu: its items are the objects the server's reply lines describe,
// in reply order, selectable ones numbered 1, 2, 3 ...
class GopherMenu : public Menu {
public:
    bool takes(std::int16_t code) const override { return among(code, {op::info}) || Menu::takes(code); }

    GopherMenu(Node* parent, const String& descriptor, bool keepsingle);

    Node* info(const Command& cmd) override;
    String protection() const override;
    bool fetch() override;
    String descriptor() const override;

    const ItemAddress& address() const { return m_address; }

protected:
    enum class Fetched { failed, empty, items };
    // The fetch without its verdict on an empty reply, which searches word
    // differently; servererror receives what a server said in an error line
    // ('3') of a reply without numbered items. Not a member: a menu of many
    // thousand sub-menus would carry one for each.
    Fetched fetchitems(String& servererror);
    ItemAddress& address() { return m_address; }

private:
    // Turns the lines of the reply, the first one given, into items until
    // it ends; answers how many were numbered.
    int readitems(DotReader& body, String line, bool have, String& servererror);

    ItemAddress m_address;
};
