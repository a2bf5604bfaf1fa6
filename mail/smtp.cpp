#include "mail/smtp.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <strings.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "engine/settings.h"
#include "mail/sentcopy.h"
#include "mail/smtpauth.h"
#include "mail/textlines.h"
#include "mime/headertext.h"
#include "mime/outgoingtext.h"
#include "net/certstore.h"
#include "net/cxn.h"
#include "net/endpoint.h"
#include "net/lineproto.h"

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

String trimmed(const String& text)
{
    long start = 0;
    long end = text.length();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return String(text.sub(start, end - start));
}

// One command and its reply; answers the reply code (0 when there is none).
int ask(Cxn& server, const String& command, char expected)
{
    frontend().busy();
    server.command(command, expected);
    return server.replycode();
}

// VRFY answers 250 when the server knows the user, 252 when it will not say
// but accepts the mail anyway, and 500 or 502 when it does not offer VRFY at
// all: only other replies mean the recipient is unknown.
bool verified(int code)
{
    return code / 100 == 2 || code == 500 || code == 502;
}

constexpr std::uint16_t smtpsport = 465;
constexpr std::uint16_t submissionport = 587;

Endpoint mailendpoint(const Settings& s)
{
    return Endpoint::read(s.mailhost, {{"smtp", 25, false}, {"submission", submissionport, false}, {"smtps", smtpsport, true}},
                          s.mailport, smtpsport);
}

// EHLO and its reply, read to its last line; answers the reply code and
// what the lines after the first (which names the server) offer.
int ehlo(Cxn& server, SmtpOffers& offers)
{
    frontend().busy();
    offers = SmtpOffers{};
    server.command("EHLO " + user().machinename, '2');
    for (const String& line : server.lastreply().more)
        if (line.length() > 4)
            offers.take(std::string_view(line.str()).substr(4));
    return server.replycode();
}

// The greeting. Where the port or scheme says so (25, 587, smtp://,
// submission://) it is EHLO, and the session turns to TLS when the server
// offers STARTTLS, then greets again inside TLS; a submission port that does
// not is left before any mail goes out. A text that goes as MIME greets with
// EHLO too, to learn whether the server carries 8-bit text, and so does a
// user name set for the mail host, to learn whether the server offers AUTH.
// Otherwise, and when EHLO is refused, it is HELO as ever. offers holds what
// the last EHLO offered (nothing after HELO). Answers the error that ended
// it, or an empty text.
String greet(Cxn& server, const Endpoint& e, bool mime, bool login, bool& eightbit, SmtpOffers& offers)
{
    debug("Sending HELO command...");
    eightbit = false;
    offers = SmtpOffers{};
    bool tlsport = !e.tls && (!e.scheme.empty() || e.port == 25 || e.port == submissionport);
    int code = tlsport || mime || login ? ehlo(server, offers) : 0;
    if (tlsport) {
        if (code == 250 && offers.starttls) {
            if (ask(server, "STARTTLS", '2') != 220 || !server.stream().starttls())
                return "Cannot connect to mail server";
            notestarttls(e.host, e.port);
            // What the server offered in the clear no longer counts.
            code = ehlo(server, offers);
            if (code != 250)
                return "Bad response from mail server: EHLO";
        } else if (downgraded(e.host, e.port)) {
            return "Cannot connect to mail server";
        } else if (e.scheme == "submission" || e.port == submissionport) {
            return "The mail server offers no TLS: mail is not sent in the clear to a submission port";
        }
    }
    if (code == 250) {
        eightbit = mime && offers.eightbit;
        return String();
    }
    offers = SmtpOffers{};
    int helo = ask(server, "HELO " + user().machinename, '2');
    if (helo != 250 && helo != 553) {
        debug("Response from mail server was " + server.lastresponse().str());
        return "Bad response from mail server: HELO";
    }
    return String();
}

// The dialogue up to the server's 354; answers the error that ended it, or
// an empty text. greeted: the server's greeting came. A user name set for
// the mail host logs in where the server's last EHLO offers AUTH.
String opening(Cxn& server, const Endpoint& e, const Outgoing& mail, bool mime, bool& eightbit, bool& greeted)
{
    const String account = options::text("mail.user");
    const User& u = user();
    debug("Reading connection string...");
    frontend().busy();
    server.okayresp('2');
    if (server.replycode() != 220)
        return "Bad response from mail server";
    greeted = true;

    SmtpOffers offers;
    String greeting = greet(server, e, mime, !account.empty(), eightbit, offers);
    if (!greeting.empty())
        return greeting;
    // A server that offers no AUTH may take the mail all the same.
    if (!account.empty() && (offers.auth() || offers.starttls)) {
        String refused = smtplogin(server, offers, account);
        if (!refused.empty())
            return refused;
    }
    debug("Sending VRFY command...");
    if (!verified(ask(server, "VRFY " + mail.recipient, '2')))
        return "Unknown recipient: " + mail.recipient;
    debug("Sending MAIL FROM command...");
    if (ask(server, "MAIL FROM: " + u.email + (eightbit ? " BODY=8BITMIME" : ""), '2') != 250)
        return "Bad response from server: MAIL FROM";
    debug("Sending RCPT TO command...");
    if (ask(server, "RCPT TO: " + mail.recipient, '2') != 250)
        return "Bad response from server: RCPT TO";
    for (const String& copy : mail.copies)
        if (ask(server, "RCPT TO: " + copy, '2') != 250)
            return "Bad response from server: RCPT TO";
    debug("Sending DATAcommand...");
    if (ask(server, "DATA", '3') != 354)
        return "Bad response from server: DATA";
    return String();
}

// Sends lines and keeps each, as a mail folder holds it, in the copy.
class Wire {
public:
    Wire(sockstream& out, bool keep) : m_out(out), m_keep(keep) {}
    bool sendline(const String& line)
    {
        keep(line);
        return m_out.sendline(line);
    }
    // A line that goes by another way (the text's dot writer).
    void keep(const String& line)
    {
        if (m_keep)
            m_copy.append(line.str()).push_back('\n');
    }
    sockstream& stream() { return m_out; }
    const std::string& copy() const { return m_copy; }

private:
    sockstream& m_out;
    bool m_keep;
    std::string m_copy;
};

void sendheaders(Wire& out, const Outgoing& mail, const OutgoingText& text, bool eightbit)
{
    const User& u = user();
    debug("Sending headers...");
    out.sendline("From " + u.email + " " + mail.date);
    out.sendline("Return-Path: <" + u.email + ">");
    out.sendline("Date: " + mail.date);
    out.sendline("From: " + encodedheader(u.fullname) + " <" + u.email + ">");
    out.sendline("To: " + mail.recipient);
    if (!mail.copies.empty()) {
        String cc = "Cc: ";
        for (std::size_t i = 0; i < mail.copies.size(); ++i)
            cc += (i ? ", " : "") + mail.copies[i];
        out.sendline(cc);
    }
    if (!mail.subject.empty())
        out.sendline("Subject: " + text.subject());
    for (const String& line : text.mimeheaders(eightbit))
        out.sendline(line);
    out.sendline("");
}

// The text, each line escaped so that it can neither end the text early nor
// pass for the start of another message, and the end of the text; false
// when it could not all go.
bool sendtext(Wire& out, const String& textfile)
{
    debug("Sending data...");
    std::ifstream in(textfile.str(), std::ios::binary);
    if (!in) {
        reporterror("Could not open temp file");
        return false;
    }
    DotWriter body(out.stream());
    bool sent = true;
    eachline(in, [&](const String& text) {
        if (cancel::pressed()) {
            reporterror("Sending mail cancelled");
            return sent = false;
        }
        String line = text.startswith("From") ? ">" + text : text;
        debug("Sending: " + line.str());
        out.keep(line);
        return sent = body.line(line);
    });
    if (!sent || in.bad())
        return false;
    debug("Sending final dot...");
    frontend().busy();
    out.keep("");
    body.line("");
    return body.end();
}

// How one dialogue with the mail server ended.
struct Delivery {
    // What the user is to be told; empty when the message was sent or the
    // failure has been reported already.
    String failure;
    // The server greeted: a retry that got no greeting tells less than the
    // first attempt did.
    bool greeted = true;
    // The server dropped the connection before it took the message: closed
    // it, or said it closes with 421.
    bool dropped = false;
};

// One dialogue on a connection of its own.
Delivery deliver(const Outgoing& mail)
{
    const Settings& s = settings();
    Endpoint e = mailendpoint(s);
    debug("Connecting to mail server...");
    auto stream = std::make_unique<sockstream>(e.host, e.port);
    if (stream->rdbuf()->connected() && e.tls)
        stream->starttls();
    if (!stream->rdbuf()->connected())
        return {"Cannot connect to mail server", false};
    debug("Connected to " + s.mailhost.str() + "/" + std::to_string(s.mailport));
    Cxn server(std::move(stream), "smtp");
    server.setclosingcode(421);
    OutgoingText text(mail.textfile, mail.subject);
    bool eightbit = false;
    bool greeted = false;
    String failure = opening(server, e, mail, !text.ascii(), eightbit, greeted);
    if (!failure.empty()) {
        // A Cancel while a reply was awaited is no fault of the server's.
        if (cancel::pressed())
            return {"Sending mail cancelled"};
        return {failure, greeted, server.dropped()};
    }
    // The Sent folder, where a copy of each message sent is kept.
    const String sentfolder = options::text("mail.sent");
    Wire out(server.stream(), !sentfolder.empty());
    sendheaders(out, mail, text, eightbit);
    String body = text.ascii() ? String() : text.bodyfile(eightbit);
    struct Remove {
        const String& file;
        ~Remove() { removetemporary(file); }
    } remove{body};
    // A text cut short must not be delivered as if whole: without the final
    // dot the server drops it when the connection closes.
    if (!sendtext(out, text.ascii() ? mail.textfile : body))
        return {errorpending() ? String() : String("Could not send mail: the connection broke off")};
    // Only a final reply that came whole and positive means the server took
    // it; a whole 421 says it did not. A connection that ended without an
    // answer may have delivered it: it is not sent twice.
    server.okayresp('2');
    if (server.replycode() == 250) {
        String kept;
        if (!sentfolder.empty() && !appendmessage(s.mailpath + sentfolder, out.copy(), kept))
            return {"Mail message has been sent, but no copy was kept: " + kept};
        showstatus("Mail message has been sent");
        return {};
    }
    const String& reply = server.lastresponse();
    return {"Could not send mail: " + (reply.length() > 4 ? String(reply.sub(4)) : String()), true,
            server.replycode() == 421};
}

}

std::vector<String> copyaddresses(const String& text)
{
    std::vector<String> addresses;
    String rest = text;
    while (!rest.empty()) {
        String one = trimmed(rest.cuthead(','));
        if (!one.empty())
            addresses.push_back(one);
    }
    return addresses;
}

void sendsmtp(const Outgoing& mail)
{
    Delivery done = deliver(mail);
    if (done.dropped) {
        debug("The mail server dropped the connection: connecting afresh");
        Delivery again = deliver(mail);
        // A server that takes no new connection, or does not greet on it,
        // leaves the first failure to tell.
        if (again.greeted)
            done = again;
    }
    if (!done.failure.empty())
        reporterror(done.failure);
}
