#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class sockstream;

// One value of a server response: an atom, NIL, a string (quoted or a
// literal) or a parenthesised list of values.
struct ImapValue {
    enum class Kind : std::uint8_t { atom, nil, string, list };
    Kind kind = Kind::atom;
    // A literal that went to the caller's file rather than into text.
    bool spooled = false;
    std::string text;
    std::vector<ImapValue> items;

    bool isatom(std::string_view word) const;
    bool islist() const { return kind == Kind::list; }
    // The text of an atom or string, empty for NIL and lists.
    std::string_view str() const { return kind == Kind::list ? std::string_view() : text; }
    // An atom or string read as a number; -1 when it is none.
    long long number() const;
    // In a list of name-value pairs (a FETCH's attributes), the value after
    // the atom name; null when the list has none.
    const ImapValue* find(std::string_view name) const;
};

// One response: untagged ("*"), a continuation request ("+") or the tagged
// end of a command. A status response (OK, NO, BAD, PREAUTH, BYE) keeps the
// rest of its line as text, response code and all; any other response is read
// into values, the first of which is often a number ("* 5 FETCH (...)").
struct ImapResponse {
    std::string tag;
    // OK, NO, BAD, PREAUTH or BYE in upper case; empty for data responses.
    std::string status;
    std::string text;
    std::vector<ImapValue> values;

    bool untagged() const { return tag == "*"; }
    bool continuation() const { return tag == "+"; }
    // The word in brackets at the start of a status text ("UIDNEXT 9" gives
    // "UIDNEXT"), upper case; empty when there is none.
    std::string code() const;
    // A data response's name: "FETCH" for "* 5 FETCH (...)", "LIST" for
    // "* LIST (...) ...", upper case.
    std::string name() const;
    void clear();
};

enum class ImapRead : std::uint8_t {
    ok,
    // The connection ended, was reset or the user cancelled.
    closed,
    // A line or literal over the limits, or a literal bigger than the
    // caller takes.
    toolong,
    // Bytes that are not a response.
    broken,
};

// The largest literal kept in memory; a larger one goes to the caller's file
// or, without one, is refused.
inline constexpr std::size_t imapmemoryliteral = 1024 * 1024;
// The largest literal taken at all (a message that size is written to a file).
inline constexpr long long imapmaxliteral = 1LL << 30;

// Reads one whole response, literals included. Literals over
// imapmemoryliteral are written to spool when given (their value marked
// spooled, text empty); a response that cannot be read whole leaves the
// connection unusable, so the caller abandons it.
ImapRead readresponse(sockstream& in, ImapResponse& out, std::FILE* spool = nullptr);

// The same over bytes at hand, for tests and the fuzzer: literals come from
// the bytes after their line. Answers how many bytes the response took, 0
// when it is not whole or not a response (why goes to failure).
std::size_t parseresponse(std::string_view bytes, ImapResponse& out, ImapRead& failure);

// text as an IMAP string argument: an atom-safe text as it is, else quoted
// with '"' and '\' escaped (the empty text too); one with CR, LF, NUL or
// 8-bit bytes as a literal, "{N}\r\n" and then the text, with literal set (the
// caller sends up to the CR LF, waits for the continuation, then the text).
std::string imapquoted(std::string_view text, bool& literal);
