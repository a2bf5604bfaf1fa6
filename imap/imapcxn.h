#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imap/imapplace.h"
#include "imap/imapreply.h"
#include "net/cxn.h"

// One command as it goes on the wire: words as they are, strings quoted or
// sent as literals, so that nothing a user or server named can end the
// command early or start another. A command that carries a password wipes
// its bytes when it goes.
class ImapCommand {
public:
    explicit ImapCommand(std::string_view words, bool secret = false);
    ~ImapCommand();
    ImapCommand(const ImapCommand&) = delete;
    ImapCommand& operator=(const ImapCommand&) = delete;

    ImapCommand& word(std::string_view text);
    ImapCommand& string(std::string_view text);

    // The lines up to each literal, and the literals: line 0, literal 0,
    // line 1, ... The last line has no literal after it.
    const std::vector<std::string>& lines() const { return m_lines; }
    const std::vector<std::string>& literals() const { return m_literals; }
    bool secret() const { return m_secret; }

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_literals;
    bool m_secret;
};

// The logged-in connection to one IMAP server for one user, shared by the
// folder lists, folders and messages of that server and user. It remembers
// the folder selected, so selecting it again costs nothing, and opens the
// connection afresh once (logging in and selecting again) when the server
// dropped it.
class ImapCxn final : public Cxn {
public:
    ImapCxn(std::unique_ptr<sockstream> stream, const ImapPlace& place);
    ~ImapCxn() override;

    using Handler = std::function<void(const ImapResponse&)>;
    // Sends cmd and reads every response up to its tagged end; each untagged
    // one goes to handler after the connection noted what it keeps (EXISTS,
    // CAPABILITY). Literals over the memory limit go to spool. Answers "OK",
    // "NO" or "BAD", or an empty text when the connection failed or the user
    // cancelled; lasttext() has the server's words.
    std::string run(const ImapCommand& cmd, const Handler& handler = {}, std::FILE* spool = nullptr);
    // SELECT (or EXAMINE) folder unless it is selected already.
    bool select(const String& folder, bool readonly = false);
    const String& selected() const { return m_selected; }
    // The message count the server last gave for the selected folder.
    std::int64_t exists() const { return m_exists; }
    std::uint32_t uidvalidity() const { return m_uidvalidity; }
    const std::string& lasttext() const { return m_lasttext; }
    bool has(std::string_view capability) const;
    const ImapPlace& place() const { return m_place; }

private:
    friend ImapCxn* getimapcxn(const ImapPlace& place);
    // The greeting, the capabilities and the log-in; false after reporting why.
    bool login();
    bool authenticate(const String& password);
    // STARTTLS on a plain connection whose server offers it, before any
    // password; a server that offered it before and does not now is refused.
    bool upgrade();
    bool capabilities();
    // One try of run; failed is set when the connection broke rather than answered.
    std::string exchange(const ImapCommand& cmd, const Handler& handler, std::FILE* spool, bool& failed);
    enum class Sent : std::uint8_t { sent, answered, broken };
    // Sends cmd, waiting for the server's "+" before each literal: answered
    // when the server ended the command there instead.
    Sent send(const ImapCommand& cmd, const std::string& tag);
    // Reads up to the tagged end of the command sent with tag.
    std::string finish(const std::string& tag, const Handler& handler, std::FILE* spool, bool& failed);
    // Reads the next response and notes what the connection keeps; false
    // when the connection failed (it is abandoned then).
    bool next(ImapResponse& r, std::FILE* spool);
    bool reconnect();

    ImapPlace m_place;
    std::vector<std::string> m_capabilities;
    String m_selected;
    bool m_readonly = false;
    bool m_loggedin = false;
    std::int64_t m_exists = 0;
    std::uint32_t m_uidvalidity = 0;
    std::uint32_t m_tag = 0;
    std::string m_lasttext;
    std::string m_laststatus;
};

// The shared connection for place's server and user, with one more
// reference, or a new one logged in (asking the password once a run); null
// after reporting why not.
ImapCxn* getimapcxn(const ImapPlace& place);
// Drops one reference; the last logs out and closes the connection.
void releaseimapcxn(ImapCxn* cxn);
// Forgets every connection without a word to the servers (for tests).
void resetimap();
