#pragma once

#include <memory>

#include "engine/string.h"

class CxnList;
class Cxn;
Cxn* findcxn(const String& name, CxnList& list);
void releasecxn(Cxn* cxn, CxnList& list);
#include "net/lineproto.h"
#include "net/sockstream.h"

// A long-lived connection to a server that answers each one-line command with
// a reply starting with a three-digit code (possibly continued over lines
// "NNN-..."). Protocols derive from it and add their commands; a subclass's
// destructor sends the protocol's closing command before the stream goes.
class Cxn {
public:
    Cxn(std::unique_ptr<sockstream> stream, const String& name);
    virtual ~Cxn();
    Cxn(const Cxn&) = delete;
    Cxn& operator=(const Cxn&) = delete;

    // Reads one reply (all of its continuation lines) and answers true when
    // it came whole and its first digit is expected: a reply cut short by
    // the close, Cancel or an overlong line fails whatever its digit. The
    // first line, without its CR, becomes the last response. Never reports
    // to the user; the debug log says why it failed.
    virtual bool okayresp(char expected);

    // Sends text as one command line (CR and LF inside it removed), then
    // judges the reply with okayresp(expected).
    bool command(const String& text, char expected);

    // Runs exchange (a command and its reply, or a few that belong
    // together); when it failed because the server dropped the connection
    // (see dropped()), reconnect() opens it afresh once with its state
    // restored and exchange runs again. Exchange reports nothing itself: the
    // caller tells the user when this answers false.
    template <typename Exchange> bool again(Exchange exchange)
    {
        if (exchange())
            return true;
        if (!dropped())
            return false;
        return reopenafterdrop() && exchange();
    }
    // The reply code by which the server says it closes the connection (FTP
    // and SMTP 421, NNTP 400); 0 when the protocol has none.
    void setclosingcode(int code) { m_closingcode = code; }
    // Whether the last reply shows the connection gone: it did not come
    // whole because the connection ended, was reset or failed (not Cancel,
    // not a line refused for its length), or it is the protocol's closing
    // reply.
    bool dropped() const;

    const String& name() const { return m_name; }
    const String& lastresponse() const { return m_last.first; }
    // The whole of the last reply, its continuation lines too.
    const Reply& lastreply() const { return m_last; }
    // The reply code of the last response; 0 when it has none or the reply
    // did not come whole.
    int replycode() const;
    // Whether the last reply came whole (see Reply::whole).
    bool lastwhole() const { return m_last.whole; }
    int references() const { return m_references; }
    sockstream& stream() { return *m_stream; }

    // A reply broken off by Cancel, a full menu or an overlong line leaves
    // the rest of it unread, where it would refuse or answer the next
    // command: the connection is then marked and takes no further commands
    // as it is (a protocol reconnects or logs in afresh).
    void abandon() { m_abandoned = true; }
    bool abandoned() const { return m_abandoned; }

protected:
    // Puts a fresh connection in place of an abandoned or failed one, for the
    // protocols whose objects keep pointers to their connection.
    void reopen(std::unique_ptr<sockstream> stream);
    // Reads one reply by rule into the last response.
    Reply reply(ReplyRule rule);
    // Opens the connection afresh and restores what the server knew of this
    // client (log-in, type, group, topic); false when that failed. A
    // protocol that cannot reconnect keeps the default.
    virtual bool reconnect() { return false; }

private:
    bool reopenafterdrop();

    friend class CxnList;
    friend Cxn* findcxn(const String& name, CxnList& list);
    friend void releasecxn(Cxn* cxn, CxnList& list);
    String m_name;
    Reply m_last;
    int m_closingcode = 0;
    bool m_reconnecting = false;
    int m_references = 1;
    bool m_abandoned = false;
    std::unique_ptr<sockstream> m_stream;
    Cxn* m_next = nullptr;
};

// One protocol's open shared connections, keyed by name. The list owns what
// is linked into it; whatever is still linked when it goes is deleted.
class CxnList {
public:
    CxnList() = default;
    ~CxnList();
    CxnList(const CxnList&) = delete;
    CxnList& operator=(const CxnList&) = delete;

    // Links a new connection in front (after its log-in succeeded); answers it.
    Cxn* link(std::unique_ptr<Cxn> cxn);
    Cxn* head() const { return m_head; }

private:
    friend Cxn* findcxn(const String& name, CxnList& list);
    friend void releasecxn(Cxn* cxn, CxnList& list);
    Cxn* m_head = nullptr;
};

// The first connection named exactly name, with one more reference; null
// when there is none.
Cxn* findcxn(const String& name, CxnList& list);

// Drops one reference; the last one unlinks the connection and deletes it
// (which sends its closing command and closes the socket). Null, or a
// connection not in the list, is left alone.
void releasecxn(Cxn* cxn, CxnList& list);
