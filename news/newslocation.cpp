/*
 * Asks for a newsgroup name and opens a NewsMenu for it in a new window; a cancelled or empty
 * answer leaves the current object in place.
 */
#include "news/newslocation.h"

#include <memory>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "menus/location.h"
#include "news/newsmenu.h"

namespace location {

Node* newsgroup(const Command& cmd)
{
    debug("Inside process_quote");
    String group;
    switch (target(cmd, "Newsgroup: ", group)) {
    case Asked::cancelled:
        reporterror("Newsgroup command aborted by user");
        return currentobject();
    case Asked::empty:
        reporterror("You must specify a newsgroup");
        return currentobject();
    case Asked::given:
        break;
    }
    // NewsMenu takes its selector from the second field, here the typed name.
    String descriptor = cmd.argument() + '\t' + group + "\t\t0";
    return openinwindow(std::make_unique<NewsMenu>(nullptr, descriptor, String(), nullptr), false);
}

}
