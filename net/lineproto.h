#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/string.h"

class sockstream;

// The line-protocol engine every family's connection stands on: one reader of
// replies, one reader of dot-ended text bodies and one writer of dot-stuffed
// ones. Each family keeps only its commands.

// Where a protocol's reply ends.
enum class ReplyRule {
    // A three-digit code: "NNN text" is the whole reply; "NNN-text" goes on
    // to a line that begins with the same code and no '-' after it (a line
    // of the code alone counts). Lines between that do not begin with the
    // code belong to the reply. FTP, NNTP, SMTP, and the coded replies of
    // the message server.
    coded,
    // One line is the whole reply, judged by its first word or character:
    // the message server's answers to selections and the account server.
    oneline,
};

// One reply as it was read.
struct Reply {
    // The first line, without its CR.
    String first;
    // The continuation lines after the first, without their CRs, the final
    // line last (coded replies only). Lines past replylimit bytes are read
    // but not kept: a server that never ends a "NNN-" reply cannot fill
    // memory, and Cancel ends the wait.
    std::vector<String> more;
    // The reply ended as its rule says. A reply cut short by the end of the
    // connection, a failed stream, Cancel, an overlong line or a reply
    // beyond the limit is not whole, and is a failure whatever its digits.
    bool whole = false;

    // The three-digit code of the first line; 0 when it has none.
    int code() const;
    // Whether the reply came whole and its first character is digit.
    bool okay(char digit) const;
};

// The most bytes of one reply that are kept: far more than any list of
// extensions, and little to give back when Cancel ends an endless reply.
inline constexpr std::size_t replylimit = 64 * 1024;

// Reads one reply by rule. A first line of three characters or fewer is no
// coded reply (whole stays false). Never reports to the user.
Reply readreply(sockstream& in, ReplyRule rule);

// Reads a text body that ends at a line holding only ".", a line at a time:
// a leading "." is removed (it was doubled, or begins the end line) and one
// CR before the line feed. It stops, and says how, at the end line, when
// the connection ends or fails, on Cancel, and when the lines taken pass
// the byte limit. A caller that stops before ended() is true leaves the
// rest of the body unread on the connection.
class DotReader {
public:
    // overlong: one line passed String::linelimit (its message is shown
    // already); overlimit: the lines together passed the limit.
    enum class End { open, dot, cut, cancelled, overlong, overlimit };

    explicit DotReader(sockstream& in, std::size_t limit = std::numeric_limits<std::size_t>::max());

    // The next line as a view that holds until the next read from the
    // stream (straight from its buffer when the line lies there whole);
    // false once the body stopped.
    bool next(std::string_view& line);
    bool next(String& line);

    End end() const { return m_end; }
    // The end line was read: the body came whole.
    bool ended() const { return m_end == End::dot; }
    // The body stopped before its end line.
    bool brokenoff() const { return m_end != End::open && m_end != End::dot; }

private:
    sockstream& m_in;
    std::size_t m_limit;
    std::size_t m_taken = 0;
    End m_end = End::open;
};

// Writes a text body: each line with a leading "." doubled and CR LF after
// it (CR and LF inside a line are removed), then the closing ".". Every
// call answers false once a write failed.
class DotWriter {
public:
    explicit DotWriter(sockstream& out) : m_out(out) {}

    bool line(const String& text);
    bool end();

private:
    sockstream& m_out;
};
