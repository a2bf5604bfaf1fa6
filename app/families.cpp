#include "app/families.h"

#include "app/urlopen.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "engine/node.h"
#include "ftp/ftpfamily.h"
#include "gopher/gopherfamily.h"
#include "menus/location.h"

namespace {

// The program's own commands: the online help, and addresses handed to a running program.
constexpr ActionRow programactions[] = {{op::help, location::help}, {op::open, openaddress}};

// Families not yet in the program keep their selectors: a "mail:" menu
// makes nothing rather than a Gopher object of the same type.
constexpr FactoryRow mailrows[] = {{'1', "mail:", nullptr}, {'1', "1mail:", nullptr}};
constexpr ActionRow mailactions[] = {
    {op::mail,
     [](const Command&) {
         location::unavailable("Sending mail");
         Node* current = currentobject();
         return current ? current->current(nocommand()) : nullptr;
     }},
};

constexpr FactoryRow newsrows[] = {{'u', "", nullptr}};
constexpr ActionRow newsactions[] = {
    {op::newsgroup,
     [](const Command&) {
         debug("Inside process_quote");
         return location::unavailable("Reading news");
     }},
};

constexpr FactoryRow bellvarrows[] = {{'C', "", nullptr}};

}

void plugfamilies()
{
    plugin(Family{{}, programactions});
    plugin(gopherfamily());
    plugin(ftpfamily());
    plugin(Family{mailrows, mailactions});
    plugin(Family{newsrows, newsactions});
    plugin(Family{bellvarrows, {}});
}
