#include "gopher/telnetitem.h"

TelnetItem::TelnetItem(Node* parent, const String& descriptor, char type)
    : Node(parent, descriptor, "  <Telnet>", ' '), m_address(ItemAddress::read(descriptor)), m_itemtype(type)
{
}

String TelnetItem::descriptor() const
{
    return writedescriptor(m_itemtype, name(), m_address);
}

Node* TelnetItem::current(const Command&)
{
    // Without a menu to go back to, going up would come straight back here.
    if (!hasparent())
        return nullptr;
    return up(nocommand());
}
