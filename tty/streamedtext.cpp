#include "tty/streamedtext.h"

#include <cerrno>
#include <ostream>
#include <unistd.h>

void StreamedText::reset()
{
    m_held = -1;
    m_any = false;
    m_last = 0;
}

void StreamedText::write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (m_held >= 0) {
        char held = static_cast<char>(m_held);
        emit(std::string_view(&held, 1));
    }
    emit(bytes.substr(0, bytes.size() - 1));
    m_held = static_cast<unsigned char>(bytes.back());
}

void StreamedText::finish()
{
    if (m_any && m_last != '\n')
        emit("\n");
    reset();
}

void StreamedText::emit(std::string_view bytes)
{
    if (bytes.empty())
        return;
    m_any = true;
    m_last = bytes.back();
    m_out.flush();
    if (m_fd < 0) {
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    while (!bytes.empty()) {
        ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // An output that takes no more (a closed pipe) loses the rest, as
        // printing the file would.
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
