#pragma once

#include <cstdint>
#include <memory>

#include "engine/ioblock.h"
#include "engine/string.h"

// A mail file read line by line through one large buffer, so that listing a
// big folder costs little more than reading it once. It knows the file
// position of every line it hands out: a folder lists its messages from it,
// and each message later seeks back to its own text. It only ever reads.
class MailFile {
public:
    explicit MailFile(const String& path);
    ~MailFile();
    MailFile(const MailFile&) = delete;
    MailFile& operator=(const MailFile&) = delete;

    bool isopen() const { return m_descriptor >= 0; }
    const String& path() const { return m_path; }
    // The next line without its line feed and without one carriage return
    // before it (so CR LF files read as LF ones). A last line without a line
    // feed is still a line. False at the end or on a read error: the file
    // has failed then, until the next seek. A line longer than
    // String::linelimit is cut there and the rest of it passed over, so a
    // file without line feeds cannot take all memory; cut() then tells.
    bool readline(String& line);
    // Whether the line read last was cut to String::linelimit.
    bool cut() const { return m_cut; }
    static String cutmessage();
    // Passes over lines up to the next one that begins with "From " (which
    // stays unread) or the end; answers how many lines it passed.
    std::int64_t skiptofrom();

    // Where the next line starts, and where the line read last started.
    std::int64_t tell() const { return m_base + static_cast<std::int64_t>(m_pos); }
    std::int64_t linestart() const { return m_linestart; }
    // Reads on from position, clearing a failed state.
    void seek(std::int64_t position);
    bool failed() const { return m_failed; }

private:
    // Makes at least n unread bytes available when the file still holds
    // them; false when fewer remain.
    bool ensure(std::size_t n);

    String m_path;
    int m_descriptor = -1;
    IoBlock m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    // File position of the buffer's first byte.
    std::int64_t m_base = 0;
    std::int64_t m_linestart = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_cut = false;
};
