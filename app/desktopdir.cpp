#include "app/desktopdir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes path and any missing folders above it, the new ones for the user alone.
bool makefolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}

bool enterdesktopdir(std::string& reason)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is to be ignored, as desktops do.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            reason = "neither XDG_CONFIG_HOME nor HOME names an absolute directory";
            return false;
        }
        base = std::string(home) + "/.config";
    }
    std::string dir = base + "/winmorlo";
    struct stat st {};
    if (!makefolders(dir) || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        reason = dir + ": " + std::strerror(errno ? errno : ENOTDIR);
        return false;
    }
    if (::chdir(dir.c_str()) != 0) {
        reason = dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
