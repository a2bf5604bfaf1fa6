#include "tty/keyinput.h"

#include <istream>
#include <ostream>
#include <poll.h>
#include <string.h>

#include "tty/commandline.h"
#include "tty/interrupt.h"
#include "tty/screen.h"

namespace {

constexpr int ctrl(char letter)
{
    return letter & 0x1f;
}

}

KeyInput::Read KeyInput::readline(const std::string& prompt, std::string& line, bool& interrupted)
{
    interrupted = false;
    if (m_ended)
        return Read::end;
    tty_presses = 0;
    tty_interrupted = 0;
    tty_atprompt = 1;
    // Shown only now: a Ctrl+C typed as soon as it appears belongs to this prompt.
    m_screen.out() << prompt;
    m_screen.out().flush();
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

KeyInput::Read KeyInput::readpagekey(const std::string& prompt, std::string& line, bool& interrupted)
{
    interrupted = false;
    if (!m_options.paging() || m_options.infd < 0)
        return readline(prompt, line, interrupted);
    // Keys typed quickly may already sit in the buffer, read there without
    // echo by an earlier key; they are keys too, not a line.
    bool buffered = m_in.rdbuf()->in_avail() > 0;
    termios saved{};
    bool raw = !buffered && ::tcgetattr(m_options.infd, &saved) == 0;
    if (!buffered && !raw)
        return readline(prompt, line, interrupted);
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
    m_screen.out() << prompt;
    m_screen.out().flush();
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
        m_screen.clearline();
        if (sequence.size() < 2 || (sequence[0] != '[' && sequence[0] != 'O'))
            return Read::cancel;
        line = "\033" + sequence;
        return Read::line;
    }
    if (key == ',' || key == ctrl('P')) {
        line = ',';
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
        m_screen.out() << m_screen.safe(line) << (complete ? "\n" : "");
        m_screen.out().flush();
        if (complete)
            return Read::line;
        std::string rest;
        Read r = readline(std::string(), rest, interrupted);
        if (r != Read::line)
            return r;
        line += rest;
        return Read::line;
    }
    // A paging key: the next page takes the prompt's place.
    m_screen.clearline();
    return Read::line;
}

void KeyInput::wipeconsumed()
{
    if (auto* typed = dynamic_cast<FdInBuf*>(m_in.rdbuf()))
        typed->wipeconsumed();
}

Quiet::Quiet(int fd) : m_fd(fd)
{
    if (m_fd < 0 || ::tcgetattr(m_fd, &m_saved) != 0) {
        m_fd = -1;
        return;
    }
    termios quiet = m_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(m_fd, TCSANOW, &quiet);
}

Quiet::~Quiet()
{
    if (m_fd >= 0)
        ::tcsetattr(m_fd, TCSANOW, &m_saved);
}

void wipe(std::string& typed)
{
    explicit_bzero(typed.data(), typed.size());
}
