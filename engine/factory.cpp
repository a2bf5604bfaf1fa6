#include "engine/factory.h"

#include "engine/debuglog.h"
#include "engine/infoline.h"
#include "engine/node.h"
#include "gopher/gopherleaf.h"
#include "gopher/gophermenu.h"
#include "gopher/gophersearch.h"
#include "gopher/phonebook.h"
#include "gopher/telnetitem.h"

namespace {

// Every type character and selector prefix the program answers to, in one place.
std::unique_ptr<Node> make(char type, const String& descriptor, const String& selector, Node* parent)
{
    switch (type) {
    case '0': case '5': case '9': case 'I': case 'M': case 'g': case 'h': case 's':
        if (selector.startswith("ftp:") || selector.startswith("0ftp:"))
            break;
        return std::make_unique<GopherLeaf>(parent, descriptor, type);
    case '1':
        if (selector.startswith("ftp:") || selector.startswith("1ftp:"))
            break;
        if (selector.startswith("mail:") || selector.startswith("1mail:"))
            break;
        return makegophermenu(parent, descriptor, true);
    case '2':
        return std::make_unique<PhoneBook>(parent, descriptor);
    case '7':
        return std::make_unique<GopherSearch>(parent, descriptor, true);
    case '8':
        return std::make_unique<TelnetItem>(parent, descriptor);
    case 'i':
        return std::make_unique<InfoLine>(parent, descriptor);
    default:
        break;
    }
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

std::unique_ptr<Node> makegophermenu(Node* parent, const String& descriptor, bool keepsingle)
{
    return std::make_unique<GopherMenu>(parent, descriptor, keepsingle);
}

std::unique_ptr<Node> makenewsgroupmenu(Node*, const String&, bool)
{
    return nullptr;
}

std::unique_ptr<Node> makeftpmenu(Node*, const String&, bool)
{
    return nullptr;
}
