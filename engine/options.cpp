#include "engine/options.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/debuglog.h"
#include "engine/localfiles.h"

namespace {

struct Store {
    std::map<std::string, std::string, std::less<>> values;
    // The file's lines as read, so that a write keeps comments and order.
    std::vector<std::string> lines;
};

Store& table()
{
    static Store s;
    return s;
}

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The key of a "key = value" line, empty for a comment, a blank or a broken line.
std::string_view keyof(std::string_view line, std::string_view* value = nullptr)
{
    const auto t = trimmed(line);
    if (t.empty() || t.front() == '#')
        return {};
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return {};
    const auto key = trimmed(t.substr(0, eq));
    if (value)
        *value = trimmed(t.substr(eq + 1));
    return key;
}

}

namespace options {

void readlines(std::istream& in)
{
    clear();
    std::string line;
    while (std::getline(in, line)) {
        std::string_view v;
        const auto key = keyof(line, &v);
        const auto t = trimmed(line);
        if (key.empty() && !t.empty() && t.front() != '#')
            debug("settings.CNF: line skipped, not \"key = value\": " + String(std::string(t.substr(0, 80))));
        else if (!key.empty())
            table().values[std::string(key)] = std::string(v);
        table().lines.push_back(line);
    }
}

void load()
{
    std::ifstream in(workingname("settings").text());
    readlines(in);
}

void read(std::string_view text)
{
    std::istringstream in{std::string(text)};
    readlines(in);
}

std::optional<String> value(std::string_view key)
{
    const auto found = table().values.find(key);
    if (found == table().values.end())
        return std::nullopt;
    return String(found->second);
}

String text(std::string_view key, const String& fallback)
{
    return value(key).value_or(fallback);
}

bool flag(std::string_view key, bool fallback)
{
    const auto v = value(key);
    if (!v)
        return fallback;
    const String word = v->lower();
    if (word == "yes" || word == "on" || word == "true" || word == "1")
        return true;
    if (word == "no" || word == "off" || word == "false" || word == "0")
        return false;
    return fallback;
}

bool store(std::string_view key, const String& value)
{
    auto& s = table();
    s.values[std::string(key)] = std::string(value.text());
    const std::string line = std::string(key) + " = " + value.text();
    bool replaced = false;
    for (auto& l : s.lines)
        if (keyof(l) == key) {
            l = line;
            replaced = true;
        }
    if (!replaced)
        s.lines.push_back(line);

    std::string text;
    for (const auto& l : s.lines)
        text += l + '\n';
    return replacefile(workingname("settings"), text);
}

void clear()
{
    table().values.clear();
    table().lines.clear();
}

}
