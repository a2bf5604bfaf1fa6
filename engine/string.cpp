#include "engine/string.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "engine/debuglog.h"

SubString::SubString(const String& of, long start, long length)
    : m_of(&of), m_start(start), m_length(length)
{
    if (start < 0 || length < 0 || start + length > of.length()) {
        m_start = 0;
        m_length = 0;
    }
}

std::string_view SubString::view() const
{
    return std::string_view(m_of->str()).substr(m_start, m_length);
}

int SubString::equals(const char* text) const
{
    return view() == text ? 0 : 1;
}

char String::operator[](long pos) const
{
    if (pos < 0 || pos > length()) {
        debug("STRING ERROR: invalid index");
        return '\0';
    }
    return m_bytes.c_str()[pos];
}

int String::equals(const char* text) const
{
    const auto* a = reinterpret_cast<const unsigned char*>(m_bytes.c_str());
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a - *b;
}

long String::find(char c, long start) const
{
    if (start < 0)
        start = 0;
    auto pos = m_bytes.find(c, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<long>(pos);
}

long String::rfind(char c) const
{
    auto pos = m_bytes.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<long>(pos);
}

long String::find(const char* text, long start) const
{
    if (start < 0)
        start = 0;
    auto pos = m_bytes.find(text, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<long>(pos);
}

long String::rfind(const char* text) const
{
    auto pos = m_bytes.rfind(text);
    return pos == std::string::npos ? -1 : static_cast<long>(pos);
}

long String::at(long pos, const char* text) const
{
    long n = static_cast<long>(std::strlen(text));
    if (pos < 0 || pos + n > length())
        return -1;
    return m_bytes.compare(pos, n, text) == 0 ? n : -1;
}

String String::cuthead(char sep)
{
    long i = find(sep);
    String head;
    if (i < 0) {
        head.m_bytes.swap(m_bytes);
    } else {
        head.m_bytes.assign(m_bytes, 0, i);
        m_bytes.erase(0, i + 1);
    }
    return head;
}

long String::tonumber() const
{
    return ::tonumber(m_bytes);
}

long tonumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Digits accumulate as a negative number, whose range reaches one further;
    // a value beyond the range stops at its end rather than wrapping. The
    // bounds are constants: a division for every digit would cost more than
    // the rest of reading a long menu's ports.
    long value = 0;
    constexpr long least = std::numeric_limits<long>::min();
    constexpr long limit = least / 10;
    constexpr long lastdigit = -(least % 10);
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        long digit = text[i] - '0';
        bool beyond = value < limit || (value == limit && digit > lastdigit);
        value = beyond ? least : value * 10 - digit;
    }
    if (negative)
        return value;
    return value == least ? std::numeric_limits<long>::max() : -value;
}

void String::stripcr()
{
    if (!m_bytes.empty() && m_bytes.back() == '\r')
        m_bytes.pop_back();
}

String String::lower() const
{
    String copy(*this);
    for (char& c : copy.m_bytes)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return copy;
}

String String::upper() const
{
    String copy(*this);
    for (char& c : copy.m_bytes)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return copy;
}

String String::repeat(char c, long n)
{
    return String(std::string(static_cast<std::size_t>(std::max(0L, n)), c));
}

String String::repeat(const String& s, long n)
{
    String out;
    for (long i = 0; i < n; ++i)
        out += s;
    return out;
}

bool String::readline(std::istream& in, String& line, char delim)
{
    line.m_bytes.clear();
    // The stream's getline looks for the delimiter a buffer at a time rather
    // than a byte at a time; a line longer than a piece takes several.
    char piece[4096];
    bool any = false;
    for (;;) {
        in.getline(piece, sizeof piece, delim);
        std::streamsize got = in.gcount();
        bool ended = in.eof();
        bool found = !in.fail() && !ended;
        if (got == 0 && !found && !ended)
            return false;
        any = any || got > 0;
        line.m_bytes.append(piece, static_cast<std::size_t>(found ? got - 1 : got));
        if (line.m_bytes.size() > linelimit) {
            debug("Line longer than " + std::to_string(linelimit) + " bytes refused");
            line.m_bytes.clear();
            in.setstate(std::ios::eofbit | std::ios::failbit | std::ios::badbit);
            return false;
        }
        if (found)
            return true;
        if (ended) {
            // A last line without its delimiter is a line; nothing at all is none.
            in.clear(any ? (in.rdstate() & ~std::ios::failbit) : in.rdstate());
            return any;
        }
        // A full piece: the line goes on.
        in.clear(in.rdstate() & ~std::ios::failbit);
    }
}

std::size_t controllength(std::string_view text, std::size_t pos)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(pos);
    if (c < 0x20 || c == 0x7f)
        return 1;
    if (c == 0xc2 && pos + 1 < text.size() && byte(pos + 1) >= 0x80 && byte(pos + 1) <= 0x9f)
        return 2;
    if (c < 0x80 || c > 0x9f)
        return 0;
    // A byte of 0x80 to 0x9f may continue a character of several bytes; only
    // one that stands alone is a control of its own.
    std::size_t lead = pos;
    while (lead > 0 && pos - lead < 3 && (byte(lead) & 0xc0) == 0x80)
        --lead;
    unsigned char first = byte(lead);
    std::size_t needed = first >= 0xf0 && first <= 0xf4 ? 4 : first >= 0xe0 ? 3 : first >= 0xc2 && first < 0xe0 ? 2 : 0;
    if (lead == pos || needed == 0 || first > 0xf4 || pos - lead >= needed)
        return 1;
    for (std::size_t i = lead + 1; i < lead + needed; ++i)
        if (i >= text.size() || (byte(i) & 0xc0) != 0x80)
            return 1;
    return 0;
}

String withoutcontrols(const String& text)
{
    std::string_view bytes = text;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::size_t control = controllength(bytes, i);
        if (control == 0)
            out += bytes[i];
        else
            i += control - 1;
    }
    return String(std::move(out));
}

void unixlines(std::string& text)
{
    // Only the CR of each CR LF goes; a lone CR stays. The bytes between
    // pairs move down once each.
    std::size_t pair = text.find("\r\n");
    std::size_t to = pair;
    while (pair != std::string::npos) {
        std::size_t from = pair + 1;
        pair = text.find("\r\n", from);
        std::size_t end = pair == std::string::npos ? text.size() : pair;
        auto start = text.begin();
        std::copy(start + static_cast<long>(from), start + static_cast<long>(end), start + static_cast<long>(to));
        to += end - from;
    }
    if (to != std::string::npos)
        text.resize(to);
}

bool sameword(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view nextword(std::string_view& text)
{
    std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    std::size_t end = text.find_first_of(" \t\r");
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return word;
}
