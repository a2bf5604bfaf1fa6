#include "mail/mailheader.h"

#include "mime/headertext.h"

namespace {

// The text between the first open and the following close, if open occurs.
bool between(const String& value, char open, char close, String& inside)
{
    long start = value.find(open);
    if (start < 0)
        return false;
    // Without a close the text runs to the end: "<joe@host" yields "joe@host".
    long end = value.find(close, start + 1);
    inside = String(value.sub(start + 1, (end < 0 ? value.length() : end) - start - 1));
    return true;
}

// The value of a header line: after its first ":", leading blanks dropped.
String valueof(const String& line)
{
    long at = line.find(':') + 1;
    while (at < line.length() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    return String(line.sub(at));
}

}

String nameoffrom(const String& value)
{
    String inside;
    if (between(value, '(', ')', inside))
        return inside;
    long angle = value.find('<');
    if (angle < 0)
        return value;
    long end = angle;
    while (end > 0 && (value[end - 1] == ' ' || value[end - 1] == '\t'))
        --end;
    // When only blanks, or nothing, precede "<", end is 0 and the address serves as name:
    // "<joe@host>" yields "joe@host".
    if (end > 0)
        return String(value.sub(0, end));
    between(value, '<', '>', inside);
    return inside;
}

String addressofreplyto(const String& value)
{
    String inside;
    return between(value, '<', '>', inside) ? inside : value;
}

void MailHeader::envelope(const String& fromline)
{
    // 5 is the length of "From "; further blanks are passed over, so "From   joe Wed" yields
    // "joe".
    long start = 5;
    while (fromline[start] == ' ')
        ++start;
    long blank = fromline.find(' ', start);
    from = String(fromline.sub(start, (blank < 0 ? fromline.length() : blank) - start));
    replyaddress = from;
}

void MailHeader::field(const String& line)
{
    char last = m_last;
    m_last = 0;
    switch (line[0]) {
    case ' ':
    case '\t':
        // Folded: long and encoded values go on over lines.
        if (last == 'S')
            subject += line;
        else if (last == 'F')
            m_fromvalue += line;
        m_last = last;
        break;
    case 'S':
        if (line.startswith("Subject:")) {
            subject = valueof(line);
            m_last = 'S';
        }
        break;
    case 'F':
        if (line.startswith("From:")) {
            m_fromvalue = valueof(line);
            m_last = 'F';
        }
        break;
    case 'M':
        if (line.startswith("Message-Id:"))
            messageid = valueof(line);
        break;
    case 'D':
        if (line.startswith("Date:"))
            date = valueof(line);
        break;
    case 'R':
        if (line.startswith("Reply-To:"))
            replyaddress = addressofreplyto(valueof(line));
        break;
    default:
        break;
    }
}

void MailHeader::decode()
{
    if (!m_fromvalue.empty())
        from = nameoffrom(m_fromvalue);
    decodeheader(from);
    decodeheader(subject);
}
