#include "accounts/login.h"

#include <ostream>
#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "net/lineproto.h"
#include "net/sockstream.h"

namespace {

// Overwrites a secret's bytes before its memory can be reused or freed.
void wipe(String& secret)
{
    std::string& bytes = secret.str();
    if (!bytes.empty()) {
        volatile char* p = bytes.data();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            p[i] = 0;
    }
    bytes.clear();
}

// Puts the user's identity back as it was before the login on every way out
// but success, so a login broken off leaves no half-read profile behind.
class Identity {
public:
    Identity() : m_before(user()) {}
    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;
    ~Identity()
    {
        if (!m_kept)
            user() = m_before;
    }
    void keep() { m_kept = true; }

private:
    User m_before;
    bool m_kept = false;
};

// Clears the password and everything built from it on every way out of the login.
class Secrets {
public:
    Secrets() = default;
    Secrets(const Secrets&) = delete;
    Secrets& operator=(const Secrets&) = delete;
    ~Secrets()
    {
        wipe(password);
        wipe(line);
    }

    String password;
    String line;
};

// One reply line without its carriage return; a reply cut short by the end
// of the connection or by Cancel gives an empty line, which no test below
// accepts.
String replyline(sockstream& in)
{
    Reply reply = readreply(in, ReplyRule::oneline);
    return reply.whole ? reply.first : String();
}

// A Cancel while the server was awaited ends the login as cancelling the
// form does; a line refused for its length has said so already.
bool stopped(sockstream& in)
{
    if (in.refusedoverlong())
        return true;
    if (!cancel::pressed())
        return false;
    reportnow("Login cancelled");
    return true;
}

// Sends "HIMYNAMEIS name TAB password" straight from one buffer that is wiped
// afterwards, so no copy of the password is left behind. Neither argument
// may bring a line break of its own into the command.
void authenticate(std::ostream& out, const String& name, Secrets& secrets)
{
    wipe(secrets.line);
    secrets.line.str().reserve(sizeof "HIMYNAMEIS \t\r\n" + name.str().size() + secrets.password.str().size());
    secrets.line += "HIMYNAMEIS ";
    sockstream::appendoneline(secrets.line, name);
    secrets.line += '\t';
    sockstream::appendoneline(secrets.line, secrets.password);
    secrets.line += "\r\n";
    out.write(secrets.line.text(), secrets.line.length());
    out.flush();
    wipe(secrets.line);
}

// The reason a refusal gives: the reply without its first word and the blank after it.
String refusalreason(const String& reply)
{
    long blank = reply.find(' ');
    String reason = blank < 0 ? String() : String(reply.sub(blank + 1));
    reason.stripcr();
    return reason;
}

void showrefusal(const String& reply)
{
    if (reply.startswith("510"))
        reportnow("Incorrect password");
    else if (reply.startswith("511"))
        reportnow("Incorrect login name");
    else
        reportnow("Could not login: " + refusalreason(reply));
}

// The text between the first and second double quote; empty without quotes.
String quoted(const String& line)
{
    long open = line.find('"');
    if (open < 0)
        return String();
    long close = line.find('"', open + 1);
    String value = close < 0 ? String(line.sub(open + 1)) : String(line.sub(open + 1, close - open - 1));
    if (close < 0)
        value.stripcr();
    return value;
}

// A profile value as the identity keeps it: the values go into command
// lines and headers, so no control byte (NUL included) may come along, and
// a name has at most profilebytes bytes, cut before a character, not inside one.
String profilevalue(const String& line, std::string_view key)
{
    String value = withoutcontrols(quoted(line));
    std::string& bytes = value.str();
    if (bytes.size() > profilebytes) {
        std::size_t cut = profilebytes;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xc0) == 0x80)
            --cut;
        debug("The profile's " + std::string(key) + " of " + std::to_string(bytes.size()) + " bytes was cut to " +
              std::to_string(cut));
        bytes.resize(cut);
    }
    return value;
}

void readprofile(sockstream& in)
{
    User& u = user();
    u.fullname = String();
    DotReader profile(in);
    String line;
    while (profile.next(line)) {
        if (line.startswith("ACCTNAME"))
            u.loginname = profilevalue(line, "ACCTNAME");
        else if (line.startswith("HANDLE"))
            u.handle = profilevalue(line, "HANDLE");
        else if (line.startswith("LASTNAME"))
            u.fullname = profilevalue(line, "LASTNAME");
        else if (line.startswith("EMAIL"))
            u.email = profilevalue(line, "EMAIL");
    }
}

Form loginform(String& name, String& password)
{
    Form form;
    form.lines = {"Please log in to the local server, or cancel if",
                  "you do not have an account.  If you wish an account,",
                  "cancel from this screen and 'GO REGISTER'"};
    form.fields = {{"Login Name: ", &name, false}, {"  Password: ", &password, true}};
    return form;
}

}

std::uint32_t loginaddress(const std::array<std::uint8_t, 4>& address)
{
    return address[0] | static_cast<std::uint32_t>(address[1]) << 8 |
           static_cast<std::uint32_t>(address[2]) << 16 | static_cast<std::uint32_t>(address[3]) << 24;
}

int account_login()
{
    debug("Inside Login...");
    Identity identity;
    Secrets secrets;
    String name = user().loginname;
    Form form = loginform(name, secrets.password);
    if (frontend().promptform("Welcome to Morlo!", form) != 1) {
        reportnow("Login cancelled");
        return 0;
    }
    showstatus("Logging in...");

    const Settings& s = settings();
    sockstream server(s.accounthost, s.accountport);
    if (!server.good()) {
        reporterror("Could not connect to account server");
        return 0;
    }

    String greeting = replyline(server);
    if (stopped(server))
        return 0;
    if (!greeting.startswith("000")) {
        reporterror("Could not connect to account server (bad init)");
        debug("The login string was " + greeting.str());
        return 0;
    }

    for (;;) {
        showstatus("Logging in...");
        authenticate(server, name, secrets);
        debug("Logged in correctly");
        String reply = replyline(server);
        if (stopped(server))
            return 0;
        if (reply[0] == '2') {
            debug("Breaking with " + reply.str());
            break;
        }
        debug("Bad login; " + reply.str() + "received from host");
        showrefusal(reply);
        if (frontend().promptform("Login Screen", form) != 1) {
            reportnow("Login cancelled");
            return 0;
        }
    }

    // The name as the server authenticated it, without line breaks.
    User& u = user();
    u.loginname = sockstream::oneline(name);

    server.sendline("PROF ME");
    if (replyline(server).startswith("270"))
        readprofile(server);
    if (stopped(server))
        return 0;

    IPv4Address local = server.rdbuf()->localaddr().value_or(IPv4Address{});
    String login = "LOGIN " + std::to_string(loginaddress(local.bytes)) + " 0";
    server.sendline(login);
    debug(login.str());
    debug("After LOGIN");
    String registered = replyline(server);
    debug("After reading work string");
    if (stopped(server))
        return 0;
    if (registered[0] != '2')
        reporterror("Warning: could not register as being online");

    debug("Before QUIT");
    server.sendline("QUIT");
    debug("After QUIT");
    showstatus("Logged in");
    u.loggedin = true;
    identity.keep();
    return 1;
}
