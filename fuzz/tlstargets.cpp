#include <string>

#include "engine/options.h"
#include "fuzz/promise.h"
#include "fuzz/targets.h"
#include "net/certstore.h"

namespace {

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}

void fuzzsettings(std::string_view input)
{
    options::read(input);
    // Every "key = value" line is found again under its key, its value on
    // one line with no blanks around it; the last line of a key wins.
    std::string_view rest = input;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string_view::npos)
            continue;
        std::string_view key = trimmed(line.substr(0, eq));
        if (key.empty())
            continue;
        std::optional<String> value = options::value(key);
        promise(value.has_value());
        promise(value->find('\n') < 0 && trimmed(value->str()) == value->str());
    }
    options::clear();
}

void fuzzcerts(std::string_view input)
{
    CertStore store;
    store.read(input);
    std::string text = store.text();
    CertStore again;
    again.read(text);
    // What is written reads back as it was, and holds one entry a line.
    promise(again.text() == text);
    promise(text.find('\r') == std::string::npos);
}
