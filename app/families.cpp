#include "app/families.h"

#include "engine/engine.h"
#include "engine/family.h"
#include "ftp/ftpfamily.h"
#include "gopher/gopherfamily.h"
#include "mail/mailfamily.h"
#include "menus/location.h"
#include "news/newsfamily.h"

namespace {

constexpr ActionRow helpactions[] = {{op::help, location::help}};

// A Bellvar item makes nothing until that family is in the program, rather
// than a Gopher object.
constexpr FactoryRow bellvarrows[] = {{'C', "", nullptr}};

}

void plugfamilies()
{
    plugin(Family{{}, helpactions});
    plugin(gopherfamily());
    plugin(ftpfamily());
    plugin(mailfamily());
    plugin(newsfamily());
    plugin(Family{bellvarrows, {}});
}
