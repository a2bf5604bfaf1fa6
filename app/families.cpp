#include "app/families.h"

#include "app/urlopen.h"
#include "bellvar/bellvarfamily.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "ftp/ftpfamily.h"
#include "gopher/gopherfamily.h"
#include "imap/imapfamily.h"
#include "mail/mailfamily.h"
#include "marks/history.h"
#include "marks/marksfamily.h"
#include "menus/location.h"
#include "news/newsfamily.h"

namespace {

// The program's own commands: the online help, and addresses handed to a running program.
constexpr ActionRow programactions[] = {{op::help, location::help}, {op::open, openaddress}};

}

void plugfamilies()
{
    plugin(Family{.actions = programactions});
    plugin(gopherfamily());
    plugin(ftpfamily());
    plugin(mailfamily());
    plugin(imapfamily());
    plugin(newsfamily());
    plugin(bellvarfamily());
    plugin(marksfamily());
    setvisitor(history::visit);
}
