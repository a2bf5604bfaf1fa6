#include "tty/ttyfrontend.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <istream>
#include <poll.h>
#include <ostream>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/node.h"
#include "tty/interrupt.h"

namespace {

// The engine separates lines with CR LF; a terminal wants line feeds.
std::string unixlines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

std::vector<std::string> splitlines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string lowered(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A prompt made of a label and the value that an empty answer keeps.
std::string labelled(std::string_view label, std::string_view value)
{
    std::string out(label);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    bool punctuated = !out.empty() && (out.back() == ':' || out.back() == '?');
    if (!value.empty()) {
        out += " [";
        out += value;
        out += ']';
    }
    if (!punctuated)
        out += ':';
    out += ' ';
    return out;
}

// A message is one line however many its text has.
std::string oneline(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// Control characters in caret notation (Esc as ^[), so that text typed or
// sent by a server cannot act on the terminal; keep names those left alone.
std::string carets(std::string_view text, std::string_view keep = {})
{
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 || u == 0x7f) && keep.find(c) == std::string_view::npos) {
            out += '^';
            out += static_cast<char>(u ^ 0x40);
        } else {
            out += c;
        }
    }
    return out;
}

// Lines longer than the screen is wide broken at their last blank that fits,
// so the terminal does not cut words in two; a word wider than the screen is
// cut at its edge.
std::vector<std::string> wraplines(const std::vector<std::string>& lines, std::size_t columns)
{
    std::vector<std::string> out;
    for (const std::string& whole : lines) {
        std::string_view line = whole;
        while (line.size() > columns) {
            std::size_t cut = line.rfind(' ', columns);
            std::size_t next = cut;
            while (cut > 0 && cut != std::string_view::npos && line[cut - 1] == ' ')
                --cut;
            if (cut == 0 || cut == std::string_view::npos) {
                cut = columns;
                next = columns;
            } else {
                while (next < line.size() && line[next] == ' ')
                    ++next;
            }
            out.emplace_back(line.substr(0, cut));
            line.remove_prefix(next);
        }
        out.emplace_back(line);
    }
    return out;
}

// How many screen lines a line takes when the terminal wraps it.
int screenheight(const std::string& line, std::size_t columns)
{
    return static_cast<int>(std::max<std::size_t>(1, (line.size() + columns - 1) / columns));
}

// Terminal echo switched off for as long as it lives (hidden fields).
class Quiet {
public:
    explicit Quiet(int fd) : m_fd(fd)
    {
        if (m_fd < 0 || ::tcgetattr(m_fd, &m_saved) != 0) {
            m_fd = -1;
            return;
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(m_fd, TCSANOW, &quiet);
    }
    ~Quiet()
    {
        if (m_fd >= 0)
            ::tcsetattr(m_fd, TCSANOW, &m_saved);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    bool active() const { return m_fd >= 0; }

private:
    int m_fd;
    termios m_saved{};
};

constexpr int ctrl(char letter)
{
    return letter & 0x1f;
}

long millis(const std::timespec& from, const std::timespec& to)
{
    return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

constexpr std::array<const char*, 16> hostlabels{
    "Initial Host:", "Port:", "Initial Path:", "NNTP Host:",    "Alias Host:",   "Port:",
    "Help Host:",    "Port:", "Help Path:",    "Account Host:", "Port:",         "Mail Host:",
    "Port:",         "Mail Path:", "Firewall Host:", "Port:",
};

}

void TtyWindow::clear()
{
    // A document replaced before anyone waited for it is printed to its end now.
    if (m_document)
        m_owner.startdocument(*this, true);
    m_rows.clear();
    m_selected = 0;
    m_menupending = true;
    m_pointerpending = false;
    droppages();
    m_doctext.clear();
}

void TtyWindow::droppages()
{
    m_pages.clear();
    m_starts.clear();
    m_shown = 0;
}

void TtyWindow::addline(const String& line)
{
    m_rows.push_back(line.str());
}

void TtyWindow::selectrow(int row)
{
    bool moved = row != m_selected;
    m_selected = row;
    if (!m_menupending && moved && row > 0)
        m_pointerpending = true;
}

void TtyWindow::settext(const String& text)
{
    if (!document()) {
        m_text = unixlines(text.str());
        return;
    }
    if (m_document)
        m_owner.startdocument(*this, true);
    m_doctext = unixlines(text.str());
    m_document = m_doctext;
}

TtyFrontEnd::TtyFrontEnd(std::istream& in, std::ostream& out, TtyOptions options)
    : m_in(in), m_out(out), m_options(options)
{
    setfrontend(this);
}

TtyFrontEnd::~TtyFrontEnd()
{
    // The trees may still talk to the user while they go (saving read marks).
    while (!m_windows.empty()) {
        m_windows.back()->deletetree();
        m_windows.pop_back();
    }
    if (m_transient)
        m_out << '\n';
    m_out.flush();
    setfrontend(nullptr);
}

Window* TtyFrontEnd::newwindow()
{
    m_windows.push_back(std::make_unique<TtyWindow>(*this));
    return m_windows.back().get();
}

void TtyFrontEnd::closewindow(Window* window)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(),
                           [window](const auto& w) { return w.get() == window; });
    if (it == m_windows.end())
        return;
    (*it)->deletetree();
    if (m_lastmenu == it->get())
        m_lastmenu = nullptr;
    m_windows.erase(it);
}

Window* TtyFrontEnd::activewindow()
{
    return m_windows.empty() ? nullptr : m_windows.back().get();
}

std::string TtyFrontEnd::safe(std::string_view text) const
{
    return m_options.outterminal ? carets(text, "\n\t") : std::string(text);
}

std::ostream& TtyFrontEnd::print()
{
    if (m_transient) {
        m_out << "\r\033[K";
        m_transient = false;
    }
    return m_out;
}

void TtyFrontEnd::transient(const std::string& text)
{
    std::string shown = safe(oneline(text));
    std::size_t room = static_cast<std::size_t>(std::max(1, screencolumns() - 1));
    if (shown.size() > room)
        shown.resize(room);
    m_out << '\r' << shown << "\033[K";
    m_out.flush();
    m_transient = !shown.empty();
}

int TtyFrontEnd::screenrows() const
{
    winsize size{};
    if (m_options.outfd >= 0 && ::ioctl(m_options.outfd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0)
        return size.ws_row;
    return m_options.rows;
}

int TtyFrontEnd::screencolumns() const
{
    winsize size{};
    if (m_options.outfd >= 0 && ::ioctl(m_options.outfd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return m_options.columns;
}

void TtyFrontEnd::flush(bool modal)
{
    for (auto& w : m_windows) {
        if (w->m_menupending)
            printmenu(*w);
        if (w->m_pointerpending)
            printpointer(*w);
        if (w->m_document)
            startdocument(*w, modal);
    }
    m_out.flush();
}

namespace {

std::string rowline(const std::vector<std::string>& rows, int selected, std::size_t i)
{
    std::size_t width = std::max<std::size_t>(2, std::to_string(rows.size()).size());
    std::string number = std::to_string(i + 1);
    std::string out = static_cast<int>(i + 1) == selected ? "--> " : "    ";
    out.append(width - number.size(), ' ');
    out += number;
    out += '.';
    // Rows begin with the item's type character, a blank for most items.
    if (rows[i].empty() || rows[i].front() != ' ')
        out += ' ';
    out += rows[i];
    return out;
}

}

void TtyFrontEnd::printmenu(TtyWindow& w)
{
    w.m_menupending = false;
    w.m_pointerpending = false;
    std::string shown;
    if (m_printed)
        shown += '\n';
    shown += w.m_caption + '\n';
    std::vector<std::string> info = splitlines(w.m_text);
    // The information block starts with a line break before its first line.
    if (!info.empty() && info.front().empty())
        info.erase(info.begin());
    for (const std::string& line : info)
        shown += line + '\n';
    for (std::size_t i = 0; i < w.m_rows.size(); ++i)
        shown += rowline(w.m_rows, w.m_selected, i) + '\n';
    shown = safe(shown);
    // Shown again unchanged right after itself, it would only repeat what is on screen.
    if (m_lastmenu == &w && w.m_lastprinted == shown)
        return;
    m_printed = true;
    m_lastmenu = &w;
    w.m_lastprinted = shown;
    if (paging()) {
        // A menu longer than the screen is paged like a document.
        std::vector<std::string> lines = splitlines(shown);
        std::size_t columns = static_cast<std::size_t>(std::max(1, screencolumns()));
        int height = 0;
        for (const std::string& line : lines)
            height += screenheight(line, columns);
        if (height > screenrows() - 1) {
            w.m_pages = std::move(lines);
            w.m_starts.clear();
            w.m_shown = 0;
            printpage(w);
            return;
        }
    }
    print() << shown;
}

void TtyFrontEnd::printpointer(TtyWindow& w)
{
    w.m_pointerpending = false;
    if (w.m_selected < 1 || w.m_selected > w.rowcount())
        return;
    print() << safe(rowline(w.m_rows, w.m_selected, static_cast<std::size_t>(w.m_selected - 1))) << '\n';
    m_lastmenu = nullptr;
}

void TtyFrontEnd::startdocument(TtyWindow& w, bool modal)
{
    std::string text = safe(*w.m_document);
    w.m_document.reset();
    m_lastmenu = nullptr;
    if (m_printed)
        print() << '\n';
    m_printed = true;
    if (!paging()) {
        print() << text;
        if (!text.empty() && text.back() != '\n')
            m_out << '\n';
        m_out.flush();
        return;
    }
    w.m_pages = wraplines(splitlines(text), static_cast<std::size_t>(std::max(1, screencolumns())));
    w.m_starts.clear();
    w.m_shown = 0;
    printpage(w);
    if (!modal)
        return;
    // Nothing will wait for this document once it is replaced: page it here.
    while (w.m_shown < w.m_pages.size()) {
        std::string line;
        bool interrupted = false;
        m_out << moreprompt(w);
        m_out.flush();
        Read r = readmore(line, interrupted);
        if (r != Read::line) {
            // Esc has cleared the prompt; anything else leaves it on its line.
            if (r != Read::cancel || interrupted)
                m_out << '\n';
            break;
        }
        ParsedLine answer = parseline(line);
        if (answer.kind == LineKind::back || (answer.kind == LineKind::command && answer.code == op::up))
            break;
        if (answer.kind == LineKind::command && answer.code == op::lineup)
            backpage(w);
        else
            printpage(w);
    }
    w.droppages();
}

void TtyFrontEnd::printpage(TtyWindow& w)
{
    int room = std::max(1, screenrows() - 1);
    std::size_t columns = static_cast<std::size_t>(std::max(1, screencolumns()));
    w.m_starts.push_back(w.m_shown);
    int used = 0;
    std::ostream& out = print();
    while (w.m_shown < w.m_pages.size()) {
        const std::string& line = w.m_pages[w.m_shown];
        int height = screenheight(line, columns);
        if (used > 0 && used + height > room)
            break;
        out << line << '\n';
        used += height;
        ++w.m_shown;
    }
    out.flush();
    // A menu paged to its end is an ordinary menu again: Enter chooses.
    if (!w.document() && w.m_shown >= w.m_pages.size()) {
        w.droppages();
    }
}

void TtyFrontEnd::backpage(TtyWindow& w)
{
    // The page on screen started at the last start; the one before it at the one before.
    if (!w.m_starts.empty())
        w.m_starts.pop_back();
    w.m_shown = w.m_starts.empty() ? 0 : w.m_starts.back();
    if (!w.m_starts.empty())
        w.m_starts.pop_back();
    printpage(w);
}

std::string TtyFrontEnd::moreprompt(const TtyWindow& w) const
{
    std::size_t total = std::max<std::size_t>(1, w.m_pages.size());
    return "--More--(" + std::to_string(w.m_shown * 100 / total) + "%) ";
}

TtyFrontEnd::Read TtyFrontEnd::readline(std::string& line, bool& interrupted)
{
    interrupted = false;
    if (m_ended)
        return Read::end;
    tty_presses = 0;
    tty_interrupted = 0;
    tty_atprompt = 1;
    bool got = static_cast<bool>(std::getline(m_in, line));
    bool stopped = tty_interrupted != 0;
    tty_atprompt = 0;
    tty_interrupted = 0;
    if (stopped && (!got || m_in.eof())) {
        m_in.clear();
        line.clear();
        interrupted = true;
        return Read::cancel;
    }
    if (!got) {
        m_ended = true;
        line.clear();
        return Read::end;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (trimmed(line) == "\033") {
        line.clear();
        return Read::cancel;
    }
    return Read::line;
}

TtyFrontEnd::Read TtyFrontEnd::readmore(std::string& line, bool& interrupted)
{
    interrupted = false;
    if (!paging() || m_options.infd < 0)
        return readline(line, interrupted);
    // Keys typed quickly may already sit in the buffer, read there without
    // echo by an earlier key; they are keys too, not a line.
    bool buffered = m_in.rdbuf()->in_avail() > 0;
    termios saved{};
    bool raw = !buffered && ::tcgetattr(m_options.infd, &saved) == 0;
    if (!buffered && !raw)
        return readline(line, interrupted);
    if (raw) {
        termios keys = saved;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        ::tcsetattr(m_options.infd, TCSANOW, &keys);
    }
    tty_presses = 0;
    tty_interrupted = 0;
    tty_atprompt = 1;
    int key = m_in.get();
    // Control keys without a meaning here would only put garbage on the line.
    while (key == 0x7f || (key >= 0 && key < 0x20 && key != 0x1b && key != '\n' && key != '\r' &&
                           key != ctrl('N') && key != ctrl('P') && key != ctrl('D')))
        key = m_in.get();
    // An arrow key arrives as Esc, "[" or "O", and a letter, all at once.
    std::string sequence;
    while (key == 0x1b && sequence.size() < 2) {
        pollfd more{m_options.infd, POLLIN, 0};
        if (m_in.rdbuf()->in_avail() <= 0 && ::poll(&more, 1, 30) <= 0)
            break;
        sequence += static_cast<char>(m_in.get());
    }
    bool stopped = tty_interrupted != 0;
    tty_atprompt = 0;
    tty_interrupted = 0;
    if (raw)
        ::tcsetattr(m_options.infd, TCSANOW, &saved);
    line.clear();
    if (key == std::char_traits<char>::eof()) {
        m_in.clear();
        if (stopped) {
            interrupted = true;
            return Read::cancel;
        }
        m_ended = true;
        return Read::end;
    }
    if (key == ctrl('D')) {
        // Ctrl+D ends the input here as it does at a line prompt.
        m_ended = true;
        return Read::end;
    }
    if (key == 0x1b) {
        m_out << "\r\033[K";
        if (sequence.size() < 2 || (sequence[0] != '[' && sequence[0] != 'O'))
            return Read::cancel;
        line = "\033" + sequence;
        return Read::line;
    }
    if (key == ',' || key == ctrl('P')) {
        line = ",";
    } else if (key != ' ' && key != '.' && key != '\n' && key != '\r' && key != ctrl('N')) {
        // The first key of a command: echo it and read the rest as a line
        // ("q" too, so that "quit" can still be typed here). Keys that came
        // with it were read without echo, so they are echoed here too.
        line = static_cast<char>(key);
        bool complete = false;
        while (!complete && m_in.rdbuf()->in_avail() > 0) {
            int c = m_in.get();
            complete = c == '\n';
            if (!complete && c != '\r')
                line += static_cast<char>(c);
        }
        m_out << safe(line) << (complete ? "\n" : "");
        m_out.flush();
        if (complete)
            return Read::line;
        std::string rest;
        Read r = readline(rest, interrupted);
        if (r != Read::line)
            return r;
        line += rest;
        return Read::line;
    }
    // A paging key: the next page takes the prompt's place.
    m_out << "\r\033[K";
    return Read::line;
}

TtyFrontEnd::Read TtyFrontEnd::ask(const std::string& prompt, std::string& line, bool hidden)
{
    if (m_ended)
        return Read::end;
    // A status on screen stays readable above the question.
    if (m_transient) {
        m_out << '\n';
        m_transient = false;
    }
    bool interrupted = false;
    Read r;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is seen.
        Quiet quiet(hidden && m_options.interminal ? m_options.infd : -1);
        m_out << safe(prompt);
        m_out.flush();
        r = readline(line, interrupted);
        if (quiet.active())
            m_out << '\n';
    }
    if (!m_options.interminal) {
        // What a terminal would have echoed, so a transcript reads as a session.
        if (r == Read::line && !hidden)
            m_out << line;
        m_out << '\n';
    } else if (interrupted) {
        m_out << '\n';
    }
    m_out.flush();
    m_printed = true;
    return r;
}

TtyFrontEnd::Read TtyFrontEnd::asktext(std::string& text)
{
    for (;;) {
        std::string line;
        Read r = ask("", line);
        if (r != Read::line)
            return r;
        if (line == ".")
            return Read::line;
        text += line == ".." ? "." : line;
        text += '\n';
    }
}

void TtyFrontEnd::waitevent()
{
    flush(false);
    if (m_ended) {
        store(Command(op::quit));
        return;
    }
    TtyWindow* w = m_windows.empty() ? nullptr : m_windows.back().get();
    // A document or a long menu being paged: keys turn its pages, at --More--
    // and, for a document, at --Done--.
    bool paged = w && !w->m_pages.empty();
    bool more = paged && w->m_shown < w->m_pages.size();
    std::string prompt;
    if (more)
        prompt = moreprompt(*w);
    else if (m_options.interminal)
        prompt = w && w->document() ? "--Done-- " : "> ";
    if (m_transient) {
        m_out << '\n';
        m_transient = false;
    }
    m_out << prompt;
    m_out.flush();
    std::string line;
    bool interrupted = false;
    Read r = paged ? readmore(line, interrupted) : readline(line, interrupted);
    if (r == Read::end) {
        if (!prompt.empty())
            m_out << '\n';
        store(Command(op::quit));
        return;
    }
    if (interrupted) {
        // Ctrl+C at the prompt interrupts nothing.
        m_out << '\n';
        return;
    }
    ParsedLine parsed;
    if (r == Read::cancel)
        parsed.kind = LineKind::escape;
    else
        parsed = parseline(line);
    if (paged) {
        bool next = parsed.kind == LineKind::choose ||
                    (parsed.kind == LineKind::command && parsed.code == op::linedown);
        bool back = parsed.kind == LineKind::command && parsed.code == op::lineup;
        if (next) {
            if (more)
                printpage(*w);
            return;
        }
        if (back) {
            backpage(*w);
            return;
        }
        if (parsed.kind == LineKind::escape) {
            // Esc skips the rest; a menu is then an ordinary menu again.
            if (w->document())
                w->m_shown = w->m_pages.size();
            else
                w->droppages();
            return;
        }
    }
    handle(parsed);
}

void TtyFrontEnd::handle(const ParsedLine& line)
{
    TtyWindow* w = m_windows.empty() ? nullptr : m_windows.back().get();
    Node* current = w ? (w->document() ? w->document() : w->menu()) : nullptr;
    // Going up from the top of a window that is not the only one closes it,
    // as leaving the window is all that is left to do there.
    bool attop = current && !current->hasparent() && m_windows.size() > 1;
    switch (line.kind) {
    case LineKind::choose:
        store(Command(op::choose));
        return;
    case LineKind::escape:
        return;
    case LineKind::row:
        chooserow(line.row);
        return;
    case LineKind::close:
        closeactive();
        return;
    case LineKind::back:
        if (!w || !w->document())
            break;
        if (attop)
            closeactive();
        else
            store(Command(op::up));
        return;
    case LineKind::command:
        if ((line.code == op::up || line.code == op::leave) && attop)
            closeactive();
        else
            store(Command(line.code, String(line.argument)));
        return;
    case LineKind::unknown:
        break;
    }
    error("Unknown command \"" + carets(line.word) + "\"; type ? for help.");
}

void TtyFrontEnd::chooserow(long row)
{
    TtyWindow* w = m_windows.empty() ? nullptr : m_windows.back().get();
    if (!w || row < 1 || row > w->rowcount() || w->itemforrow(static_cast<int>(row)) < 0) {
        error("There is no row " + std::to_string(row) + ".");
        return;
    }
    bool shown = w->document() != nullptr;
    int index = w->chooserow(static_cast<int>(row));
    // As a click on the row would, the pointer moves there too.
    w->m_selected = static_cast<int>(row);
    if (shown)
        w->droppages();
    debug("About to choose with row of " + std::to_string(index));
    store(Command(op::choose));
}

void TtyFrontEnd::closeactive()
{
    if (m_windows.size() < 2) {
        error("This is the only window; type quit to leave.");
        return;
    }
    closewindow(m_windows.back().get());
    // Back in the previous window: show again where the user is.
    TtyWindow& w = *m_windows.back();
    if (w.document() && !w.m_doctext.empty()) {
        w.droppages();
        w.m_document = w.m_doctext;
    } else {
        w.m_menupending = true;
    }
}

void TtyFrontEnd::error(const std::string& text)
{
    print() << "Error! " << safe(text) << '\n';
    m_out.flush();
}

void TtyFrontEnd::showstatusline(const String& text)
{
    m_statustext = text.str();
    if (!m_options.outterminal)
        return;
    if (!text.empty())
        transient(m_statustext);
    else if (m_transient)
        transient("");
}

void TtyFrontEnd::openwaitwindow()
{
    m_waiting = true;
}

void TtyFrontEnd::updatewaitwindow(const String&) {}

void TtyFrontEnd::closewaitwindow()
{
    m_waiting = false;
}

void TtyFrontEnd::busycursor(int)
{
    if (!m_options.outterminal)
        return;
    std::timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (!m_spinning) {
        m_spinning = true;
        m_busysince = now;
        m_lastspin = now;
        return;
    }
    // Quick work shows nothing; longer work turns the spinner a few times a second.
    if (millis(m_busysince, now) < 200 || millis(m_lastspin, now) < 100)
        return;
    m_lastspin = now;
    static constexpr char wheel[] = "|/-\\";
    std::string line(1, wheel[m_spin++ % 4]);
    line += ' ';
    line += m_statustext;
    if (m_waiting)
        line += "  (Ctrl+C cancels)";
    transient(line);
}

void TtyFrontEnd::arrowcursor()
{
    if (m_spinning) {
        m_spinning = false;
        if (m_transient)
            transient(m_statustext);
    }
    flush(false);
}

bool TtyFrontEnd::doaskline(const String& prompt, String& value)
{
    std::string line;
    if (ask(labelled(prompt.str(), value.str()), line) != Read::line)
        return false;
    if (!line.empty())
        value = String(line);
    return true;
}

int TtyFrontEnd::doform(const String& title, Form& form)
{
    print() << safe(title.str()) << '\n';
    for (const String& line : form.lines)
        m_out << safe(line.str()) << '\n';
    std::size_t count = form.fields.size();
    bool hastext = form.hastextfield();
    std::string body;
    if (hastext) {
        loadformtext(*form.fields.back().value, body);
        if (!body.empty() && body.back() != '\n')
            body += '\n';
    }
    std::vector<String> values;
    // What was typed into a hidden field does not outlive the form here.
    struct Wipe {
        std::vector<String>& values;
        const Form& form;
        ~Wipe()
        {
            for (std::size_t i = 0; i < values.size(); ++i)
                if (form.fields[i].hidden)
                    explicit_bzero(values[i].str().data(), values[i].str().size());
        }
    } wipe{values, form};
    for (std::size_t i = 0; i + (hastext ? 1 : 0) < count; ++i) {
        const FormField& field = form.fields[i];
        std::string line;
        std::string shown = field.hidden ? std::string() : field.value->str();
        Read r = ask(labelled(form.visiblelabel(i).str(), shown), line, field.hidden);
        if (r == Read::line)
            values.push_back(line.empty() ? *field.value : String(line.substr(0, 98)));
        if (field.hidden)
            explicit_bzero(line.data(), line.size());
        if (r != Read::line)
            return 0;
    }
    if (hastext) {
        print() << safe(form.visiblelabel(count - 1).str()) << '\n' << safe(body)
                << "(End the text with a line holding only \".\"; Esc cancels.)\n";
        if (asktext(body) != Read::line)
            return 0;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        *form.fields[i].value = values[i];
    if (hastext)
        storeformtext(*form.fields.back().value, body);
    return 1;
}

bool TtyFrontEnd::doconfirm(const String& question)
{
    std::string line;
    if (ask(question.str() + " (y/n) ", line) != Read::line)
        return false;
    std::string answer = lowered(trimmed(line));
    return answer == "y" || answer == "yes";
}

void TtyFrontEnd::domessage(const String& text)
{
    error(oneline(text.str()));
}

bool TtyFrontEnd::dosavedialog(String& name)
{
    std::string prompt = name.empty() ? "File Save As: " : "File Save As [" + name.str() + "]: ";
    std::string line;
    if (ask(prompt, line) != Read::line)
        return false;
    std::string_view path = trimmed(line);
    if (!path.empty())
        name = String(std::string(path));
    return true;
}

StartupChoice TtyFrontEnd::dostartupform()
{
    print() << "Startup\nWelcome to Morlo!\n";
    for (;;) {
        std::string line;
        if (ask("Login, Public, Config or Quit [Login]: ", line) != Read::line)
            return StartupChoice::quit;
        std::string answer = lowered(trimmed(line));
        if (answer.empty() || answer == "l" || answer == "login")
            return StartupChoice::login;
        if (answer == "p" || answer == "public")
            return StartupChoice::publicuse;
        if (answer == "c" || answer == "config")
            return StartupChoice::config;
        if (answer == "q" || answer == "quit")
            return StartupChoice::quit;
        print() << "Please answer Login, Public, Config or Quit.\n";
    }
}

void TtyFrontEnd::doconfigdialog(const std::function<void()>& hosts)
{
    print() << "Configuration\nMorlo Configuration Options\n";
    for (;;) {
        std::string line;
        if (ask("Hosts, Ok or Cancel [Ok]: ", line) != Read::line)
            return;
        std::string answer = lowered(trimmed(line));
        if (answer == "h" || answer == "hosts")
            hosts();
        else if (answer.empty() || answer == "o" || answer == "ok" || answer == "c" || answer == "cancel")
            return;
        else
            print() << "Please answer Hosts, Ok or Cancel.\n";
    }
}

bool TtyFrontEnd::dohostsdialog(HostFields& fields)
{
    print() << "Morlo Hosts\n";
    HostFields edited = fields;
    for (std::size_t i = 0; i < edited.size(); ++i) {
        std::string line;
        if (ask(labelled(hostlabels[i], edited[i].str()), line) != Read::line)
            return false;
        if (!line.empty())
            edited[i] = String(line.substr(0, 99));
    }
    fields = edited;
    return true;
}
