#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "net/cxn.h"
#include "news/newscaps.h"

// The one connection to the news server that every newsgroup menu, group,
// thread, article and post in progress shares by reference count. It
// remembers the group selected on the server, so that selecting the same
// group again costs no traffic.
class NNTPCxn final : public Cxn {
public:
    NNTPCxn(std::unique_ptr<sockstream> stream, const String& name);
    ~NNTPCxn() override;

    // GROUP name, unless it is the group selected already; false leaves the
    // current group "none", so the next selection asks again.
    bool selectgroup(const String& name);
    // Each of these sends its command and judges the reply; on true the
    // caller reads the lines that follow from stream().
    bool xhdrsubject(std::int32_t first, std::int32_t last);
    // OVER (or XOVER) for the range, where the server offers either; false
    // without a word to the server when it offers neither.
    bool overview(std::int32_t first, std::int32_t last);
    bool listgroups();
    // Asks for the groups created since the newsrc's time stamp, which then
    // becomes now.
    bool newgroups();
    bool article(std::int32_t number);
    bool head(std::int32_t number);
    // True when the server asks for the article.
    bool post();

    // The next line of the multi-line reply a command announced, a leading
    // "." removed; false at its "." line, and also on Cancel, a failed connection or an overlong
    // line, which abandon the connection. A caller that stops reading before
    // the "." abandons it too.
    bool replyline(String& line);
    // The same, the line a view that holds until the next read (see
    // sockstream::readview), for a reply of many lines.
    bool replyline(std::string_view& line);

    const NewsCapabilities& capabilities() const { return m_capabilities; }
    // Asks CAPABILITIES and keeps what the reply offers; a server that does
    // not know the command offers nothing beyond the commands of old.
    void learncapabilities();
    // AUTHINFO USER and PASS, asking the user for the password (again after
    // a refusal, three tries in all); false after reporting why not.
    bool login();
    // The last command failed because the log-in it needed failed, which
    // has reported why.
    bool loginfailed() const { return m_loginfailed; }

    const String& currentgroup() const { return m_currentgroup; }
    std::int32_t firstarticle() const { return m_first; }
    std::int32_t lastarticle() const { return m_last; }

private:
    friend NNTPCxn* getnewscxn();
    // Connects afresh in place of an abandoned or failed connection, so the
    // objects that hold this one go on working; false when that failed.
    bool ready();
    // After the greeting: asks CAPABILITIES and, on a plain connection,
    // turns to TLS when STARTTLS is offered, before anything else is said,
    // then asks CAPABILITIES again inside TLS. False when the connection
    // cannot go on (TLS failed, or a server that offered STARTTLS before no
    // longer does).
    bool secure();
    // A new stream to the server in place of the old one, greeted.
    bool opened();
    bool reconnect() override;
    bool ask(const String& text, char expected);
    // Sends text and reads its reply; a "480" logs in and sends text once
    // more. True when the reply's first digit is expected.
    bool send(const String& text, char expected);

    NewsCapabilities m_capabilities;
    bool m_loggingin = false;
    bool m_loginfailed = false;
    // The user agreed to send the password without encryption.
    bool m_plainallowed = false;

    bool m_greeted = false;
    String m_currentgroup;
    std::int32_t m_first = 0;
    std::int32_t m_last = 0;
};

// The shared connection with one more reference, or a new one (the newsrc is
// loaded first when it is not yet); null after reporting why not.
NNTPCxn* getnewscxn();
// Adds a reference for a holder that copies the pointer.
NNTPCxn* holdnewscxn(NNTPCxn* cxn);
// Drops one reference; the last saves the newsrc and closes the connection.
void releasenewscxn(NNTPCxn* cxn);
// The shared connection, null when there is none.
NNTPCxn* sharednewscxn();

// What a "211 count first last name" reply to GROUP tells: whether the
// group was selected, and its first and last article numbers (from 0 to
// INT32_MAX, larger ones held there; no number gives 0).
struct GroupReply {
    bool selected = false;
    std::int32_t first = 0;
    std::int32_t last = 0;
    static GroupReply read(const String& reply);
};

// One "number subject" line of an XHDR reply: the article number (from 0
// to INT32_MAX as above) and the text after the first blank, a view into
// the line read.
struct XhdrLine {
    std::int32_t number = 0;
    std::string_view subject;
    static XhdrLine read(std::string_view line);
};

// One line of an OVER or XOVER reply: the article number and the fields
// after it, separated by tabs (subject, from, date, message-id, references,
// bytes, lines, then any extra headers the server adds, which are ignored).
// Each field is a view into the line read; a field the line lacks is empty,
// and the number is held from 0 to INT32_MAX.
struct OverviewLine {
    std::int32_t number = 0;
    std::string_view subject;
    std::string_view from;
    std::string_view date;
    std::string_view messageid;
    std::string_view references;
    std::int32_t lines = 0;
    // A thread list needs the number, the subject and the date alone: the
    // rest of a long line is then not split.
    enum class Fields { all, thread };
    static OverviewLine read(std::string_view line, Fields fields = Fields::all);
};

// The group a LIST or NEWGROUPS line names: the text before its first blank.
String listedgroup(const String& line);

// "YYMMDD HHMMSS" in local time for a NEWGROUPS request; a time before the
// start of 1970 in local time is sent as that start, since servers refuse
// earlier dates.
String newgroupsdate(std::int32_t seconds);

// What protected the last connection to the news server this run, in
// words; empty before one was made, or when it was plain.
String newsprotection();
// The Connection line the info texts end with when that connection spoke
// TLS; empty otherwise.
String newsconnectionline();

// Tests start each case from no connection and no loaded newsrc: drops both
// without saving anything.
void resetnews();
