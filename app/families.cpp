#include "app/families.h"

#include "app/urlopen.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "engine/node.h"
#include "ftp/ftpfamily.h"
#include "gopher/gopherfamily.h"
#include "mail/mailfamily.h"
#include "menus/location.h"

namespace {

// The program's own commands: the online help, and addresses handed to a running program.
constexpr ActionRow programactions[] = {{op::help, location::help}, {op::open, openaddress}};

// Families not yet in the program keep their selectors: a news or Bellvar
// item makes nothing rather than a Gopher object.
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
    plugin(mailfamily());
    plugin(Family{newsrows, newsactions});
    plugin(Family{bellvarrows, {}});
}
