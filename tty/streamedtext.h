#pragma once

#include <iosfwd>
#include <string_view>

// Prints a text file's bytes as they arrive the way a window shows the
// finished file (without its last byte, the last line ended), so that what
// goes out is what printing the local copy afterwards would have printed.
// Bytes go to the descriptor fd straight (-1: through out), out flushed first.
class StreamedText {
public:
    StreamedText(std::ostream& out, int fd) : m_out(out), m_fd(fd) {}

    // A new text begins.
    void reset();
    void write(std::string_view bytes);
    // The text is in: the last byte held back is dropped, and a last line
    // without its line feed gets one.
    void finish();

private:
    void emit(std::string_view bytes);

    std::ostream& m_out;
    int m_fd;
    // The last byte so far, held back: the end of the text drops it.
    int m_held = -1;
    bool m_any = false;
    char m_last = 0;
};
