#include "app/families.h"

#include "bellvar/bellvarfamily.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "ftp/ftpfamily.h"
#include "gopher/gopherfamily.h"
#include "mail/mailfamily.h"
#include "menus/location.h"
#include "news/newsfamily.h"

namespace {

constexpr ActionRow helpactions[] = {{op::help, location::help}};

}

void plugfamilies()
{
    plugin(Family{{}, helpactions});
    plugin(gopherfamily());
    plugin(ftpfamily());
    plugin(mailfamily());
    plugin(newsfamily());
    plugin(bellvarfamily());
}
