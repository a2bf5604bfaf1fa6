#pragma once

#include <csignal>
#include <streambuf>

// Raised by Ctrl+C; a prompt that sees it treats its read as interrupted.
inline volatile std::sig_atomic_t tty_interrupted = 0;
// Set while the front end waits for a typed line, so Ctrl+C there is not
// taken as an interrupt of an operation.
inline volatile std::sig_atomic_t tty_atprompt = 0;
// Ctrl+C presses since the last prompt; reset by every prompt.
inline volatile std::sig_atomic_t tty_presses = 0;

// Ctrl+C during an operation presses Cancel; a read waiting at a prompt ends,
// while other interrupted calls (output above all) are restarted. Pressing
// it three times while an operation ignores it ends the program, so nothing
// can hang it for good.
void installinterrupt();

// Keeps the terminal's settings as they are now and puts them back when a
// signal ends the program at once (quit, a second hang-up or terminate)
// while a prompt has switched echo or line editing off; such a signal, and
// the third Ctrl+C, also remove the temporary files first. fd need not be a
// terminal.
void restoreterminalonsignal(int fd);

// Standard input read with read(2) once poll(2) says it is ready: a wait
// interrupted by Ctrl+C ends as end of input once (the stream's state can be
// cleared and reading goes on); so does one interrupted by a signal that
// ends the program; a wait interrupted by another signal goes on.
class FdInBuf final : public std::streambuf {
public:
    explicit FdInBuf(int fd) : m_fd(fd) {}
    // Overwrites the bytes already taken from the buffer (a typed password),
    // keeping those typed ahead that are still to be read.
    void wipeconsumed();

protected:
    int_type underflow() override;

private:
    int m_fd;
    char m_buffer[4096];
};
