/*
 * Asks for a site and opens its root directory as an FTP menu without a parent.
 */
#include "ftp/ftplocation.h"

#include <memory>

#include "engine/engine.h"
#include "engine/messages.h"
#include "ftp/ftpmenu.h"
#include "menus/location.h"

namespace location {

Node* ftp(const Command& cmd)
{
    String site;
    switch (target(cmd, "FTP Site: ", site)) {
    case Asked::cancelled:
        reporterror("FTP command aborted by user");
        return currentobject();
    case Asked::empty:
        reporterror("You must specify an FTP site");
        return currentobject();
    case Asked::given:
        break;
    }
    // The fields are name, selector, host and port; FTPReference::read later splits the selector
    // at '@' into the site and the path "/".
    String descriptor = "FTP to " + site + '\t' + site + "@/\t" + site + "\t21";
    return openinwindow(std::make_unique<FTP>(nullptr, descriptor, false), false);
}

}
