#include <gtest/gtest.h>


#include "engine/options.h"
#include "mail/smtp.h"
#include "net/certstore.h"
#include "tests/mail/mailfixture.h"
#include "tests/support/tlsserver.h"

namespace {

// A mail server's side: TLS from the first byte when implicit, STARTTLS
// when it offers it, and every command answered so a mail goes through.
// The commands it heard are kept, each marked when it came in TLS.
struct MailPeer {
    bool implicit = false;
    bool offer = false;
    std::vector<std::string> heard;

    void play(TLSPeer& peer)
    {
        if (implicit && !peer.starttls())
            return;
        bool secure = implicit;
        peer.send("220 campus.edu ready\r\n");
        bool data = false;
        for (std::string line; peer.readline(line);) {
            if (data) {
                if (line == ".") {
                    data = false;
                    peer.send("250 queued\r\n");
                }
                continue;
            }
            heard.push_back((secure ? "tls: " : "") + line);
            if (line.rfind("EHLO", 0) == 0)
                peer.send(std::string("250-campus.edu\r\n") + (offer && !secure ? "250-STARTTLS\r\n" : "") +
                          "250 8BITMIME\r\n");
            else if (line == "STARTTLS" && peer.send("220 go ahead\r\n"))
                secure = peer.starttls();
            else if (line == "DATA") {
                data = true;
                peer.send("354 go on\r\n");
            } else if (line == "QUIT")
                return;
            else
                peer.send("250 ok\r\n");
        }
    }
};

class SmtpTLS : public MailTest {
protected:
    SmtpTLS()
    {
        options::clear();
        options::store("tls.cafile", ca.writecafile("ca.pem"));
        writefile("text", "Hello\n");
        m.recipient = "alice@campus.edu";
        m.subject = "Lunch";
        m.textfile = "text";
        m.date = "Wed Mar 03 14:07:09 1993";
    }
    ~SmtpTLS() override { options::clear(); }

    TestCA ca;
    Outgoing m;
};

}

TEST_F(SmtpTLS, EachWayOfTLSCarriesTheMailAndASubmissionPortWithoutItGetsNone)
{
    struct Case {
        const char* name;
        const char* scheme;
        bool implicit;
        bool offer;
        std::vector<std::string> heard;
        const char* outcome;
    };
    const std::vector<std::string> mailtls = {"tls: VRFY alice@campus.edu", "tls: MAIL FROM: jdoe@campus",
                                              "tls: RCPT TO: alice@campus.edu", "tls: DATA"};
    auto with = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const Case cases[] = {
        {"smtps", "smtps://", true, false, with({"tls: HELO pc7.campus"}, mailtls), "Mail message has been sent"},
        {"submission with STARTTLS", "submission://", false, true,
         with({"EHLO pc7.campus", "STARTTLS", "tls: EHLO pc7.campus"}, mailtls), "Mail message has been sent"},
        {"submission without STARTTLS", "submission://", false, false, {"EHLO pc7.campus"},
         "The mail server offers no TLS: mail is not sent in the clear to a submission port"},
        {"smtp without STARTTLS", "smtp://", false, false,
         {"EHLO pc7.campus", "VRFY alice@campus.edu", "MAIL FROM: jdoe@campus", "RCPT TO: alice@campus.edu",
          "DATA"},
         "Mail message has been sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearmessages();
        MailPeer peer{c.implicit, c.offer, {}};
        {
            TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& p) { peer.play(p); });
            settings().mailhost = c.scheme + std::string("localhost:") + std::to_string(server.port());
            sendsmtp(m);
        }
        EXPECT_EQ(peer.heard, c.heard);
        EXPECT_EQ(messagetext().str(), c.outcome);
    }
}
