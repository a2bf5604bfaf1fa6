#include "gopher/weblink.h"

#include "engine/frontend.h"
#include "engine/handoff.h"
#include "engine/messages.h"

WebLink::WebLink(Node* parent, const String& descriptor)
    : Node(parent, descriptor, "  <Web>", ' '), m_address(ItemAddress::read(descriptor))
{
}

String WebLink::descriptor() const
{
    return writedescriptor('h', name(), m_address);
}

Node* WebLink::current(const Command&)
{
    String url = handoff::weburl(m_address.selector);
    if (url.empty())
        reportnow("This link is no web address that can be opened: " + String(m_address.selector.sub(4)));
    else
        frontend().handoff(handoff::web(url));
    if (!hasparent())
        return nullptr;
    return up(nocommand());
}
