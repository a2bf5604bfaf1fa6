#include "app/windowmodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

constexpr const char* modulename = "winmorlo-qt.so";

// The folder of the running executable, with its slash.
std::string programfolder()
{
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    std::string folder(path, static_cast<std::size_t>(n));
    return folder.substr(0, folder.rfind('/') + 1);
}

// Beside the executable in a build tree; where cmake --install puts it otherwise.
void* loadmodule(std::string& why)
{
    std::string folder = programfolder();
    for (const std::string& candidate :
         {folder + modulename, folder + WINMORLO_MODULEDIR + "/" + modulename}) {
        if (::access(candidate.c_str(), F_OK) != 0)
            continue;
        if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        why = ::dlerror();
        return nullptr;
    }
    why = std::string(modulename) + " is not installed beside the program";
    return nullptr;
}

}

bool runwindow(int argc, char** argv, const String& address, int& status)
{
    std::string why;
    void* module = loadmodule(why);
    using Entry = int (*)(int, char**, const String*);
    auto entry = module ? reinterpret_cast<Entry>(::dlsym(module, "winmorlo_runwindow")) : nullptr;
    if (!entry) {
        if (module)
            why = ::dlerror();
        std::fprintf(stderr, "winmorlo: the window cannot be opened (%s); the terminal is used instead.\n",
                     why.c_str());
        return false;
    }
    // Never unloaded: Qt keeps handlers of its own in the process until the end.
    status = entry(argc, argv, &address);
    return true;
}
