#include "tty/pager.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "engine/command.h"
#include "tty/commandline.h"
#include "tty/screen.h"
#include "tty/textlayout.h"

void Pager::start(std::unique_ptr<PageSource> source, std::size_t columns)
{
    m_source = std::move(source);
    m_columns = columns;
    m_starts.clear();
    m_at = Spot();
}

void Pager::drop()
{
    m_source.reset();
    m_starts = std::vector<Spot>();
    m_at = Spot();
}

std::string Pager::prompt() const
{
    std::uint64_t end = m_source ? m_source->end() : 0;
    std::uint64_t percent = end == 0 ? 100 : std::min<std::uint64_t>(100, m_at.pos * 100 / end);
    return "--More--(" + std::to_string(percent) + "%) ";
}

void Pager::printpage(Screen& screen, bool document)
{
    int room = std::max(1, screen.rows() - 1);
    std::size_t columns = static_cast<std::size_t>(std::max(1, screen.columns()));
    m_starts.push_back(m_at);
    int used = 0;
    std::ostream& out = screen.print();
    std::string line;
    bool full = false;
    while (!full && more()) {
        std::uint64_t next = m_at.pos;
        m_source->line(next, line);
        std::string shown = screen.safe(line);
        std::vector<std::string_view> pieces{std::string_view(shown)};
        if (m_columns > 0)
            pieces = wraplines(pieces, m_columns);
        for (std::string_view piece : pieces) {
            std::size_t offset = static_cast<std::size_t>(piece.data() - shown.data());
            if (offset < m_at.skip)
                continue;
            int height = screenheight(piece, columns);
            if (used > 0 && used + height > room) {
                // The next page starts with this piece: inside the line, or at its start.
                m_at.skip = offset;
                full = true;
                break;
            }
            printpiece(out, piece);
            used += height;
        }
        if (!full)
            m_at = Spot{next, 0};
    }
    out.flush();
    // A menu paged to its end is an ordinary menu again: Enter chooses.
    if (!document && !more())
        drop();
}

namespace {

// Where text is in line, letters matched without regard to case; npos when not.
std::size_t findin(std::string_view line, std::string_view text)
{
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto it = std::search(line.begin(), line.end(), text.begin(), text.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    return it == line.end() ? std::string_view::npos : static_cast<std::size_t>(it - line.begin());
}

}

void Pager::printpiece(std::ostream& out, std::string_view piece) const
{
    std::size_t at = m_pattern.empty() ? std::string_view::npos : findin(piece, m_pattern);
    while (at != std::string_view::npos) {
        out << piece.substr(0, at) << "\x1b[7m" << piece.substr(at, m_pattern.size()) << "\x1b[27m";
        piece.remove_prefix(at + m_pattern.size());
        at = findin(piece, m_pattern);
    }
    out << piece << '\n';
}

bool Pager::find(const std::string& text, Screen& screen, bool document)
{
    if (!text.empty())
        m_pattern = text;
    if (m_pattern.empty()) {
        screen.error("Nothing to find yet: type / and the text.");
        return false;
    }
    // From the line after the one the page on screen begins with, a line at a time from the source.
    std::uint64_t pos = m_starts.empty() ? 0 : m_starts.back().pos;
    std::string line;
    if (!m_source->line(pos, line))
        pos = m_source->end();
    for (std::uint64_t at = pos; m_source->more(at) && m_source->line(pos, line); at = pos)
        if (findin(line, m_pattern) != std::string_view::npos) {
            m_at = Spot{at, 0};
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
    m_at = m_starts.empty() ? Spot() : m_starts.back();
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
            m_at = Spot{std::max<std::uint64_t>(m_source->end(), 1), 0};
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
