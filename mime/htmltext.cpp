#include "mime/htmltext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

void appendcode(std::string& out, std::uint32_t code)
{
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
        code = 0xfffd;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The character an entity between "&" and ";" names; false for one unknown.
bool entity(std::string_view name, std::string& out)
{
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            return false;
        appendcode(out, code);
        return true;
    }
    static constexpr std::pair<const char*, std::uint32_t> named[] = {
        {"amp", '&'},     {"lt", '<'},      {"gt", '>'},      {"quot", '"'},    {"apos", '\''},
        {"nbsp", 0xa0},   {"copy", 0xa9},   {"reg", 0xae},    {"hellip", 0x2026}, {"mdash", 0x2014},
        {"ndash", 0x2013}, {"laquo", 0xab}, {"raquo", 0xbb},  {"euro", 0x20ac}, {"rsquo", 0x2019},
        {"lsquo", 0x2018}, {"rdquo", 0x201d}, {"ldquo", 0x201c}, {"bull", 0x2022}, {"trade", 0x2122}};
    for (const auto& [text, code] : named)
        if (name == text) {
            appendcode(out, code);
            return true;
        }
    return false;
}

bool breaksline(std::string_view tag)
{
    static constexpr const char* blocks[] = {"br", "p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5",
                                             "h6", "table", "ul", "ol", "blockquote", "pre", "hr", "dd", "dt"};
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return tag == b; });
}

}

std::string htmltext(std::string_view html)
{
    std::string out;
    out.reserve(html.size() / 2);
    bool space = false;
    auto newline = [&] {
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        if (!out.empty() && !(out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n'))
            out += '\n';
        space = false;
    };
    std::size_t pos = 0;
    while (pos < html.size()) {
        char c = html[pos];
        if (c == '<') {
            if (html.compare(pos, 4, "<!--") == 0) {
                std::size_t end = html.find("-->", pos + 4);
                pos = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            std::size_t end = html.find('>', pos + 1);
            if (end == std::string_view::npos)
                break;
            std::string_view inside = html.substr(pos + 1, end - pos - 1);
            bool closing = !inside.empty() && inside[0] == '/';
            if (closing)
                inside.remove_prefix(1);
            std::size_t namelength = 0;
            while (namelength < inside.size() && std::isalnum(static_cast<unsigned char>(inside[namelength])))
                ++namelength;
            std::string tag = lowered(inside.substr(0, namelength));
            pos = end + 1;
            if (!closing && (tag == "script" || tag == "style")) {
                std::string close = "</" + tag;
                auto found = std::search(html.begin() + static_cast<std::ptrdiff_t>(pos), html.end(), close.begin(),
                                         close.end(), [](char a, char b) {
                                             return std::tolower(static_cast<unsigned char>(a)) == b;
                                         });
                pos = static_cast<std::size_t>(found - html.begin());
                continue;
            }
            if (breaksline(tag))
                newline();
            continue;
        }
        if (c == '&') {
            std::size_t semi = html.find(';', pos + 1);
            if (space)
                out += ' ';
            space = false;
            if (semi != std::string_view::npos && semi - pos <= 10 && entity(html.substr(pos + 1, semi - pos - 1), out)) {
                pos = semi + 1;
                continue;
            }
        }
        if (blank(c)) {
            if (!out.empty() && out.back() != '\n')
                space = true;
            ++pos;
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
        ++pos;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    if (!out.empty())
        out += '\n';
    return out;
}
