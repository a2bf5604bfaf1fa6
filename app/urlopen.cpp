#include "app/urlopen.h"

#include "app/url.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/messages.h"

Node* openurl(const String& address)
{
    debug("Opening an address of " + std::to_string(address.length()) + " bytes");
    Url url = readurl(address);
    if (!url.ok()) {
        reportnow(url.error);
        return nullptr;
    }
    return url.open(url);
}

Node* openaddress(const Command& cmd)
{
    Node* opened = openurl(cmd.argument());
    return opened ? opened : currentobject();
}
