#include "net/copiers.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "net/sockstream.h"

namespace {

// Large enough that a fast server fills it in few receives and writes.
constexpr std::streamsize copyblock = 1024 * 1024;

// Turns dot-text into the lines of the local copy a block at a time, so a
// line has no length limit and nothing but one block is held in memory: one
// CR before a line feed is dropped, a leading dot is removed, and a line that
// is only "." ends the text. A last line without its line feed still gets one.
class DotText {
public:
    // Undotted text (a data connection that ends at its close) keeps its
    // dots and has no end line.
    explicit DotText(bool dotted) : m_dotted(dotted) {}

    // Takes the bytes in; false once the end line has been seen. Inside a
    // line the bytes up to the next line feed go out as one span; only a
    // line's first bytes and a CR held across blocks go one at a time.
    bool take(const char* bytes, std::size_t n, std::string& out)
    {
        std::size_t i = 0;
        while (i < n) {
            if (m_start || m_dotonly || m_cr) {
                if (!step(bytes[i++], out))
                    return false;
                continue;
            }
            const char* from = bytes + i;
            std::size_t left = n - i;
            const char* feed = static_cast<const char*>(std::memchr(from, '\n', left));
            std::size_t len = feed ? static_cast<std::size_t>(feed - from) : left;
            // A CR at the span's end is dropped before the line feed, or held
            // until the next block shows what follows it.
            std::size_t keep = len > 0 && from[len - 1] == '\r' ? len - 1 : len;
            out.append(from, keep);
            if (feed) {
                out += '\n';
                m_start = true;
                i += len + 1;
            } else {
                m_cr = keep != len;
                i = n;
            }
        }
        return true;
    }

    // The input ended: a last line without its line feed is finished, unless
    // it is the end line.
    void finish(std::string& out) const
    {
        if (!m_start && !m_dotonly)
            out += '\n';
    }

private:
    // One byte; false when it ends the end line.
    bool step(char c, std::string& out)
    {
        if (c == '\n') {
            // A CR still held is the one a line loses before its line feed.
            m_cr = false;
            if (m_dotonly)
                return false;
            out += '\n';
            m_start = true;
            return true;
        }
        if (m_cr) {
            m_cr = false;
            m_dotonly = false;
            out += '\r';
        }
        if (c == '\r') {
            m_start = false;
            m_cr = true;
        } else if (m_start) {
            m_start = false;
            // A leading dot goes: it was doubled, or it begins the end line.
            if (c == '.' && m_dotted)
                m_dotonly = true;
            else
                out += c;
        } else {
            m_dotonly = false;
            out += c;
        }
        return true;
    }

    bool m_dotted;
    bool m_start = true;
    // The line so far is only its leading dot.
    bool m_dotonly = false;
    // A CR held back until the next byte shows whether it ends the line.
    bool m_cr = false;
};

bool put(std::FILE* out, const std::string& bytes, TextSink* sink = nullptr)
{
    if (bytes.empty())
        return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        return false;
    if (sink)
        sink->write(bytes);
    return true;
}

// A connection the server reset rather than closed may have lost the end of
// the reply; the local copy is kept, but the status line says so.
void tellcutoff(sockstream& in)
{
    if (in.rdbuf()->wasreset())
        showstatus(cutoffstatus);
}

}

bool copybinary(sockstream& in, std::FILE* out, Progress* progress)
{
    std::unique_ptr<char[]> block(new char[copyblock]);
    while (!cancel::pressed()) {
        std::streamsize n = in.readblock(block.get(), copyblock);
        if (n <= 0)
            break;
        if (std::fwrite(block.get(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
            return false;
        if (progress)
            progress->add(n);
    }
    tellcutoff(in);
    return true;
}

bool copytext(sockstream& in, String line, bool have, std::FILE* out, bool dotted, Progress* progress,
              TextSink* sink)
{
    if (!have || (dotted && line == "."))
        return true;
    std::string_view first = line;
    if (dotted && !first.empty() && first.front() == '.')
        first.remove_prefix(1);
    std::string bytes(first);
    bytes += '\n';
    if (!put(out, bytes, sink))
        return false;
    if (progress)
        progress->add(line.length() + 1);

    DotText text(dotted);
    std::unique_ptr<char[]> block(new char[copyblock]);
    bool more = true;
    while (more && !cancel::pressed()) {
        std::streamsize n = in.readblock(block.get(), copyblock);
        if (n <= 0) {
            bytes.clear();
            text.finish(bytes);
            if (!put(out, bytes, sink))
                return false;
            break;
        }
        bytes.clear();
        more = text.take(block.get(), static_cast<std::size_t>(n), bytes);
        if (!put(out, bytes, sink))
            return false;
        if (progress)
            progress->add(n);
    }
    tellcutoff(in);
    return true;
}
