#include "imap/imapreply.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/string.h"
#include "net/sockstream.h"

namespace {

std::string upper(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Where the lines and literals of a response come from.
class Source {
public:
    virtual ~Source() = default;
    // The next line without its CR LF; false at the end (failure says why).
    virtual bool line(std::string& out, ImapRead& failure) = 0;
    // n bytes of a literal, into text or, when spool is given, to it.
    virtual bool literal(std::size_t n, std::string* text, std::FILE* spool, ImapRead& failure) = 0;
};

class StreamSource final : public Source {
public:
    explicit StreamSource(sockstream& in) : m_in(in) {}

    bool line(std::string& out, ImapRead& failure) override
    {
        String text;
        if (!m_in.readline(text)) {
            failure = m_in.refusedoverlong() ? ImapRead::toolong : ImapRead::closed;
            return false;
        }
        out.assign(text.text(), static_cast<std::size_t>(text.length()));
        return true;
    }

    bool literal(std::size_t n, std::string* text, std::FILE* spool, ImapRead& failure) override
    {
        char block[64 * 1024];
        while (n > 0) {
            const auto got = m_in.readblock(block, static_cast<std::streamsize>(std::min(n, sizeof block)));
            if (got <= 0) {
                failure = ImapRead::closed;
                return false;
            }
            const auto size = static_cast<std::size_t>(got);
            if (spool) {
                if (std::fwrite(block, 1, size, spool) != size) {
                    failure = ImapRead::toolong;
                    return false;
                }
            } else {
                text->append(block, size);
            }
            n -= size;
        }
        return true;
    }

private:
    sockstream& m_in;
};

class BytesSource final : public Source {
public:
    explicit BytesSource(std::string_view bytes) : m_bytes(bytes) {}

    bool line(std::string& out, ImapRead& failure) override
    {
        const auto end = m_bytes.find('\n', m_at);
        if (end == std::string_view::npos) {
            failure = ImapRead::closed;
            return false;
        }
        auto text = m_bytes.substr(m_at, end - m_at);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (text.size() > String::linelimit) {
            failure = ImapRead::toolong;
            return false;
        }
        out.assign(text);
        m_at = end + 1;
        return true;
    }

    bool literal(std::size_t n, std::string* text, std::FILE* spool, ImapRead& failure) override
    {
        if (m_bytes.size() - m_at < n) {
            failure = ImapRead::closed;
            return false;
        }
        if (spool)
            std::fwrite(m_bytes.data() + m_at, 1, n, spool);
        else
            text->append(m_bytes.substr(m_at, n));
        m_at += n;
        return true;
    }

    std::size_t used() const { return m_at; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Bytes that end an atom (besides blanks and controls): list and literal
// openers and quotes. A "[" inside an atom opens a section that runs to its
// "]" with blanks and parentheses in it ("BODY[HEADER.FIELDS (FROM)]").
bool atomchar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > ' ' && u != 127 && c != '(' && c != ')' && c != '{' && c != '"';
}

// The most a response may nest, hold in values or keep of literals in memory:
// a server cannot make the reader recurse or grow without end.
constexpr int maxdepth = 64;
constexpr std::size_t maxvalues = 200'000;
constexpr std::size_t maxmemory = 8 * 1024 * 1024;

// Reads the values of a data response, line after line while lines end in a
// literal's announcement.
class Parser {
public:
    Parser(Source& source, std::FILE* spool, std::string line, std::size_t at)
        : m_source(source), m_spool(spool), m_line(std::move(line)), m_at(at)
    {
    }

    ImapRead values(std::vector<ImapValue>& out)
    {
        return sequence(out, false, 0) ? ImapRead::ok : m_failure;
    }

private:
    bool fail(ImapRead why)
    {
        m_failure = why;
        return false;
    }

    // Values up to the end of the response, or up to a ")" when closing.
    bool sequence(std::vector<ImapValue>& out, bool closing, int depth)
    {
        if (depth > maxdepth)
            return fail(ImapRead::broken);
        for (;;) {
            while (m_at < m_line.size() && m_line[m_at] == ' ')
                ++m_at;
            if (m_at >= m_line.size())
                return closing ? fail(ImapRead::broken) : true;
            if (m_line[m_at] == ')') {
                if (!closing)
                    return fail(ImapRead::broken);
                ++m_at;
                return true;
            }
            if (++m_count > maxvalues)
                return fail(ImapRead::toolong);
            out.emplace_back();
            if (!value(out.back(), depth))
                return false;
        }
    }

    bool value(ImapValue& v, int depth)
    {
        const char c = m_line[m_at];
        if (c == '(') {
            ++m_at;
            v.kind = ImapValue::Kind::list;
            return sequence(v.items, true, depth + 1);
        }
        if (c == '"')
            return quoted(v);
        if (c == '{')
            return literal(v);
        return atom(v);
    }

    bool quoted(ImapValue& v)
    {
        v.kind = ImapValue::Kind::string;
        for (++m_at; m_at < m_line.size(); ++m_at) {
            char c = m_line[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\' && m_at + 1 < m_line.size())
                c = m_line[++m_at];
            v.text += c;
        }
        return fail(ImapRead::broken);
    }

    bool literal(ImapValue& v)
    {
        const auto close = m_line.find('}', m_at);
        if (close == std::string::npos || close + 1 != m_line.size())
            return fail(ImapRead::broken);
        long long n = -1;
        const char* first = m_line.data() + m_at + 1;
        const char* last = m_line.data() + close;
        if (last > first && last[-1] == '+')
            --last;
        const auto [end, fault] = std::from_chars(first, last, n);
        if (fault != std::errc() || end != last || n < 0)
            return fail(ImapRead::broken);
        if (n > imapmaxliteral)
            return fail(ImapRead::toolong);
        const auto size = static_cast<std::size_t>(n);
        v.kind = ImapValue::Kind::string;
        const bool tofile = size > imapmemoryliteral;
        if (tofile && !m_spool)
            return fail(ImapRead::toolong);
        if (!tofile && (m_memory += size) > maxmemory)
            return fail(ImapRead::toolong);
        v.spooled = tofile;
        if (!m_source.literal(size, tofile ? nullptr : &v.text, tofile ? m_spool : nullptr, m_failure))
            return false;
        // The response goes on in the line after the literal.
        m_at = 0;
        if (!m_source.line(m_line, m_failure))
            return false;
        return true;
    }

    bool atom(ImapValue& v)
    {
        const std::size_t start = m_at;
        while (m_at < m_line.size() && atomchar(m_line[m_at])) {
            if (m_line[m_at] == '[') {
                const auto close = m_line.find(']', m_at);
                if (close == std::string::npos)
                    return fail(ImapRead::broken);
                m_at = close;
            }
            ++m_at;
        }
        if (m_at == start)
            return fail(ImapRead::broken);
        v.text.assign(m_line, start, m_at - start);
        if (sameword(v.text, "NIL")) {
            v.kind = ImapValue::Kind::nil;
            v.text.clear();
        }
        return true;
    }

    Source& m_source;
    std::FILE* m_spool;
    std::string m_line;
    std::size_t m_at;
    std::size_t m_count = 0;
    std::size_t m_memory = 0;
    ImapRead m_failure = ImapRead::broken;
};

bool isstatus(std::string_view word)
{
    for (const char* s : {"OK", "NO", "BAD", "PREAUTH", "BYE"})
        if (sameword(word, s))
            return true;
    return false;
}

ImapRead readfrom(Source& source, ImapResponse& out, std::FILE* spool)
{
    out.clear();
    std::string line;
    ImapRead failure = ImapRead::closed;
    if (!source.line(line, failure))
        return failure;
    const auto blank = line.find(' ');
    out.tag = line.substr(0, blank);
    if (out.tag.empty())
        return ImapRead::broken;
    const std::size_t rest = blank == std::string::npos ? line.size() : blank + 1;
    if (out.continuation()) {
        out.text = line.substr(rest);
        return ImapRead::ok;
    }
    const auto wordend = std::min(line.find(' ', rest), line.size());
    const std::string_view word = std::string_view(line).substr(rest, wordend - rest);
    if (isstatus(word)) {
        out.status = upper(word);
        if (wordend < line.size())
            out.text = line.substr(wordend + 1);
        return ImapRead::ok;
    }
    if (!out.untagged())
        return ImapRead::broken;
    return Parser(source, spool, std::move(line), rest).values(out.values);
}

}

bool ImapValue::isatom(std::string_view word) const
{
    return kind == Kind::atom && sameword(text, word);
}

long long ImapValue::number() const
{
    if (kind != Kind::atom && kind != Kind::string)
        return -1;
    long long n = -1;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), n);
    return fault == std::errc() && end == text.data() + text.size() && n >= 0 ? n : -1;
}

const ImapValue* ImapValue::find(std::string_view name) const
{
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        if (items[i].isatom(name))
            return &items[i + 1];
    return nullptr;
}

std::string ImapResponse::code() const
{
    if (text.empty() || text.front() != '[')
        return {};
    const auto end = text.find_first_of(" ]");
    return upper(std::string_view(text).substr(1, end == std::string::npos ? std::string::npos : end - 1));
}

std::string ImapResponse::name() const
{
    for (const auto& v : values)
        if (v.kind == ImapValue::Kind::atom && v.number() < 0)
            return upper(v.text);
    return {};
}

void ImapResponse::clear()
{
    tag.clear();
    status.clear();
    text.clear();
    values.clear();
}

ImapRead readresponse(sockstream& in, ImapResponse& out, std::FILE* spool)
{
    StreamSource source(in);
    return readfrom(source, out, spool);
}

std::size_t parseresponse(std::string_view bytes, ImapResponse& out, ImapRead& failure)
{
    BytesSource source(bytes);
    failure = readfrom(source, out, nullptr);
    return failure == ImapRead::ok ? source.used() : 0;
}

std::string imapquoted(std::string_view text, bool& literal)
{
    literal = text.empty() ? false : std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\r' || u == '\n' || u == 0 || u > 126;
    });
    if (literal)
        return "{" + std::to_string(text.size()) + "}\r\n" + std::string(text);
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return atomchar(c) && c != '%' && c != '*' && c != '\\' && c != ']' && c != '[';
    });
    if (plain)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}
