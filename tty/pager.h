#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tty/keyinput.h"

class Screen;
struct ParsedLine;

// A document or a menu longer than the screen, shown a page at a time with
// a --More-- prompt between pages. document: a menu paged to its end is an
// ordinary menu again, a document waits at --Done--.
class Pager {
public:
    Pager() = default;
    // The lines are views into the text it holds.
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    // Starts paging the text from its first line, lines wider than columns
    // broken between words (0: as they are); nothing is printed yet.
    void start(std::string text, std::size_t columns);
    // Forgets the text being paged.
    void drop();
    bool active() const { return !m_lines.empty(); }
    bool more() const { return m_shown < m_lines.size(); }
    std::string prompt() const;

    void printpage(Screen& screen, bool document);
    void backpage(Screen& screen, bool document);
    // A line typed at a paging prompt that turns the pages; false when it is
    // a command for the front end instead.
    bool turn(const ParsedLine& line, Screen& screen, bool document);
    // Pages the document to its end here, because nothing will wait for it.
    void pagetoend(Screen& screen, KeyInput& keys);
    // Shows the page that starts at the next line after the top of the page
    // on screen holding text (the text searched for last when empty), every
    // match shown in reverse video; false, saying so, when none is left.
    bool find(const std::string& text, Screen& screen, bool document);

private:
    // A line of the page, with what was searched for in reverse video.
    void printline(std::ostream& out, std::string_view line) const;

    std::string m_text;
    std::vector<std::string_view> m_lines;
    // How many lines are shown.
    std::size_t m_shown = 0;
    // Where each page shown so far began, for paging back.
    std::vector<std::size_t> m_starts;
    // What "/" looked for last, which "n" finds again.
    std::string m_pattern;
};
