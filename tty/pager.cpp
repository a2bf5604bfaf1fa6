#include "tty/pager.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "engine/command.h"
#include "tty/commandline.h"
#include "tty/screen.h"
#include "tty/textlayout.h"

void Pager::start(std::string text, std::size_t columns)
{
    m_text = std::move(text);
    m_lines = splitlines(m_text);
    if (columns > 0)
        m_lines = wraplines(m_lines, columns);
    m_starts.clear();
    m_shown = 0;
}

void Pager::drop()
{
    m_lines = std::vector<std::string_view>();
    m_text = std::string();
    m_starts.clear();
    m_shown = 0;
}

std::string Pager::prompt() const
{
    std::size_t total = std::max<std::size_t>(1, m_lines.size());
    return "--More--(" + std::to_string(m_shown * 100 / total) + "%) ";
}

void Pager::printpage(Screen& screen, bool document)
{
    int room = std::max(1, screen.rows() - 1);
    std::size_t columns = static_cast<std::size_t>(std::max(1, screen.columns()));
    m_starts.push_back(m_shown);
    int used = 0;
    std::ostream& out = screen.print();
    while (m_shown < m_lines.size()) {
        std::string_view line = m_lines[m_shown];
        int height = screenheight(line, columns);
        if (used > 0 && used + height > room)
            break;
        printline(out, line);
        used += height;
        ++m_shown;
    }
    out.flush();
    // A menu paged to its end is an ordinary menu again: Enter chooses.
    if (!document && m_shown >= m_lines.size())
        drop();
}

namespace {

// Where text is in line, letters matched without regard to case; npos when not.
std::size_t findin(std::string_view line, std::string_view text, std::size_t from = 0)
{
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto it = std::search(line.begin() + static_cast<long>(from), line.end(), text.begin(), text.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    return it == line.end() ? std::string_view::npos : static_cast<std::size_t>(it - line.begin());
}

}

void Pager::printline(std::ostream& out, std::string_view line) const
{
    std::size_t at = m_pattern.empty() ? std::string_view::npos : findin(line, m_pattern);
    while (at != std::string_view::npos) {
        out << line.substr(0, at) << "\x1b[7m" << line.substr(at, m_pattern.size()) << "\x1b[27m";
        line.remove_prefix(at + m_pattern.size());
        at = findin(line, m_pattern);
    }
    out << line << '\n';
}

bool Pager::find(const std::string& text, Screen& screen, bool document)
{
    if (!text.empty())
        m_pattern = text;
    if (m_pattern.empty()) {
        screen.error("Nothing to find yet: type / and the text.");
        return false;
    }
    std::size_t from = m_starts.empty() ? 0 : m_starts.back() + 1;
    for (std::size_t i = from; i < m_lines.size(); ++i)
        if (findin(m_lines[i], m_pattern) != std::string_view::npos) {
            m_shown = i;
            printpage(screen, document);
            return true;
        }
    screen.error("Not found: " + m_pattern);
    return false;
}

void Pager::backpage(Screen& screen, bool document)
{
    // The page on screen started at the last start; the one before it at the one before.
    if (!m_starts.empty())
        m_starts.pop_back();
    m_shown = m_starts.empty() ? 0 : m_starts.back();
    if (!m_starts.empty())
        m_starts.pop_back();
    printpage(screen, document);
}

bool Pager::turn(const ParsedLine& line, Screen& screen, bool document)
{
    bool next =
        line.kind == LineKind::choose || (line.kind == LineKind::command && line.code == op::linedown);
    bool back = line.kind == LineKind::command && line.code == op::lineup;
    if (next) {
        if (more())
            printpage(screen, document);
        return true;
    }
    if (back) {
        backpage(screen, document);
        return true;
    }
    if (line.kind == LineKind::search || (line.kind == LineKind::unknown && line.word == "n" && line.argument.empty())) {
        find(line.kind == LineKind::search ? line.argument : std::string(), screen, document);
        return true;
    }
    if (line.kind == LineKind::escape) {
        // Esc skips the rest; a menu is then an ordinary menu again.
        if (document)
            m_shown = m_lines.size();
        else
            drop();
        return true;
    }
    return false;
}

void Pager::pagetoend(Screen& screen, KeyInput& keys)
{
    while (more()) {
        std::string line;
        bool interrupted = false;
        KeyInput::Read r = keys.readpagekey(prompt(), line, interrupted);
        if (r != KeyInput::Read::line) {
            // Esc has cleared the prompt; anything else leaves it on its line.
            if (r != KeyInput::Read::cancel || interrupted)
                screen.out() << '\n';
            break;
        }
        ParsedLine answer = parseline(line);
        if (answer.kind == LineKind::back || (answer.kind == LineKind::command && answer.code == op::up))
            break;
        if (answer.kind == LineKind::command && answer.code == op::lineup)
            backpage(screen, true);
        else if (answer.kind == LineKind::search || (answer.kind == LineKind::unknown && answer.word == "n"))
            find(answer.kind == LineKind::search ? answer.argument : std::string(), screen, true);
        else
            printpage(screen, true);
    }
    drop();
}
