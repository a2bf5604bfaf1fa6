#include "mail/smtpauth.h"

#include <cctype>
#include <optional>
#include <string>

#include "engine/passwords.h"
#include "engine/settings.h"
#include "net/base64.h"
#include "net/cxn.h"
#include "net/plainlogin.h"

namespace {

// The text a "334 challenge" reply carries, which must be base64 (though
// what it says does not matter): false for any other reply.
bool challenged(Cxn& server, String& failure)
{
    if (server.replycode() != 334) {
        failure = "The mail server refused the log-in: " + server.lastresponse();
        return false;
    }
    const String& reply = server.lastresponse();
    std::string_view challenge = reply.length() > 4 ? std::string_view(reply.str()).substr(4) : std::string_view();
    if (!base64decode(challenge)) {
        // "*" ends the exchange, so the server does not take the next command for an answer.
        server.command("*", '5');
        failure = "The mail server sent a log-in challenge that is not base64";
        return false;
    }
    return true;
}

// One try with password; true when the server answered at all, with the
// reply code then telling how.
bool attempt(Cxn& server, const SmtpOffers& offers, const String& account, String& password, String& failure)
{
    if (offers.authplain) {
        std::string plain = '\0' + account.str() + '\0' + password.str();
        String line = "AUTH PLAIN " + base64encode(plain);
        passwords::wipe(plain);
        server.command(line, '2');
        passwords::wipe(line);
        return true;
    }
    // Each step's challenge ("Username:", "Password:") is checked but not
    // read: the order of the answers is fixed.
    server.command("AUTH LOGIN", '3');
    if (!challenged(server, failure))
        return false;
    server.command(base64encode(account.str()), '3');
    if (!challenged(server, failure))
        return false;
    String line(base64encode(password.str()));
    server.command(line, '2');
    passwords::wipe(line);
    return true;
}

}

void SmtpOffers::take(std::string_view keywords)
{
    std::string_view word = nextword(keywords);
    if (sameword(word, "8BITMIME"))
        eightbit = true;
    else if (sameword(word, "STARTTLS"))
        starttls = true;
    else if (sameword(word, "AUTH"))
        for (std::string_view m = nextword(keywords); !m.empty(); m = nextword(keywords)) {
            authplain = authplain || sameword(m, "PLAIN");
            authlogin = authlogin || sameword(m, "LOGIN");
        }
}

String smtplogin(Cxn& server, const SmtpOffers& offers, const String& account)
{
    constexpr int tries = 3;
    const String& host = settings().mailhost;
    // Inside TLS the password is safe on the way; in the clear it goes only
    // where no encryption is to be had, and where the user agrees.
    const bool encrypted = server.stream().rdbuf()->tls();
    if (!encrypted && offers.starttls)
        return "The mail server " + host + " offers encryption this connection lacks: the password is not sent";
    if (!offers.auth())
        return "The mail server " + host + " offers no log-in this client knows (AUTH PLAIN or LOGIN)";
    if (!encrypted && !maysendplain(server.stream(), host))
        return "Log-in to the mail server " + host + " cancelled";
    for (int n = 0; n < tries; ++n) {
        String password;
        if (!passwords::ask("mail server " + host, account, password, n > 0))
            return "Log-in to the mail server " + host + " cancelled";
        String failure;
        bool answered = attempt(server, offers, account, password, failure);
        passwords::wipe(password);
        if (!answered)
            return failure;
        if (server.replycode() == 235) {
            passwords::accepted("mail server " + host, account);
            return String();
        }
        if (server.replycode() != 535)
            return "The mail server refused the log-in: " + server.lastresponse();
    }
    return "The mail server refused the password for " + account + ": " + server.lastresponse();
}
