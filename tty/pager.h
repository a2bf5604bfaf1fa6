#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tty/keyinput.h"
#include "tty/pagesource.h"

class Screen;
struct ParsedLine;

// A document or a menu longer than the screen, shown a page at a time with
// a --More-- prompt between pages. Lines are taken from their source, escaped
// and broken for the screen only when their page is printed. document: a
// menu paged to its end is an ordinary menu again, a document waits at --Done--.
class Pager {
public:
    Pager() = default;
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    // Starts paging source from its first line, lines wider than columns
    // broken between words (0: as they are); nothing is printed yet.
    void start(std::unique_ptr<PageSource> source, std::size_t columns);
    // Forgets what is being paged.
    void drop();
    bool active() const { return m_source != nullptr; }
    bool more() const { return m_source && (m_at.skip > 0 || m_source->more(m_at.pos)); }
    // The prompt, with how far into the source the next page begins.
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
    // A piece of a line as the page shows it, what was searched for in reverse video.
    void printpiece(std::ostream& out, std::string_view piece) const;

    // A place in the source: the line at pos, of which the bytes before
    // skip (as shown, escaped and broken) are on an earlier page.
    struct Spot {
        std::uint64_t pos = 0;
        std::size_t skip = 0;
    };

    std::unique_ptr<PageSource> m_source;
    std::size_t m_columns = 0;
    // Where the next page begins.
    Spot m_at;
    // Where each page shown so far began, for paging back.
    std::vector<Spot> m_starts;
    // What "/" looked for last, which "n" finds again.
    std::string m_pattern;
};
