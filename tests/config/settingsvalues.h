#pragma once

#include <string>
#include <vector>

#include "engine/settings.h"

// The fourteen settings the configuration file and the hosts dialog carry, in
// file order, as text, so a mismatch names its value.
inline std::vector<std::string> fourteen(const Settings& s)
{
    return {s.initialhost.str(), std::to_string(s.initialport), s.initialpath.str(),
            s.nntphost.str(), s.aliashost.str(), std::to_string(s.aliasport),
            s.helphost.str(), std::to_string(s.helpport), s.helppath.str(),
            s.accounthost.str(), std::to_string(s.accountport), s.mailhost.str(),
            std::to_string(s.mailport), s.mailpath.str()};
}

// Built-in settings with those fourteen replaced, given in the same order.
inline Settings with(const std::vector<std::string>& v)
{
    auto port = [](const std::string& text) { return static_cast<std::uint16_t>(std::stoul(text)); };
    Settings s;
    s.initialhost = v[0];
    s.initialport = port(v[1]);
    s.initialpath = v[2];
    s.nntphost = v[3];
    s.aliashost = v[4];
    s.aliasport = port(v[5]);
    s.helphost = v[6];
    s.helpport = port(v[7]);
    s.helppath = v[8];
    s.accounthost = v[9];
    s.accountport = port(v[10]);
    s.mailhost = v[11];
    s.mailport = port(v[12]);
    s.mailpath = v[13];
    return s;
}
