#include "net/lineproto.h"

#include "engine/cancel.h"
#include "net/sockstream.h"

namespace {

// One line that arrived with its line feed: a line the end of the
// connection cut off (end of input set while reading it) is no whole line.
bool wholeline(sockstream& in, String& line)
{
    return in.readline(line) && !in.eof() && !in.failed();
}

bool continues(const String& line, std::string_view code)
{
    return !std::string_view(line).starts_with(code) || (line.length() > 3 && line[3] == '-');
}

}

int Reply::code() const
{
    if (first.length() < 3)
        return 0;
    int n = 0;
    for (long i = 0; i < 3; ++i) {
        char c = first[i];
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool Reply::okay(char digit) const
{
    return whole && !first.empty() && first[0] == digit;
}

Reply readreply(sockstream& in, ReplyRule rule)
{
    Reply reply;
    bool have = wholeline(in, reply.first);
    if (rule == ReplyRule::oneline) {
        reply.whole = have && !cancel::pressed();
        return reply;
    }
    if (reply.first.length() <= 3)
        return reply;
    if (reply.first[3] != '-') {
        reply.whole = have;
        return reply;
    }
    const std::string_view code = std::string_view(reply.first).substr(0, 3);
    std::size_t taken = static_cast<std::size_t>(reply.first.length());
    String line;
    while (have && !cancel::pressed()) {
        have = wholeline(in, line);
        if (!have)
            break;
        taken += static_cast<std::size_t>(line.length()) + 1;
        if (taken <= replylimit)
            reply.more.push_back(line);
        if (!continues(line, code)) {
            reply.whole = true;
            break;
        }
    }
    return reply;
}

DotReader::DotReader(sockstream& in, std::size_t limit) : m_in(in), m_limit(limit) {}

bool DotReader::next(std::string_view& line)
{
    if (m_end != End::open)
        return false;
    if (cancel::pressed()) {
        m_end = End::cancelled;
        return false;
    }
    if (!m_in.readview(line)) {
        m_end = m_in.refusedoverlong() ? End::overlong : cancel::pressed() ? End::cancelled : End::cut;
        return false;
    }
    if (line == ".") {
        // An end line that the close of the connection cut off is no end line.
        m_end = m_in.eof() ? End::cut : End::dot;
        return false;
    }
    if (!line.empty() && line.front() == '.')
        line.remove_prefix(1);
    m_taken += line.size() + 1;
    if (m_taken > m_limit) {
        m_end = End::overlimit;
        return false;
    }
    return true;
}

bool DotReader::next(String& line)
{
    std::string_view view;
    if (!next(view))
        return false;
    line.str().assign(view);
    return true;
}

bool DotWriter::line(const String& text)
{
    return m_out.sendline(text[0] == '.' ? "." + text : text);
}

bool DotWriter::end()
{
    return m_out.sendline(".");
}
