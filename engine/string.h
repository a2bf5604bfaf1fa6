#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

class String;

// A view of part of a String; valid only while that String is unchanged.
class SubString {
public:
    SubString(const String& of, long start, long length);

    long length() const { return m_length; }
    std::string_view view() const;
    // 0 only when the bytes equal the whole text.
    int equals(const char* text) const;

private:
    const String* m_of;
    long m_start;
    long m_length;
};

// The byte string every name, selector, protocol line and message travels in.
// It has no size limit of its own; positions count from 0 and a search that
// finds nothing answers -1.
class String {
public:
    String() = default;
    String(const char* text) : m_bytes(text ? text : "") {}
    String(const char* text, std::size_t n) : m_bytes(text, n) {}
    String(std::string_view text) : m_bytes(text) {}
    String(std::string text) : m_bytes(std::move(text)) {}
    String(const SubString& part) : m_bytes(part.view()) {}

    long length() const { return static_cast<long>(m_bytes.size()); }
    bool empty() const { return m_bytes.empty(); }
    const char* text() const { return m_bytes.c_str(); }
    const std::string& str() const { return m_bytes; }
    std::string& str() { return m_bytes; }
    operator std::string_view() const { return m_bytes; }

    // Reading at the length yields the NUL byte; beyond it is logged and yields NUL too.
    char operator[](long pos) const;

    String& operator+=(const String& more) { m_bytes += more.m_bytes; return *this; }
    String& operator+=(const char* more) { m_bytes += more; return *this; }
    String& operator+=(char c) { m_bytes += c; return *this; }
    friend String operator+(String a, const String& b) { return a += b; }
    friend String operator+(String a, const char* b) { return a += b; }
    friend String operator+(String a, char b) { return a += b; }
    friend String operator+(const char* a, const String& b) { return String(a) += b; }
    friend String operator+(char a, const String& b) { return String(std::string(1, a)) += b; }

    // 0 when equal, else the difference of the first differing bytes.
    int equals(const char* text) const;
    int equals(const String& other) const { return equals(other.text()); }
    friend bool operator==(const String& a, const String& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const String& a, const char* b) { return a.m_bytes == b; }

    long find(char c, long start = 0) const;
    long rfind(char c) const;
    long find(const char* text, long start = 0) const;
    long rfind(const char* text) const;
    // The text's length when the bytes at pos match it, -1 otherwise.
    long at(long pos, const char* text) const;
    bool startswith(const char* text) const { return at(0, text) >= 0; }

    SubString sub(long start, long length) const { return SubString(*this, start, length); }
    SubString sub(long start) const { return SubString(*this, start, length() - start); }

    // Removes and answers the text before the first sep (and the sep itself).
    String cuthead(char sep);
    // Decimal value of the leading part, as ::tonumber reads it.
    long tonumber() const;
    long cutnumber(char sep) { return cuthead(sep).tonumber(); }
    void stripcr();
    String lower() const;
    String upper() const;
    static String repeat(char c, long n);
    static String repeat(const String& s, long n);

    // The longest line readline takes: a line that a server never ends must
    // not take all memory.
    static constexpr std::size_t linelimit = 4 * 1024 * 1024;

    // Reads up to delim, which is consumed and not stored. False when nothing
    // could be read, and also for a line longer than linelimit: the line is
    // then empty and the stream at its end and bad at once, which nothing
    // else leaves it (see overlong()).
    static bool readline(std::istream& in, String& line, char delim = '\n');
    // Whether readline refused a line of in for its length.
    static bool overlong(const std::istream& in) { return in.eof() && in.bad(); }

private:
    std::string m_bytes;
};

// Decimal value of the leading part of text: blanks, a sign, digits; 0 when
// there are none. A value beyond the range of long gives the nearest end of it.
long tonumber(std::string_view text);

// The length of the control character at pos: 1 for a C0 control, DEL or a
// C1 control standing alone as one byte (0x80 to 0x9f), 2 for a C1 control in
// UTF-8 (0xc2 followed by 0x80 to 0x9f); 0 when the byte there is none (also
// a byte of 0x80 to 0x9f that continues a character of several bytes).
std::size_t controllength(std::string_view text, std::size_t pos);

// The text without its control characters (as controllength finds them).
String withoutcontrols(const String& text);

// Each CR LF as a lone LF, in place (a document's text may be most of the
// memory in use); a lone CR stays. The engine separates lines with CR LF, a
// terminal wants line feeds, and a mail file or the wire may have either.
void unixlines(std::string& text);

// Whether a and b are the same word whatever the case of their ASCII letters
// (protocol keywords).
bool sameword(std::string_view a, std::string_view b);
// The first word of text (blanks, tabs and CRs apart), and text moved past it;
// empty when none is left.
std::string_view nextword(std::string_view& text);
