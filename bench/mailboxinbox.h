#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/settings.h"
#include "menus/location.h"
#include "menus/menu.h"

// Opens the mailbox file at path as the inbox, as the inbox command does: the
// mail path is its folder and the login name its file name. Null when
// nothing was listed.
inline Menu* openasinbox(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    settings().mailpath = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    user().loginname = slash == std::string::npos ? path : path.substr(slash + 1);
    return dynamic_cast<Menu*>(location::opendescriptor(Command(op::none, "1Incoming Mail\tmail:inbox")));
}
