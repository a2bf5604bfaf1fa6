#include "gopher/telnetitem.h"

#include "engine/frontend.h"
#include "engine/handoff.h"
#include "engine/messages.h"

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
    Handoff session = handoff::session(m_itemtype, m_address.host, m_address.port);
    if (session.command.empty())
        reportnow("This session names no host that can be handed on: \"" + m_address.host + "\"");
    else
        frontend().handoff(session);
    // Without a menu to go back to, going up would come straight back here.
    if (!hasparent())
        return nullptr;
    return up(nocommand());
}
