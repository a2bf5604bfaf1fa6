#include "gopher/gopherfamily.h"

#include <memory>

#include "engine/infoline.h"
#include "gopher/gopherleaf.h"
#include "gopher/gopherlocation.h"
#include "gopher/gophermenu.h"
#include "gopher/gophersearch.h"
#include "gopher/gopherurl.h"
#include "gopher/phonebook.h"
#include "gopher/telnetitem.h"
#include "gopher/weblink.h"

namespace {

// One builder serves eight rows, so it passes the type on for GopherLeaf to choose the file kind
// by; the other builders ignore theirs.
std::unique_ptr<Node> document(Node* parent, const String& descriptor, char type)
{
    return std::make_unique<GopherLeaf>(parent, descriptor, type);
}

// A menu that does not collapse a single item.
std::unique_ptr<Node> menu(Node* parent, const String& descriptor, char)
{
    return std::make_unique<GopherMenu>(parent, descriptor, true);
}

std::unique_ptr<Node> phonebook(Node* parent, const String& descriptor, char)
{
    return std::make_unique<PhoneBook>(parent, descriptor);
}

std::unique_ptr<Node> search(Node* parent, const String& descriptor, char)
{
    return std::make_unique<GopherSearch>(parent, descriptor, true);
}

std::unique_ptr<Node> telnet(Node* parent, const String& descriptor, char type)
{
    return std::make_unique<TelnetItem>(parent, descriptor, type);
}

std::unique_ptr<Node> weblink(Node* parent, const String& descriptor, char)
{
    return std::make_unique<WebLink>(parent, descriptor);
}

std::unique_ptr<Node> infoline(Node* parent, const String& descriptor, char)
{
    return std::make_unique<InfoLine>(parent, descriptor);
}

constexpr FactoryRow rows[] = {
    {'h', "URL:", weblink},
    {'0', "", document}, {'5', "", document}, {'9', "", document}, {'I', "", document},
    {'M', "", document}, {'g', "", document}, {'h', "", document}, {'s', "", document},
    {'1', "", menu},     {'2', "", phonebook}, {'7', "", search},  {'8', "", telnet},
    {'T', "", telnet},   {'i', "", infoline},
};

constexpr ActionRow actions[] = {
    {op::go, location::go},
    {op::inbox, location::inbox},
    {op::gopher, location::gopher},
};

constexpr SchemeRow schemes[] = {{"gopher", readgopherurl}, {"gophers", readgophersurl}};

}

const Family& gopherfamily()
{
    static const Family family{.rows = rows, .actions = actions, .schemes = schemes};
    return family;
}
