#include "engine/factory.h"

#include "engine/debuglog.h"
#include "engine/infoline.h"
#include "engine/node.h"

namespace {

// Every type character and selector prefix the program answers to, in one place.
std::unique_ptr<Node> make(char type, const String& descriptor, const String& selector, Node* parent)
{
    switch (type) {
    case '0': case '5': case '9': case 'I': case 'M': case 'g': case 'h': case 's':
        break;
    case '1':
        return makegophermenu(parent, descriptor, true);
    case 'i':
        return std::make_unique<InfoLine>(parent, descriptor);
    default:
        break;
    }
    (void)selector;
    return nullptr;
}

}

std::unique_ptr<Node> makeobject(const Command& cmd, Node* parent)
{
    const String& arg = cmd.argument();
    if (arg.empty())
        return nullptr;
    char type = arg[0];
    String descriptor(arg.sub(1));
    String selector = descriptor;
    selector.cuthead('\t');
    std::unique_ptr<Node> made = make(type, descriptor, selector, parent);
    if (!made)
        debug(std::string("Cannot create object of type ") + type);
    return made;
}

std::unique_ptr<Node> makegophermenu(Node*, const String&, bool)
{
    return nullptr;
}

std::unique_ptr<Node> makenewsgroupmenu(Node*, const String&, bool)
{
    return nullptr;
}

std::unique_ptr<Node> makeftpmenu(Node*, const String&, bool)
{
    return nullptr;
}
