#pragma once

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace casenames {

// A case of a table stands in gtest's messages for its name rather than a
// dump of its bytes. gtest finds it by the case type's namespace, so a test
// file says `using casenames::PrintTo;` in the namespace of its case type.
template <typename Case>
    requires requires(const Case& c, std::ostream& out) { out << c.name; }
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

}

// Names a parameterised case after its name field.
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

// text as a test name, which may hold letters, digits and underscores only:
// every run of other bytes becomes one underscore.
inline std::string testname(std::string_view text)
{
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "Empty" : name;
}

// A fake server's split seed as a case name: 0 sends each reply whole.
inline std::string splitname(const testing::TestParamInfo<unsigned>& info)
{
    return info.param == 0 ? "Whole" : "SplitSeed" + std::to_string(info.param);
}
