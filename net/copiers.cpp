#include "net/copiers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

// Writes all n bytes of block through the descriptor out.
bool writeall(int out, const char* block, std::size_t n)
{
    while (n > 0) {
        ssize_t put = ::write(out, block, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        block += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// Moves the n bytes waiting in the pipe into out: by the kernel where it can
// (a file opened to append, or on a file system without the call, it
// cannot), else through block. False when out could not be written.
bool drain(int pipe, std::size_t n, int out, char* block, bool& bykernel)
{
    while (n > 0 && bykernel) {
        ssize_t moved = ::splice(pipe, nullptr, out, nullptr, n, SPLICE_F_MOVE);
        if (moved > 0) {
            n -= static_cast<std::size_t>(moved);
            continue;
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved == 0 || (errno != EINVAL && errno != ENOSYS))
            return false;
        bykernel = false;
    }
    while (n > 0) {
        ssize_t got = ::read(pipe, block, std::min<std::size_t>(n, copyblock));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !writeall(out, block, static_cast<std::size_t>(got)))
            return false;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

enum class Spliced { refused, done, unwritten };

// The reply from the socket into out through a pipe, so its bytes are never
// copied into this process (that copy is the largest part of a binary's
// cost). What the stream's buffer holds already goes the ordinary way first.
// Refused where the connection cannot go that way (TLS): the caller goes on
// the ordinary way from where this stopped.
Spliced splicebinary(sockstream& in, std::FILE* out, char* block, Progress* progress)
{
    sockbuf& buf = *in.rdbuf();
    int fd = ::fileno(out);
    if (buf.tls() || in.fail() || fd < 0 || std::fflush(out) != 0)
        return Spliced::refused;
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return Spliced::refused;
    // As large as the kernel lets it be, so one receive takes what the socket holds.
    ::fcntl(pipefd[1], F_SETPIPE_SZ, static_cast<int>(copyblock));
    bool batched = buf.batchreceive(true);
    Spliced result = Spliced::done;
    bool bykernel = true;
    while (!cancel::pressed()) {
        std::streamsize n = 0;
        if (buf.in_avail() > 0) {
            n = buf.readblock(block, std::min<std::streamsize>(buf.in_avail(), copyblock));
            if (!writeall(fd, block, static_cast<std::size_t>(n))) {
                result = Spliced::unwritten;
                break;
            }
        } else {
            n = buf.receiveinto(pipefd[1], static_cast<std::size_t>(copyblock));
            // Nothing was moved then: the ordinary way goes on from here.
            if (n < 0) {
                result = Spliced::refused;
                break;
            }
            if (n > 0 && !drain(pipefd[0], static_cast<std::size_t>(n), fd, block, bykernel)) {
                result = Spliced::unwritten;
                break;
            }
        }
        if (n <= 0) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            break;
        }
        if (progress)
            progress->add(n);
    }
    if (batched)
        buf.batchreceive(false);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return result;
}

}

bool copybinary(sockstream& in, std::FILE* out, Progress* progress)
{
    std::unique_ptr<char[]> block(new char[copyblock]);
    Spliced spliced = splicebinary(in, out, block.get(), progress);
    if (spliced == Spliced::unwritten)
        return false;
    while (spliced == Spliced::refused && !cancel::pressed()) {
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
