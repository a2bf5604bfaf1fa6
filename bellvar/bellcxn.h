#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "engine/string.h"
#include "net/cxn.h"

// A logged-in connection to a Bellvar message server, shared by every topic
// menu with the same display name and by the topics and notes built from
// them. Commands that act on a topic act on the one last selected by number,
// so callers select first when it differs (selectifneeded).
class BellCxn final : public Cxn {
public:
    BellCxn(std::unique_ptr<sockstream> stream, const String& name, const String& host, std::uint16_t port);

    std::int32_t selectedtopic() const { return m_selected; }

    // "TOPC number"; the selected topic on success.
    bool selecttopic(std::int32_t number);
    bool selectifneeded(std::int32_t number);
    // "TOPC \"name\"": on success topicline holds the rest of the "205"
    // reply; otherwise it holds the reply after its first word. The selected
    // topic is left as it was.
    bool selectbyname(const String& name, String& topicline);
    // The request of a topic list: 0 public, 1 private, 2 new, 3 with
    // unread notes, 4 joined. Topic lines follow an accepted one.
    bool listtopics(int list);
    // Note lines for first to last follow an accepted one.
    bool head(std::int32_t first, std::int32_t last);
    bool readnote(std::int32_t number);
    // One read-marks record follows an accepted one.
    bool getrc();
    // Announces the record of a user who read up to highest; the caller then
    // sends the record and judges the second reply.
    bool putrc(std::int32_t highest);
    // The caller then sends headers, body and "." and judges the second reply.
    bool post();
    bool readinfo();
    // The caller then sends the information text and "." and judges the second reply.
    bool setinfo(const String& description);
    // The new topic's number; 0 when refused.
    std::int32_t make(const String& name);
    bool sett(const String& setting);
    bool listacls();
    bool seta(const String& username, bool grant, const String& permission);
    // Whether the logged-in user holds permission on the selected topic.
    bool okay(const String& permission);

    // One line of a text body, a leading "." doubled; and the "." that ends it.
    bool sendtext(const String& line);
    bool endtext();
    // Every line of a local text file as text lines (each logged when
    // logeach), then one empty line more when blankatend.
    void sendfile(std::istream& in, bool blankatend, bool logeach);
    // The next line of a text body with a leading "." removed; false at the
    // "." that ends it, when the connection fails or on Cancel.
    bool readtext(String& line);
    // The next line of a list; false at "." or an empty line, when the
    // connection fails or on Cancel. Each line read goes to the debug log.
    bool readlistline(String& line);
    // One reply line, judged by the first character of its first word.
    bool accepted(String& reply);
    // One reply line; false when it did not come whole.
    bool answer(String& reply);
    // Appends the lines of a text body to text, each with a line feed. A
    // text that grows beyond String::linelimit bytes is cut there: the rest
    // stays unread (the connection abandoned) and textlimitmessage() is
    // shown at once.
    void readtextinto(String& text);
    static String textlimitmessage();

    // A list or text that Cancel, a failed connection or its reader broke
    // off leaves the connection abandoned (the readers above mark it); the
    // next command connects and logs in afresh first, so every object that
    // holds this connection goes on working.
    bool ready();

private:
    // A new logged-in stream in place of the old one.
    bool opened();
    // Logs in afresh and selects the topic that was selected.
    bool reconnect() override;
    // Sends one command line once the connection is ready.
    bool send(const String& text);
    bool ask(const String& text, char expected);

    String m_host;
    std::uint16_t m_port;
    std::int32_t m_selected = 0;
};

// The open Bellvar connections.
CxnList& bellvarlist();

// The connection to host and port shared by every menu of the logged-in
// user, logging the user in to the account server first when needed; null
// when there is none (the debug log says why).
BellCxn* bellvar_connect(const String& host, std::uint16_t port);
// One more reference on a connection of the list (null stays null), for an
// object that keeps it; each such object gives it back with releasebellcxn.
BellCxn* sharebellcxn(BellCxn* cxn);
void releasebellcxn(BellCxn* cxn);

// The text of a reply line up to its first blank.
String firstword(const String& line);
// A topic or note number from its decimal text; text that is no number gives 0
// and one beyond 32 bits the nearest 32-bit value.
std::int32_t bellnumber(const String& text);
