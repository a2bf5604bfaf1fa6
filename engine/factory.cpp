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
// The FTP, mail, Bellvar and news rows make nothing until those families are
// part of the program; the caller then gets null and the debug line says why.
std::unique_ptr<Node> make(char type, const String& descriptor, const String& selector, Node* parent)
{
    switch (type) {
    case '0': case '5': case '9': case 'I': case 'M': case 'g': case 'h': case 's':
        if (selector.startswith("ftp:") || selector.startswith("0ftp:"))
            return nullptr;  // an FTP file
        return std::make_unique<GopherLeaf>(parent, descriptor, type);
    case '1':
        if (selector.startswith("ftp:") || selector.startswith("1ftp:"))
            return nullptr;  // an FTP directory menu
        if (selector.startswith("mail:") || selector.startswith("1mail:"))
            return nullptr;  // the mail inbox
        return makegophermenu(parent, descriptor, true);
    case '2':
        return std::make_unique<PhoneBook>(parent, descriptor);
    case '7':
        return std::make_unique<GopherSearch>(parent, descriptor, true);
    case '8':
        return std::make_unique<TelnetItem>(parent, descriptor);
    case 'C':
        return nullptr;  // a message-server topic menu
    case 'f':
        return nullptr;  // an FTP file
    case 'i':
        return std::make_unique<InfoLine>(parent, descriptor);
    case 'u':
        return nullptr;  // a newsgroup menu
    default:
        return nullptr;
    }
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

// News and FTP answer null until their families are part of the program; the
// location commands tell the user so.
std::unique_ptr<Node> makenewsgroupmenu(Node*, const String&, bool)
{
    return nullptr;
}

std::unique_ptr<Node> makeftpmenu(Node*, const String&, bool)
{
    return nullptr;
}
