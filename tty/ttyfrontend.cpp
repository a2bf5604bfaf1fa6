#include "tty/ttyfrontend.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <functional>
#include <ostream>
#include <string_view>
#include <utility>

#include "engine/debuglog.h"
#include "engine/handoff.h"
#include "engine/node.h"
#include "tty/pagesource.h"
#include "tty/textlayout.h"

namespace {

// The nanosecond part may be negative, which the seconds make up for: from 1.95 s to 2.10 s is
// 1000 - 850 = 150.
long millis(const std::timespec& from, const std::timespec& to)
{
    return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

}

void TtyWindow::clear()
{
    // A document replaced before anyone waited for it is printed to its end now.
    if (m_docpending)
        m_owner.startdocument(*this, true);
    m_rows.clear();
    m_selected = 0;
    m_docstreamed = false;
    m_menupending = true;
    m_pointerpending = false;
    m_pager.drop();
    m_doctext.clear();
    m_docfile = DocFile();
}

void TtyWindow::addline(const String& line)
{
    m_rows.add(line.str());
}

void TtyWindow::selectrow(int row)
{
    bool moved = row != m_selected;
    m_selected = row;
    // A pending menu will show the arrow itself, so a separate pointer line is needed only when
    // the menu is already out.
    if (!m_menupending && moved && row > 0)
        m_pointerpending = true;
}

void TtyWindow::settext(String text)
{
    if (!document()) {
        m_text = std::move(text.str());
        return;
    }
    std::string shown = std::move(text.str());
    // A document shown once more before it was printed, as the start shows
    // its first window again, is printed once.
    if (m_docpending && !m_docfile.isopen() && shown == m_doctext)
        return;
    if (m_docpending)
        m_owner.startdocument(*this, true);
    m_docfile = DocFile();
    m_docstreamed = false;
    m_doctext = std::move(shown);
    m_docpending = true;
}

bool TtyWindow::showfile(const String& file)
{
    // The file is held open and read where the user is, never whole.
    DocFile doc;
    if (!document() || !doc.open(file))
        return false;
    // Shown once more before it was printed, it is printed once, as settext does.
    if (m_docpending && doc.samefile(m_docfile))
        return true;
    if (m_docpending)
        m_owner.startdocument(*this, true);
    m_doctext.clear();
    m_docfile = std::move(doc);
    m_docstreamed = m_owner.takestreamed(file);
    m_docpending = true;
    return true;
}

TtyFrontEnd::TtyFrontEnd(std::istream& in, std::ostream& out, TtyOptions options)
    : m_options(options),
      m_screen(out, options),
      m_keys(in, m_screen, options),
      m_dialogs(m_screen, m_keys),
      m_streaming(m_screen.out(), options.outfd)
{
    setfrontend(this);
}

TtyFrontEnd::~TtyFrontEnd()
{
    closeallwindows();
    m_screen.keeptransient();
    m_screen.out().flush();
    setfrontend(nullptr);
}

void TtyFrontEnd::closeallwindows()
{
    // The trees may still talk to the user while they go (saving read marks).
    while (!m_windows.empty()) {
        m_windows.back()->deletetree();
        m_windows.pop_back();
    }
    m_lastmenu = nullptr;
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
    // A later window could be given the same address and be mistaken for the menu printed last.
    if (m_lastmenu == it->get())
        m_lastmenu = nullptr;
    m_windows.erase(it);
}

Window* TtyFrontEnd::activewindow()
{
    return m_windows.empty() ? nullptr : m_windows.back().get();
}

void TtyFrontEnd::flush(bool modal)
{
    // The menu goes before the pointer: printmenu() draws the arrow and clears m_pointerpending,
    // so the same row is not printed a second time.
    for (auto& w : m_windows) {
        if (w->m_menupending)
            printmenu(*w);
        if (w->m_pointerpending)
            printpointer(*w);
        if (w->m_docpending)
            startdocument(*w, modal);
    }
    m_screen.out().flush();
}

namespace {

// The room the row numbers take: the widest one's digits, at least two.
std::size_t numberwidth(const TtyWindow& w)
{
    return std::max<std::size_t>(2, std::to_string(w.rowcount()).size());
}

// Appends row i as the menu shows it, with its line end; width from numberwidth.
void appendrow(std::string& out, const TtyWindow& w, std::size_t i, std::size_t width)
{
    char number[24];
    std::string_view digits(number, static_cast<std::size_t>(std::to_chars(number, std::end(number), i + 1).ptr - number));
    out += static_cast<int>(i + 1) == w.selectedrow() ? "--> " : "    ";
    // width must not be below the number of digits, or the unsigned subtraction wraps;
    // numberwidth() sees to that. Selected row 5 holding " Inbox" at width 2 becomes "-->  5.
    // Inbox".
    out.append(width - digits.size(), ' ');
    out += digits;
    out += '.';
    // Rows begin with the item's type character, a blank for most items.
    std::string_view row = w.row(i);
    if (row.empty() || row.front() != ' ')
        out += ' ';
    out += row;
    out += '\n';
}

// The menu's lines from its caption on, each made when it is asked for.
class MenuLines final : public PageSource {
public:
    MenuLines(const TtyWindow& w, bool lead) : m_window(w), m_width(numberwidth(w))
    {
        if (lead)
            m_head.emplace_back();
        m_head.push_back(w.caption());
        std::vector<std::string_view> info = splitlines(w.text());
        // The information block starts with a line break before its first line.
        if (!info.empty() && info.front().empty())
            info.erase(info.begin());
        m_head.insert(m_head.end(), info.begin(), info.end());
    }
    std::uint64_t end() const override { return m_head.size() + static_cast<std::size_t>(m_window.rowcount()); }
    bool line(std::uint64_t& pos, std::string& text) override
    {
        text.clear();
        if (!append(pos, text))
            return false;
        text.pop_back();
        return true;
    }
    // Appends the line at pos and its line feed to text; pos moves to the next.
    bool append(std::uint64_t& pos, std::string& text) const
    {
        if (pos >= end())
            return false;
        std::size_t at = static_cast<std::size_t>(pos++);
        if (at >= m_head.size()) {
            appendrow(text, m_window, at - m_head.size(), m_width);
            return true;
        }
        text += m_head[at];
        text += '\n';
        return true;
    }

private:
    const TtyWindow& m_window;
    std::size_t m_width;
    std::vector<std::string> m_head;
};

// The menu's text from its caption on, handed to put in blocks of whole lines.
template <typename Put>
void menutext(const TtyWindow& w, bool lead, Put put)
{
    MenuLines lines(w, lead);
    std::string block;
    for (std::uint64_t pos = 0; lines.append(pos, block);) {
        if (block.size() >= 65536) {
            put(block);
            block.clear();
        }
    }
    put(block);
}

}

std::size_t TtyWindow::digest(bool lead) const
{
    std::hash<std::string_view> hash;
    std::size_t h = 0;
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15U + (h << 6) + (h >> 2); };
    mix(m_rows.digest());
    mix(hash(m_caption));
    mix(hash(m_text));
    mix(static_cast<std::size_t>(m_selected));
    mix(lead ? 1 : 0);
    return h;
}

void TtyFrontEnd::printmenu(TtyWindow& w)
{
    w.m_menupending = false;
    w.m_pointerpending = false;
    bool lead = m_screen.printed();
    // Shown again unchanged right after itself, it would only repeat what is on screen.
    std::size_t digest = w.digest(lead);
    if (m_lastmenu == &w && w.m_lastprinted == digest)
        return;
    m_screen.setprinted();
    m_lastmenu = &w;
    w.m_lastprinted = digest;
    if (!m_options.paging()) {
        // Only printed: the text goes out as it is made, never whole.
        menutext(w, lead, [this](std::string& block) {
            m_screen.makesafe(block);
            m_screen.print() << block;
        });
        return;
    }
    // A menu longer than the screen is paged like a document: only a
    // screenful of its lines is measured, and a row is escaped when it is printed.
    auto lines = std::make_unique<MenuLines>(w, lead);
    std::size_t columns = static_cast<std::size_t>(std::max(1, m_screen.columns()));
    int room = m_screen.rows() - 1;
    int height = 0;
    std::string line;
    for (std::uint64_t pos = 0; height <= room && lines->line(pos, line);)
        height += screenheight(m_screen.safe(line), columns);
    if (height > room) {
        w.m_pager.start(std::move(lines), 0);
        w.m_pager.printpage(m_screen, w.document() != nullptr);
        return;
    }
    std::ostream& out = m_screen.print();
    for (std::uint64_t pos = 0; lines->line(pos, line);)
        out << m_screen.safe(line) << '\n';
}

void TtyFrontEnd::printpointer(TtyWindow& w)
{
    w.m_pointerpending = false;
    if (w.m_selected < 1 || w.m_selected > w.rowcount())
        return;
    std::string row;
    appendrow(row, w, static_cast<std::size_t>(w.m_selected - 1), numberwidth(w));
    m_screen.makesafe(row);
    m_screen.print() << row;
    // The menu is no longer the last thing on screen, so showing it again must print it even if
    // unchanged.
    m_lastmenu = nullptr;
}

void TtyFrontEnd::begindocument()
{
    m_lastmenu = nullptr;
    if (m_screen.printed())
        m_screen.print() << '\n';
    m_screen.setprinted();
}

void TtyFrontEnd::begin()
{
    // What is shown and not printed yet goes first, as it would have.
    flush(false);
    begindocument();
    m_screen.out().flush();
    m_streaming.reset();
    m_streamedfile.clear();
}

void TtyFrontEnd::end(const String& file)
{
    m_streaming.finish();
    m_screen.out().flush();
    m_streamedfile = file.str();
}

bool TtyFrontEnd::takestreamed(const String& file)
{
    if (m_streamedfile.empty() || file.str() != m_streamedfile)
        return false;
    m_streamedfile.clear();
    return true;
}

void TtyFrontEnd::startdocument(TtyWindow& w, bool modal)
{
    w.m_docpending = false;
    // Printed as it arrived: the file holds nothing that has not gone out.
    if (std::exchange(w.m_docstreamed, false) && w.m_docfile.isopen())
        return;
    begindocument();
    const std::string& text = w.m_doctext;
    if (w.m_docfile.isopen() && printsonly()) {
        w.m_docfile.print(m_screen.out(), m_options.outfd);
        if (w.m_docfile.length() > 0 && !w.m_docfile.endsinline())
            m_screen.out() << '\n';
        m_screen.out().flush();
        return;
    }
    if (w.m_docfile.isopen() && !m_options.paging()) {
        // Escaped a line at a time as it is read, so the text is never held whole.
        FileLines lines(w.m_docfile);
        std::ostream& out = m_screen.print();
        std::string line;
        for (std::uint64_t pos = 0; w.m_docfile.length() > 0 && lines.line(pos, line);) {
            out << m_screen.safe(line);
            if (lines.fed() || !lines.more(pos))
                out << '\n';
        }
        out.flush();
        return;
    }
    if (!m_options.paging()) {
        m_screen.printtext(text);
        if (!text.empty() && text.back() != '\n')
            m_screen.out() << '\n';
        m_screen.out().flush();
        return;
    }
    std::unique_ptr<PageSource> lines;
    if (w.m_docfile.isopen())
        lines = std::make_unique<FileLines>(w.m_docfile);
    else
        lines = std::make_unique<TextLines>(text);
    w.m_pager.start(std::move(lines), static_cast<std::size_t>(std::max(1, m_screen.columns())));
    w.m_pager.printpage(m_screen, w.document() != nullptr);
    if (modal)
        w.m_pager.pagetoend(m_screen, m_keys);
}

void TtyFrontEnd::waitevent()
{
    flush(false);
    if (m_keys.ended()) {
        store(Command(op::quit));
        return;
    }
    TtyWindow* w = m_windows.empty() ? nullptr : m_windows.back().get();
    // A document or a long menu being paged: keys turn its pages, at --More--
    // and, for a document, at --Done--.
    bool paged = w && w->m_pager.active();
    // The prompt stays empty when input is no terminal and no page is left to turn, so a
    // transcript carries no bare ">".
    std::string prompt;
    if (paged && w->m_pager.more())
        prompt = w->m_pager.prompt();
    else if (m_options.interminal)
        prompt = w && w->document() ? "--Done-- " : "> ";
    m_screen.keeptransient();
    std::ostream& out = m_screen.out();
    std::string line;
    bool interrupted = false;
    KeyInput::Read r = KeyInput::Read::line;
    if (paged) {
        r = m_keys.readpagekey(prompt, line, interrupted);
    } else {
        r = m_keys.readline(prompt, line, interrupted);
    }
    if (r == KeyInput::Read::end) {
        if (!prompt.empty())
            out << '\n';
        store(Command(op::quit));
        return;
    }
    if (interrupted) {
        // Ctrl+C at the prompt interrupts nothing.
        out << '\n';
        return;
    }
    ParsedLine parsed;
    if (r == KeyInput::Read::cancel)
        parsed.kind = LineKind::escape;
    else
        parsed = parseline(line);
    // turn() takes what moves or skips the pages; a row number typed at --More--, for one, goes on
    // to handle().
    if (paged && w->m_pager.turn(parsed, m_screen, w->document() != nullptr))
        return;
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
    case LineKind::search:
        m_screen.error("There is no page to search here; \"/\" finds text in a document being paged.");
        return;
    case LineKind::unknown:
        break;
    }
    m_screen.error("Unknown command \"" + carets(line.word) + "\"; type ? for help.");
}

void TtyFrontEnd::chooserow(long row)
{
    TtyWindow* w = m_windows.empty() ? nullptr : m_windows.back().get();
    // The range is tested first, so row is known to fit an int before the casts. A result below 0
    // from itemforrow() refuses a row with no item to choose.
    if (!w || row < 1 || row > w->rowcount() || w->itemforrow(static_cast<int>(row)) < 0) {
        m_screen.error("There is no row " + std::to_string(row) + ".");
        return;
    }
    bool shown = w->document() != nullptr;
    int index = w->chooserow(static_cast<int>(row));
    // As a click on the row would, the pointer moves there too.
    w->m_selected = static_cast<int>(row);
    if (shown)
        w->m_pager.drop();
    debug("About to choose with row of " + std::to_string(index));
    store(Command(op::choose));
}

void TtyFrontEnd::closeactive()
{
    if (m_windows.size() < 2) {
        m_screen.error("This is the only window; type quit to leave.");
        return;
    }
    closewindow(m_windows.back().get());
    // Back in the previous window: show again where the user is.
    TtyWindow& w = *m_windows.back();
    // A document with something to show is printed again from its start, so its old paging
    // position is dropped; otherwise the menu is shown.
    if (w.document() && (!w.m_doctext.empty() || w.m_docfile.length() > 0)) {
        w.m_pager.drop();
        w.m_docpending = true;
    } else {
        w.m_menupending = true;
    }
}

bool TtyFrontEnd::handoff(const Handoff& place)
{
    flush(false);
    std::string line = place.description().str();
    m_screen.makesafe(line);
    m_screen.print() << line << '\n';
    m_lastmenu = nullptr;
    return false;
}

void TtyFrontEnd::showstatusline(const String& text)
{
    m_statustext = text.str();
    if (!m_options.outterminal)
        return;
    if (!text.empty())
        m_screen.transient(m_statustext);
    else if (m_screen.transientshown())
        m_screen.transient("");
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
    // The first call only starts both clocks. If that was at 0 ms, a call at 150 draws nothing,
    // one at 210 draws, one at 260 comes too soon after it, and one at 320 draws again.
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
    m_screen.transient(line);
}

void TtyFrontEnd::arrowcursor()
{
    if (m_spinning) {
        m_spinning = false;
        // A spinner that was drawn gives way to the plain status text; with no status the line is
        // just cleared.
        if (m_screen.transientshown())
            m_screen.transient(m_statustext);
    }
    // Whatever the work left pending is printed now, not only at the next waitevent().
    flush(false);
}

// The dialogs read from the same m_keys as waitevent(), so input that ends inside one also makes
// the next waitevent() store quit.
bool TtyFrontEnd::doaskline(const String& prompt, String& value)
{
    return m_dialogs.askline(prompt, value);
}

int TtyFrontEnd::doform(const String& title, Form& form)
{
    return m_dialogs.form(title, form);
}

bool TtyFrontEnd::doconfirm(const String& question)
{
    return m_dialogs.confirm(question);
}

CertChoice TtyFrontEnd::docertificate(const CertQuestion& question)
{
    return m_dialogs.certificate(question);
}

void TtyFrontEnd::domessage(const String& text)
{
    m_dialogs.message(text);
}

bool TtyFrontEnd::dosavedialog(String& name)
{
    return m_dialogs.savedialog(name);
}

StartupChoice TtyFrontEnd::dostartupform()
{
    return m_dialogs.startupform();
}

void TtyFrontEnd::doconfigdialog(const std::function<void()>& hosts)
{
    m_dialogs.configdialog(hosts);
}

bool TtyFrontEnd::dohostsdialog(HostFields& fields)
{
    return m_dialogs.hostsdialog(fields);
}
