#pragma once

#include <string>

// A start from the desktop has no working directory of its own to speak of
// (the home directory, usually): it works in $XDG_CONFIG_HOME/winmorlo, or
// ~/.config/winmorlo when that is not set or not an absolute path, made on
// the first start and readable by the user alone. False, with the reason,
// when it cannot be made or entered; the working directory is then unchanged.
bool enterdesktopdir(std::string& reason);
