#include "imap/imapcxn.h"

#include <algorithm>
#include <cctype>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/passwords.h"
#include "net/base64.h"
#include "net/certstore.h"

namespace {

CxnList& sharedlist()
{
    static CxnList list;
    return list;
}

// A connection's key: server and user, so two users of one server, or one
// user of two servers, never share.
String keyof(const ImapPlace& place)
{
    return place.user + "@" + place.server();
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A password refused this many times in a row ends the log-in.
constexpr int passwordtries = 3;

// Loopback traffic never leaves the machine, so a password sent there in the
// clear needs no question.
bool loopback(const String& host)
{
    return host == "localhost" || host.startswith("127.");
}

}

ImapCommand::ImapCommand(std::string_view words, bool secret) : m_lines{std::string(words)}, m_secret(secret) {}

ImapCommand::~ImapCommand()
{
    if (!m_secret)
        return;
    for (auto* list : {&m_lines, &m_literals})
        for (auto& s : *list)
            passwords::wipe(s);
}

ImapCommand& ImapCommand::word(std::string_view text)
{
    m_lines.back() += ' ';
    m_lines.back().append(text);
    return *this;
}

ImapCommand& ImapCommand::string(std::string_view text)
{
    bool literal = false;
    std::string quoted = imapquoted(text, literal);
    if (!literal)
        return word(quoted);
    m_lines.back() += ' ' + quoted.substr(0, quoted.find('\r'));
    m_literals.push_back(std::string(text));
    m_lines.emplace_back();
    passwords::wipe((quoted));
    return *this;
}

ImapCxn::ImapCxn(std::unique_ptr<sockstream> stream, const ImapPlace& place)
    : Cxn(std::move(stream), keyof(place)), m_place(place)
{
}

ImapCxn::~ImapCxn()
{
    if (!m_loggedin || abandoned() || stream().failed())
        return;
    debug("Logging out of " + m_place.server());
    stream().sendline("Z LOGOUT");
}

bool ImapCxn::has(std::string_view capability) const
{
    const std::string wanted = upper(capability);
    return std::find(m_capabilities.begin(), m_capabilities.end(), wanted) != m_capabilities.end();
}

bool ImapCxn::next(ImapResponse& r, std::FILE* spool)
{
    const ImapRead got = readresponse(stream(), r, spool);
    if (got != ImapRead::ok) {
        debug(got == ImapRead::toolong ? "IMAP: a response over the limits" :
              got == ImapRead::broken  ? "IMAP: bytes that are not a response" :
                                         "IMAP: the connection ended");
        abandon();
        return false;
    }
    if (!r.untagged())
        return true;
    if (r.status == "BYE") {
        // The server is closing; what follows is the end of the connection.
        m_lasttext = r.text;
        return true;
    }
    if (r.code() == "CAPABILITY" || r.name() == "CAPABILITY") {
        m_capabilities.clear();
        std::string text = r.status.empty() ? std::string() : r.text.substr(1, r.text.find(']') - 1);
        if (r.status.empty())
            for (std::size_t i = 1; i < r.values.size(); ++i)
                m_capabilities.push_back(upper(r.values[i].str()));
        else
            for (std::size_t at = 0; at < text.size();) {
                const auto blank = std::min(text.find(' ', at), text.size());
                if (blank > at)
                    m_capabilities.push_back(upper(std::string_view(text).substr(at, blank - at)));
                at = blank + 1;
            }
    }
    if (r.code() == "UIDVALIDITY") {
        const auto digits = r.text.substr(13);
        m_uidvalidity = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
    }
    if (r.values.size() >= 2 && r.values[1].isatom("EXISTS") && r.values[0].number() >= 0)
        m_exists = r.values[0].number();
    return true;
}

ImapCxn::Sent ImapCxn::send(const ImapCommand& cmd, const std::string& tag)
{
    const auto& lines = cmd.lines();
    const auto& literals = cmd.literals();
    const bool nowait = has("LITERAL+");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = (i == 0 ? tag + " " : std::string()) + lines[i];
        const bool literal = i < literals.size();
        if (literal && nowait)
            line.insert(line.size() - 1, "+");
        line += "\r\n";
        stream().write(line.data(), static_cast<std::streamsize>(line.size()));
        stream().flush();
        if (cmd.secret())
            passwords::wipe(line);
        if (literal && !nowait) {
            // The server says "+" before it takes a literal, or ends the
            // command there with its tagged answer.
            ImapResponse r;
            do {
                if (!next(r, nullptr))
                    return Sent::broken;
            } while (r.untagged());
            if (!r.continuation()) {
                m_lasttext = r.text;
                m_laststatus = r.status;
                return Sent::answered;
            }
        }
        if (literal)
            stream().write(literals[i].data(), static_cast<std::streamsize>(literals[i].size()));
        if (stream().failed()) {
            abandon();
            return Sent::broken;
        }
    }
    return Sent::sent;
}

std::string ImapCxn::exchange(const ImapCommand& cmd, const Handler& handler, std::FILE* spool, bool& failed)
{
    failed = true;
    if (abandoned() || stream().failed())
        return {};
    const std::string tag = "A" + std::to_string(++m_tag);
    switch (send(cmd, tag)) {
    case Sent::broken:
        return {};
    case Sent::answered:
        failed = false;
        return m_laststatus;
    case Sent::sent:
        break;
    }
    return finish(tag, handler, spool, failed);
}

std::string ImapCxn::finish(const std::string& tag, const Handler& handler, std::FILE* spool, bool& failed)
{
    failed = true;
    ImapResponse r;
    for (;;) {
        if (!next(r, spool))
            return {};
        if (r.tag == tag) {
            failed = false;
            m_lasttext = r.text;
            return r.status;
        }
        if (r.untagged() && r.status == "BYE") {
            abandon();
            return {};
        }
        if (r.untagged() && handler)
            handler(r);
    }
}

std::string ImapCxn::run(const ImapCommand& cmd, const Handler& handler, std::FILE* spool)
{
    bool failed = false;
    std::string status = exchange(cmd, handler, spool, failed);
    // The folder selected goes with the old connection; the new one selects it again.
    const String folder = m_selected;
    if (!failed || cancel::pressed() || !reconnect())
        return status;
    if (!folder.empty() && !select(folder, m_readonly))
        return {};
    return exchange(cmd, handler, spool, failed);
}

bool ImapCxn::select(const String& folder, bool readonly)
{
    if (folder == m_selected && readonly == m_readonly && !abandoned())
        return true;
    m_selected = String();
    m_exists = 0;
    ImapCommand cmd(readonly ? "EXAMINE" : "SELECT");
    cmd.string(folder.str());
    if (run(cmd) != "OK")
        return false;
    m_selected = folder;
    m_readonly = readonly;
    return true;
}

bool ImapCxn::capabilities()
{
    if (!m_capabilities.empty())
        return true;
    bool failed = false;
    return exchange(ImapCommand("CAPABILITY"), {}, nullptr, failed) == "OK";
}

bool ImapCxn::authenticate(const String& password)
{
    const String& user = m_place.user;
    bool failed = false;
    if (!has("LOGINDISABLED")) {
        ImapCommand cmd("LOGIN", true);
        cmd.string(user.str());
        cmd.string(password.str());
        return exchange(cmd, {}, nullptr, failed) == "OK";
    }
    if (!has("AUTH=PLAIN")) {
        m_lasttext = "the server takes no password on this connection";
        return false;
    }
    std::string plain = '\0' + user.str() + '\0' + password.str();
    ImapCommand cmd("AUTHENTICATE PLAIN", true);
    std::string answer = base64encode(plain);
    passwords::wipe(plain);
    if (has("SASL-IR")) {
        cmd.word(answer);
        passwords::wipe(answer);
        return exchange(cmd, {}, nullptr, failed) == "OK";
    }
    // Without an initial response the answer goes after the server's "+".
    const std::string tag = "A" + std::to_string(++m_tag);
    ImapResponse r;
    bool asked = send(cmd, tag) == Sent::sent;
    while (asked && next(r, nullptr) && r.untagged()) {
    }
    asked = asked && r.continuation();
    if (asked) {
        answer += "\r\n";
        stream().write(answer.data(), static_cast<std::streamsize>(answer.size()));
        stream().flush();
    }
    passwords::wipe(answer);
    if (!asked)
        return r.tag == tag && r.status == "OK";
    return finish(tag, {}, nullptr, failed) == "OK";
}

bool ImapCxn::login()
{
    ImapResponse greeting;
    if (!next(greeting, nullptr) || !greeting.untagged()) {
        reporterror("The mail server " + m_place.host + " sent no greeting");
        return false;
    }
    if (greeting.status == "BYE" || (greeting.status != "OK" && greeting.status != "PREAUTH")) {
        reporterror("The mail server " + m_place.host + " will not allow a connection: " + greeting.text);
        return false;
    }
    if (greeting.status == "PREAUTH") {
        m_loggedin = true;
        return true;
    }
    if (!capabilities()) {
        reporterror("The mail server " + m_place.host + " does not answer CAPABILITY");
        return false;
    }
    if (!stream().rdbuf()->protection().tls && !upgrade())
        return false;
    static std::vector<std::string> clearallowed;
    const std::string server = m_place.server().str();
    if (!stream().rdbuf()->protection().tls && !loopback(m_place.host) &&
        std::find(clearallowed.begin(), clearallowed.end(), server) == clearallowed.end()) {
        if (!frontend().confirm("The connection to " + m_place.host +
                                " is not encrypted. Send your password in the clear?")) {
            reporterror("Log-in to " + m_place.host + " cancelled");
            return false;
        }
        clearallowed.push_back(server);
    }
    for (int attempt = 0; attempt < passwordtries; ++attempt) {
        String password;
        if (!passwords::ask(m_place.server(), m_place.user, password, attempt > 0)) {
            reporterror("Log-in to " + m_place.host + " cancelled");
            return false;
        }
        const bool accepted = authenticate(password);
        passwords::wipe(password);
        if (accepted) {
            passwords::accepted(m_place.server(), m_place.user);
            m_loggedin = true;
            // A server may say more after a log-in than before it.
            m_capabilities.clear();
            capabilities();
            return true;
        }
        if (abandoned() || stream().failed()) {
            reporterror("The mail server " + m_place.host + " closed the connection during log-in");
            return false;
        }
    }
    passwords::forget(m_place.server(), m_place.user);
    reporterror("The mail server " + m_place.host + " refused the password for " + m_place.user + ": " +
                String(m_lasttext));
    return false;
}

bool ImapCxn::upgrade()
{
    if (!has("STARTTLS"))
        return !downgraded(m_place.host, m_place.port);
    bool failed = false;
    if (exchange(ImapCommand("STARTTLS"), {}, nullptr, failed) != "OK" || !stream().starttls()) {
        abandon();
        reporterror("The mail server " + m_place.host + " could not take the connection to TLS");
        return false;
    }
    notestarttls(m_place.host, m_place.port);
    // What the server said in the clear no longer counts.
    m_capabilities.clear();
    if (capabilities())
        return true;
    reporterror("The mail server " + m_place.host + " does not answer CAPABILITY");
    return false;
}

bool ImapCxn::reconnect()
{
    debug("Connecting afresh to " + m_place.server());
    stream().rdbuf()->close();
    auto fresh = std::make_unique<sockstream>(Endpoint{m_place.host, m_place.port, m_place.tls, {}});
    if (fresh->failed())
        return false;
    reopen(std::move(fresh));
    m_loggedin = false;
    m_capabilities.clear();
    m_selected = String();
    return login();
}

ImapCxn* getimapcxn(const ImapPlace& place)
{
    if (Cxn* shared = findcxn(keyof(place), sharedlist()))
        return static_cast<ImapCxn*>(shared);
    showstatus("Connecting to mail server...");
    // imaps:// speaks TLS from the first byte.
    auto stream = std::make_unique<sockstream>(Endpoint{place.host, place.port, place.tls, {}});
    if (stream->failed()) {
        reportnow("Could not connect to mail server " + place.host);
        return nullptr;
    }
    auto cxn = std::make_unique<ImapCxn>(std::move(stream), place);
    if (!cxn->login())
        return nullptr;
    if (!errorpending())
        showstatus("");
    return static_cast<ImapCxn*>(sharedlist().link(std::move(cxn)));
}

void releaseimapcxn(ImapCxn* cxn)
{
    releasecxn(cxn, sharedlist());
}

void resetimap()
{
    while (Cxn* cxn = sharedlist().head())
        releasecxn(cxn, sharedlist());
}
