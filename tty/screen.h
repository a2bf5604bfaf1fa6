#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "tty/ttyoptions.h"

// The output side of the terminal: lines that stay, the one transient line
// (status or spinner) that later output replaces, and the screen's size.
class Screen {
public:
    Screen(std::ostream& out, TtyOptions options) : m_out(out), m_options(options) {}

    // The stream itself, for prompts and echo written where the caller knows the line.
    std::ostream& out() { return m_out; }
    // Output that stays: ends a transient status or spinner line first.
    std::ostream& print();
    // Shows text on the transient line, cut to the screen's width.
    void transient(const std::string& text);
    bool transientshown() const { return m_transient; }
    // Ends a transient line with a line feed, so what it says stays readable.
    void keeptransient();
    // Clears the line the cursor is on, a prompt that has done its work.
    void clearline();

    // Prints "Error! " and the text on a line of its own.
    void error(const std::string& text);
    std::string safe(std::string_view text) const;
    // The same in place: untouched, and not copied, when the output is no terminal.
    void makesafe(std::string& text) const;
    // Prints text from outside as safe() shows it, a block of whole lines at
    // a time, so a long document is never copied whole.
    void printtext(std::string_view text);

    // Something was printed or asked, so a menu printed next is set apart by a blank line.
    bool printed() const { return m_printed; }
    void setprinted() { m_printed = true; }

    int rows() const;
    int columns() const;

private:
    std::ostream& m_out;
    TtyOptions m_options;
    bool m_printed = false;
    // A status or spinner line is on screen without a line end.
    bool m_transient = false;
};
