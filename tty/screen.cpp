/*
 * Writes to the terminal while keeping at most one transient line, which m_transient marks as
 * still lacking its line end. print() erases that line before lasting output, while
 * keeptransient() ends it. transient(), error() and printtext() escape control characters when the
 * output is a terminal. The size is asked of the terminal at each call, with the options as
 * fallback.
 */
#include "tty/screen.h"

#include <algorithm>
#include <ostream>
#include <sys/ioctl.h>

#include "tty/textlayout.h"

std::ostream& Screen::print()
{
    if (m_transient) {
        clearline();
        m_transient = false;
    }
    return m_out;
}

void Screen::transient(const std::string& text)
{
    std::string shown = safe(oneline(text));
    // One column stays free, so the cursor does not wrap to the next line, where a carriage return
    // could no longer reach the start of this one.
    std::size_t room = static_cast<std::size_t>(std::max(1, columns() - 1));
    if (shown.size() > room)
        shown.resize(room);
    m_out << '\r' << shown << "\033[K";
    m_out.flush();
    m_transient = !shown.empty();
}

void Screen::keeptransient()
{
    if (m_transient) {
        m_out << '\n';
        m_transient = false;
    }
}

void Screen::clearline()
{
    m_out << "\r\033[K";
}

void Screen::error(const std::string& text)
{
    print() << "Error! " << safe(text) << '\n';
    m_out.flush();
}

std::string Screen::safe(std::string_view text) const
{
    return terminaltext(text, m_options.outterminal);
}

void Screen::makesafe(std::string& text) const
{
    if (m_options.outterminal)
        text = safe(text);
}

void Screen::printtext(std::string_view text)
{
    std::ostream& out = print();
    if (!m_options.outterminal) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return;
    }
    // Blocks end after a line feed, so the escaping always sees whole lines.
    constexpr std::size_t block = 65536;
    constexpr std::size_t none = std::string_view::npos;
    while (!text.empty()) {
        // A feed at index 65536 still counts, so a block can hold 65537 bytes; a longer line goes
        // out whole, up to its own feed or the end of the text.
        std::size_t feed = text.size() > block ? text.rfind('\n', block) : none;
        if (feed == none && text.size() > block)
            feed = text.find('\n', block);
        std::size_t cut = feed == none ? text.size() : feed + 1;
        out << safe(text.substr(0, cut));
        text.remove_prefix(cut);
    }
}

namespace {

// What the terminal says of its size; zeros where it says nothing.
winsize measure(int fd)
{
    winsize size{};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0)
        return winsize{};
    return size;
}

}

int Screen::rows() const
{
    winsize size = measure(m_options.outfd);
    return size.ws_row > 0 ? size.ws_row : m_options.rows;
}

int Screen::columns() const
{
    winsize size = measure(m_options.outfd);
    return size.ws_col > 0 ? size.ws_col : m_options.columns;
}
