#include "gopher/telnetitem.h"

TelnetItem::TelnetItem(Node* parent, const String& descriptor)
    : Node(parent, descriptor, "  <Telnet>", ' '), m_address(ItemAddress::read(descriptor))
{
}

Node* TelnetItem::current(const Command&)
{
    // Without a menu to go back to, going up would come straight back here.
    if (!hasparent())
        return nullptr;
    return up(nocommand());
}
