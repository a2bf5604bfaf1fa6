#include "mail/mailfile.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "mime/mimemessage.h"

namespace {

constexpr std::size_t buffersize = 256 * 1024;
constexpr char fromline[] = "From ";
constexpr std::size_t fromlength = 5;

}

MailFile::MailFile(const String& path) : m_path(path), m_buffer(ioblock(buffersize))
{
    m_descriptor = ::open(path.text(), O_RDONLY | O_CLOEXEC);
}

MailFile::~MailFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool MailFile::ensure(std::size_t n)
{
    if (m_end - m_pos >= n)
        return true;
    if (m_descriptor < 0 || m_eof)
        return false;
    // What is left goes just before a 64-byte boundary, where the read
    // then lands: the kernel copies to such a place at full speed.
    std::size_t left = m_end - m_pos;
    std::size_t to = (left + 63) / 64 * 64 - left;
    if (m_pos != to) {
        std::memmove(m_buffer.get() + to, m_buffer.get() + m_pos, left);
        m_base += static_cast<std::int64_t>(m_pos) - static_cast<std::int64_t>(to);
        m_pos = to;
        m_end = to + left;
    }
    while (m_end - m_pos < n && m_end < buffersize) {
        ssize_t got = ::read(m_descriptor, m_buffer.get() + m_end, buffersize - m_end);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_eof = true;
            break;
        }
        m_end += static_cast<std::size_t>(got);
    }
    return m_end - m_pos >= n;
}

bool MailFile::readline(String& line)
{
    std::string& out = line.str();
    out.clear();
    m_linestart = tell();
    m_cut = false;
    bool any = false;
    while (ensure(1)) {
        const char* start = m_buffer.get() + m_pos;
        std::size_t left = m_end - m_pos;
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', left));
        std::size_t length = feed ? static_cast<std::size_t>(feed - start) : left;
        // What may still be added to the line. Once this is 0 the loop goes on without storing, so
        // that the next read starts at a real line start.
        std::size_t room = String::linelimit - std::min(out.size(), String::linelimit);
        if (length > room)
            m_cut = true;
        out.append(start, std::min(length, room));
        if (feed) {
            m_pos += length + 1;
            // A cut line ends in mid-text, so a carriage return there would not belong to a line
            // end.
            if (!m_cut)
                line.stripcr();
            return true;
        }
        m_pos = m_end;
        any = true;
    }
    if (!any) {
        m_failed = true;
        return false;
    }
    if (!m_cut)
        line.stripcr();
    return true;
}

String MailFile::cutmessage()
{
    return cutlinemessage();
}

std::int64_t MailFile::skiptofrom()
{
    std::int64_t passed = 0;
    for (;;) {
        if (!ensure(fromlength)) {
            // Too little left for a "From " line: what remains are the last lines.
            const char* start = m_buffer.get() + m_pos;
            std::size_t left = m_end - m_pos;
            passed += std::count(start, start + left, '\n');
            if (left > 0 && start[left - 1] != '\n')
                ++passed;
            m_pos = m_end;
            return passed;
        }
        const char* start = m_buffer.get() + m_pos;
        std::size_t left = m_end - m_pos;
        if (std::memcmp(start, fromline, fromlength) == 0)
            return passed;
        // Line by line, in one pass that counts the lines as it looks at
        // their starts; a line whose start is too near the buffer's end to
        // tell is looked at again once the buffer has been filled on.
        const char* end = start + left;
        const char* next = start;
        while (const char* feed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)))) {
            ++passed;
            next = feed + 1;
            if (static_cast<std::size_t>(end - next) < fromlength)
                break;
            if (std::memcmp(next, fromline, fromlength) == 0) {
                m_pos += static_cast<std::size_t>(next - start);
                return passed;
            }
        }
        if (next != start) {
            m_pos += static_cast<std::size_t>(next - start);
            continue;
        }
        // One line longer than the buffer: pass over it to its end.
        m_pos = m_end;
        for (;;) {
            if (!ensure(1))
                return passed + 1;
            start = m_buffer.get() + m_pos;
            left = m_end - m_pos;
            const char* feed = static_cast<const char*>(std::memchr(start, '\n', left));
            if (feed) {
                m_pos += static_cast<std::size_t>(feed + 1 - start);
                ++passed;
                break;
            }
            m_pos = m_end;
        }
    }
}

void MailFile::seek(std::int64_t position)
{
    // A failed lseek is treated as the end of the file, so the next readline answers false instead
    // of giving text from the wrong place.
    m_failed = false;
    m_eof = false;
    m_pos = m_end = 0;
    m_base = position;
    if (m_descriptor >= 0 && ::lseek(m_descriptor, position, SEEK_SET) < 0)
        m_eof = true;
}
