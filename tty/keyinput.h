#pragma once

#include <iosfwd>
#include <string>
#include <termios.h>

#include "tty/ttyoptions.h"

class Screen;

// The keyboard side of the terminal: typed lines, single keys at a paging
// prompt, and the end of input.
class KeyInput {
public:
    enum class Read { line, cancel, end };

    KeyInput(std::istream& in, Screen& screen, TtyOptions options)
        : m_in(in), m_screen(screen), m_options(options)
    {
    }

    // Reads one line; Esc alone is cancel, and so is Ctrl+C during the wait,
    // which also sets interrupted.
    // The prompt is shown once Ctrl+C counts as cancelling it.
    Read readline(const std::string& prompt, std::string& line, bool& interrupted);
    // At a --More-- prompt on a terminal one key pages: space, Enter, "." or
    // an arrow; any other key starts a command line, "q" among them. The
    // prompt is shown only once the terminal reads keys, so a key typed as
    // soon as it appears is never echoed by the terminal itself.
    Read readpagekey(const std::string& prompt, std::string& line, bool& interrupted);

    // Overwrites what the input buffer still holds of the lines already read,
    // so a hidden field's text does not linger there.
    void wipeconsumed();

    // Input has ended: every later read answers end.
    bool ended() const { return m_ended; }
    bool interminal() const { return m_options.interminal; }
    // The descriptor whose echo a hidden field switches off; -1 when input is no terminal.
    int echofd() const { return m_options.interminal ? m_options.infd : -1; }

private:
    std::istream& m_in;
    Screen& m_screen;
    TtyOptions m_options;
    bool m_ended = false;
};

// Terminal echo switched off for as long as it lives (hidden fields).
class Quiet {
public:
    explicit Quiet(int fd);
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    bool active() const { return m_fd >= 0; }

private:
    int m_fd;
    termios m_saved{};
};

// Overwrites what was typed into a hidden field, so it does not linger in memory.
void wipe(std::string& typed);
