#include "engine/handoff.h"

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/debuglog.h"

extern char** environ;

String Handoff::description() const
{
    String line = kind == Kind::web ? "Web address: " + target : "Telnet session to " + target + ":";
    if (kind == Kind::session)
        for (const std::string& word : command)
            line += " " + String(word);
    return line;
}

namespace handoff {

bool safeargument(std::string_view text)
{
    if (text.empty() || text.front() == '-')
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b <= ' ' || b == 0x7f;
    });
}

String weburl(const String& selector)
{
    if (!selector.startswith("URL:"))
        return String();
    String url(selector.sub(4));
    String scheme = url.lower();
    if (!scheme.startswith("http://") && !scheme.startswith("https://"))
        return String();
    return safeargument(url) ? url : String();
}

Handoff web(const String& url)
{
    return Handoff{Handoff::Kind::web, url, {"xdg-open", url.str()}};
}

Handoff session(char type, const String& host, std::uint16_t port)
{
    Handoff h{Handoff::Kind::session, host, {}};
    if (safeargument(host))
        h.command = {type == 'T' ? "tn3270" : "telnet", host.str(), std::to_string(port ? port : 23)};
    return h;
}

bool spawn(const std::vector<std::string>& argv)
{
    // The desktop's programs outlive what they were started for; those of
    // ours that have ended by now are collected, so none is left a zombie
    // for long. Other children are not ours to collect.
    static std::vector<pid_t> started;
    std::erase_if(started, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        debug("Could not start " + argv[0] + ": " + std::to_string(rc));
        return false;
    }
    started.push_back(pid);
    return true;
}

}
