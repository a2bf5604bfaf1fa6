#include "app/families.h"

#include "bellvar/bellvarfamily.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "engine/node.h"
#include "ftp/ftpfamily.h"
#include "gopher/gopherfamily.h"
#include "menus/location.h"

namespace {

constexpr ActionRow helpactions[] = {{op::help, location::help}};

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

}

void plugfamilies()
{
    plugin(Family{{}, helpactions});
    plugin(gopherfamily());
    plugin(ftpfamily());
    plugin(Family{mailrows, mailactions});
    plugin(Family{newsrows, newsactions});
    plugin(bellvarfamily());
}
