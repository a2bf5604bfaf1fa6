#include "viewers/rtf.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

struct TableWord {
    std::string_view word;
    const char* text;
    bool skipsgroup;
};

// Searched first, in this order.
constexpr TableWord table[] = {
    {"fonttbl", "", true},    {"stylesheet", "", true}, {"colortbl", "", true},
    {"pict", "  << Picture >> ", true}, {"info", "", true}, {"bkmkstart", "", true},
    {"bkmkend", "", true},    {"*", "", true},          {"\\", "\\", false},
    {"{", "{", false},        {"}", "}", false},        {"tab", "\t", false},
};

constexpr std::size_t longestword = 19;

// Takes what get and peek return, 0 to 255, which is the range isalnum accepts. The hyphen counts
// so that a negative number stays with its word: "li-360" is one word.
bool wordchar(int c)
{
    return std::isalnum(c) || c == '-';
}

// A bare line feed or return after a backslash arrives here as a word of one character and ends
// the line just as "par" does.
bool linebreak(std::string_view w)
{
    return w == "par" || w == "pard" || w == "line" || w == "\n" || w == "\r";
}

}

std::uint16_t& RtfReader::format()
{
    return m_format[static_cast<std::size_t>(std::clamp(m_depth, 0, 9))];
}

// Reads the word after a backslash. A character that cannot be part of a word is a word by itself,
// so "\{" gives "{". One space after a longer word only ends it and is swallowed: "\b0 x" gives
// "b0" and leaves "x".
String RtfReader::readword()
{
    int c = m_in.get();
    if (c == std::char_traits<char>::eof())
        return String();
    if (!wordchar(c))
        return String(std::string(1, static_cast<char>(c)));
    std::string word(1, static_cast<char>(c));
    while ((c = m_in.peek()) != std::char_traits<char>::eof() && wordchar(c))
        word += static_cast<char>(m_in.get());
    if (c == ' ')
        m_in.get();
    if (m_in.eof())
        m_in.clear(m_in.rdstate() & ~std::ios::eofbit);
    // A word of 20 characters or more becomes a text that matches no known word, so nextline
    // ignores it.
    return word.size() > longestword ? String("RTF Overflow") : String(word);
}

String RtfReader::nextline()
{
    String line;
    int skipping = 0;
    m_centred = false;
    m_bold.clear();
    for (;;) {
        int c = m_in.get();
        if (!m_in) {
            m_centred = m_centred || (format() & centred);
            return line;
        }
        if (skipping) {
            if (c == '\\') {
                m_in.get();
            } else if (c == '{') {
                ++skipping;
            } else if (c == '}' && --skipping == 0) {
                m_depth = std::max(0, m_depth - 1);
            }
            continue;
        }
        switch (c) {
        case '\n':
        case '\r':
            break;
        case '\t':
            line += String::repeat(' ', 5 - line.length() % 5);
            break;
        case '{': {
            std::uint16_t inherited = format();
            ++m_depth;
            format() = inherited;
            break;
        }
        case '}':
            m_depth = std::max(0, m_depth - 1);
            break;
        case '\\': {
            String word = readword();
            std::string_view w = word;
            auto entry = std::find_if(std::begin(table), std::end(table),
                                      [w](const TableWord& t) { return t.word == w; });
            if (entry != std::end(table)) {
                line += entry->text;
                if (entry->skipsgroup)
                    skipping = 1;
            } else if (linebreak(w)) {
                // A new paragraph starts from the default alignment.
                if (w == "pard")
                    format() &= static_cast<std::uint16_t>(~centred);
                m_centred = m_centred || (format() & centred);
                return line;
            } else if (w == "b") {
                format() |= bold;
            } else if (w == "b0") {
                format() &= static_cast<std::uint16_t>(~bold);
            } else if (w == "v") {
                format() |= hidden;
            } else if (w == "v0") {
                format() &= static_cast<std::uint16_t>(~hidden);
            } else if (w == "qc") {
                format() |= centred;
            } else if (w == "plain") {
                format() = 0;
            }
            break;
        }
        default:
            if (format() & hidden)
                break;
            m_centred = m_centred || (format() & centred);
            if (format() & bold)
                addbold(m_bold, static_cast<std::size_t>(line.length()));
            line += static_cast<char>(c);
            break;
        }
    }
}
