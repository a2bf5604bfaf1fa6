#include "news/newscaps.h"

#include <cctype>

namespace {

// The first blank-separated word of text, and text moved past it.
std::string_view nextword(std::string_view& text)
{
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    std::size_t end = text.find_first_of(" \t");
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return word;
}

bool same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}

void NewsCapabilities::take(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view word = nextword(line);
    if (same(word, "READER"))
        reader = true;
    else if (same(word, "MODE-READER"))
        modereader = true;
    else if (same(word, "OVER"))
        over = true;
    else if (same(word, "XOVER"))
        xover = true;
    else if (same(word, "STARTTLS"))
        starttls = true;
    else if (same(word, "AUTHINFO"))
        for (std::string_view arg = nextword(line); !arg.empty(); arg = nextword(line))
            if (same(arg, "USER"))
                authinfouser = true;
}
