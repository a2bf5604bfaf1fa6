#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/options.h"
#include "engine/passwords.h"
#include "mail/sentcopy.h"
#include "mail/smtp.h"
#include "mail/smtpauth.h"
#include "net/base64.h"
#include "tests/mail/mailfixture.h"
#include "tests/support/cleartext.h"
#include "tests/support/fakeserver.h"
#include "tests/support/files.h"
#include "tests/support/privatekeyring.h"

namespace {

struct Say {
    std::string command;
    std::string reply;
};

const std::vector<Say> delivery{{"VRFY alice@campus.edu", "252 send some mail"},
                                {"MAIL FROM: jdoe@campus", "250 Ok"},
                                {"RCPT TO: alice@campus.edu", "250 Ok"},
                                {"DATA", "354 go ahead"}};

// The rest of a delivery, up to the server's 250 for the final dot.
void deliver(FakeScript& s)
{
    for (const Say& x : delivery) {
        s.push_back(fake::expect(x.command));
        s.push_back(fake::send(x.reply + "\r\n"));
    }
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("250 queued\r\n"));
}

// Greeting and EHLO offering extensions, then the exchanges; with delivered
// set, the rest of a delivery up to the server's 250 for the final dot.
FakeScript dialogue(const std::vector<std::string>& extensions, const std::vector<Say>& exchanges, bool delivered)
{
    FakeScript s = {fake::send("220 campus.edu ready\r\n"), fake::expect("EHLO pc7.campus")};
    std::string reply = "250-campus.edu\r\n";
    for (const std::string& e : extensions)
        reply += "250-" + e + "\r\n";
    s.push_back(fake::send(reply + "250 HELP\r\n"));
    for (const Say& x : exchanges) {
        s.push_back(fake::expect(x.command));
        s.push_back(fake::send(x.reply + "\r\n"));
    }
    if (delivered)
        deliver(s);
    return s;
}

// The greeting and HELO of old, then a whole delivery.
FakeScript helodelivery()
{
    FakeScript s = {fake::send("220 campus.edu ready\r\n"), fake::expect("HELO pc7.campus"),
                    fake::send("250 campus.edu\r\n")};
    deliver(s);
    return s;
}

class SmtpAuth : public MailTest {
protected:
    void SetUp() override
    {
        MailTest::SetUp();
        options::clear();
        passwords::forgetall();
    }
    void TearDown() override
    {
        options::clear();
        passwords::forgetall();
        MailTest::TearDown();
    }
    Outgoing mail(const std::string& text)
    {
        writefile("text", text);
        Outgoing m;
        m.recipient = "alice@campus.edu";
        m.subject = "Lunch";
        m.textfile = "text";
        m.date = "Wed Mar 03 14:07:09 1993";
        return m;
    }
    void use(const FakeServer& server) { settings().mailhost = server.hostport(); }
};

struct AuthCase {
    const char* name;
    std::vector<std::string> extensions;
    std::vector<Say> exchanges;
    std::vector<std::string> typed;
    bool delivered;
    std::string error;
};

std::vector<AuthCase> authcases()
{
    const Say plainright{"AUTH PLAIN AGpkb2UAczNjcmV0", "235 2.7.0 Authentication successful"};
    const Say plainwrong{"AUTH PLAIN AGpkb2UAd3Jvbmc=", "535 5.7.8 Error: authentication failed"};
    return {
        {"PlainAccepted", {"AUTH LOGIN PLAIN", "8BITMIME"}, {plainright}, {"s3cret"}, true, ""},
        {"PlainRefusedOnceThenAccepted", {"AUTH=PLAIN", "auth plain"}, {plainwrong, plainright}, {"wrong", "s3cret"},
         true, ""},
        {"PlainRefusedThreeTimes", {"AUTH PLAIN"}, {plainwrong, plainwrong, plainwrong}, {"wrong", "wrong", "wrong"},
         false, "The mail server refused the password for jdoe: 535 5.7.8 Error: authentication failed"},
        {"Login",
         {"AUTH LOGIN"},
         {{"AUTH LOGIN", "334 VXNlcm5hbWU6"}, {"amRvZQ==", "334 UGFzc3dvcmQ6"}, {"czNjcmV0", "235 ok"}},
         {"s3cret"},
         true,
         ""},
        {"LoginChallengeNotBase64", {"AUTH LOGIN"}, {{"AUTH LOGIN", "334 Username?"}, {"*", "501 cancelled"}},
         {"s3cret"}, false, "The mail server sent a log-in challenge that is not base64"},
        {"LoginRefusedAtOnce", {"AUTH LOGIN"}, {{"AUTH LOGIN", "504 not now"}}, {"s3cret"}, false,
         "The mail server refused the log-in: 504 not now"},
        {"EncryptionOfferedPasswordKept", {"STARTTLS", "AUTH PLAIN"}, {}, {}, false,
         "The mail server @HOST@ offers encryption this connection lacks: the password is not sent"},
        {"NoAuthOfferedMailGoesAsIs", {"8BITMIME"}, {}, {}, true, ""},
        {"PasswordFormCancelled", {"AUTH PLAIN"}, {}, {""}, false, "Log-in to the mail server @HOST@ cancelled"},
    };
}

class SmtpAuthDialogue : public SmtpAuth, public ::testing::WithParamInterface<AuthCase> {};

}

TEST_P(SmtpAuthDialogue, AUserNameSetLogsInWhereAuthIsOffered)
{
    const AuthCase& c = GetParam();
    options::store("mail.user", "jdoe");
    FakeServer server(dialogue(c.extensions, c.exchanges, c.delivered));
    use(server);
    for (const std::string& p : c.typed)
        fe.answerform(p.empty() ? ScriptedFrontEnd::FormAnswer{0, {}, {}} : ScriptedFrontEnd::FormAnswer{1, {p}, {}});
    sendsmtp(mail("Hi Alice\n"));
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
    std::string error = c.error;
    if (auto at = error.find("@HOST@"); at != std::string::npos)
        error.replace(at, 6, server.hostport());
    EXPECT_EQ(errorpending() ? messagetext().str() : "", error);
    if (c.delivered) {
        EXPECT_EQ(messagetext(), "Mail message has been sent");
    }
    EXPECT_EQ(fe.formsasked.size(), c.typed.size());
    for (const Form& f : fe.formsasked)
        EXPECT_EQ(f.lines.at(0), "Password for jdoe on mail server " + server.hostport());
    const std::string log = readfile("debug.out");
    ASSERT_NE(log.find("Connecting to mail server..."), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the password is never logged";
}

INSTANTIATE_TEST_SUITE_P(Servers, SmtpAuthDialogue, ::testing::ValuesIn(authcases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A server elsewhere on the network, without TLS: the user is asked before
// the password goes out in the clear, and a refusal sends no AUTH at all.
TEST_F(SmtpAuth, APasswordGoesInTheClearToAServerOffLoopbackOnlyWhenTheUserAgrees)
{
    std::optional<std::string> outside = FakeServer::outsideaddress();
    if (!outside)
        GTEST_SKIP() << "this machine has no address but loopback to play a server elsewhere";
    options::store("mail.user", "jdoe");
    for (bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed" : "refused");
        forgetround(fe);
        FakeServer server({dialogue({"AUTH PLAIN"}, agreed ? std::vector<Say>{{"AUTH PLAIN AGpkb2UAczNjcmV0", "235 ok"}}
                                                            : std::vector<Say>{},
                                    agreed)},
                          {.address = *outside});
        use(server);
        fe.answerconfirm(agreed);
        if (agreed)
            fe.answerform({1, {"s3cret"}, {}});
        sendsmtp(mail("Hi Alice\n"));
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
        EXPECT_EQ(fe.questions, std::vector<std::string>{cleartextquestion(server.hostport())});
        EXPECT_EQ(messagetext(), agreed ? "Mail message has been sent"
                                        : "Log-in to the mail server " + server.hostport() + " cancelled");
        EXPECT_EQ(fe.formsasked.size(), agreed ? 1u : 0u) << "no password is asked for that cannot go";
        if (!agreed) {
            EXPECT_EQ(server.received(), "EHLO pc7.campus\r\n") << "nothing after the greeting";
        }
    }
}

TEST_F(SmtpAuth, ASentCopyIsTheMessageAsItWentOutWithItsFromLine)
{
    options::store("mail.sent", "Sent");
    writefile(mailfile("Sent"), "From old@campus Tue Mar 02 10:00:00 1993\nSubject: before\n\nold text\n");
    // A text in plain ASCII greets with HELO: the dialogue of old, with a copy kept.
    FakeServer heloserver(helodelivery());
    use(heloserver);
    sendsmtp(mail("Hello\nFrom the desk\n.hidden\n"));
    ASSERT_TRUE(heloserver.waitdone());
    EXPECT_EQ(messagetext(), "Mail message has been sent");
    EXPECT_EQ(readfile(mailfile("Sent")),
              "From old@campus Tue Mar 02 10:00:00 1993\nSubject: before\n\nold text\n\n"
              "From jdoe@campus Wed Mar 03 14:07:09 1993\n"
              "Return-Path: <jdoe@campus>\n"
              "Date: Wed Mar 03 14:07:09 1993\n"
              "From: Jane Doe <jdoe@campus>\n"
              "To: alice@campus.edu\n"
              "Subject: Lunch\n"
              "\n"
              "Hello\n"
              ">From the desk\n"
              ".hidden\n"
              "\n"
              "\n"
              "\n");
    EXPECT_FALSE(std::filesystem::exists(mailfile("Sent.lock")));
}

TEST_F(SmtpAuth, ACopyThatCannotBeKeptSaysSoAndTheMailIsSentAllTheSame)
{
    options::store("mail.sent", "Sent");
    std::filesystem::create_directory(mailfile("Sent"));
    FakeServer server(helodelivery());
    use(server);
    sendsmtp(mail("Hello\n"));
    ASSERT_TRUE(server.waitdone());
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext().str().rfind("Mail message has been sent, but no copy was kept: Cannot open the folder", 0),
              0u)
        << messagetext().str();
    EXPECT_FALSE(std::filesystem::exists(mailfile("Sent.lock")));
}

TEST(SentCopyTest, AFolderLockedByAnotherProgramIsLeftAlone)
{
    TempDir dir;
    const String folder((dir.path() / "Sent").string());
    writefile(folder.str(), "From a@b Mon\n\nkept\n\n");
    writefile(folder.str() + ".lock", "");
    String failure;
    EXPECT_FALSE(appendmessage(folder, "From x@y Tue\n\nnew\n", failure));
    EXPECT_EQ(failure, "The folder " + folder + " is locked by another program");
    EXPECT_EQ(readfile(folder.str()), "From a@b Mon\n\nkept\n\n");
    EXPECT_TRUE(std::filesystem::exists(folder.str() + ".lock")) << "another program's lock stays";
}

TEST(Base64Test, EncodesAndRefusesWhatIsNotBase64)
{
    struct Case {
        std::string bytes, text;
    };
    for (const Case& c : std::vector<Case>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                           {std::string("\0a\0b", 4), "AGEAYg=="}}) {
        EXPECT_EQ(base64encode(c.bytes), c.text);
        EXPECT_EQ(base64decode(c.text), c.bytes);
    }
    for (const char* bad : {"Zg=", "Z===", "Zg==Zm8=", "Zm 8", "Zm8\r", "Username:", "=Zm8"})
        EXPECT_FALSE(base64decode(bad)) << bad;
}

TEST(SmtpOffersTest, KeywordsInAnyCase)
{
    SmtpOffers o;
    for (const char* line : {"PIPELINING", "8bitmime", "AUTH  login\tPLAIN CRAM-MD5\r", "StartTLS"})
        o.take(line);
    EXPECT_TRUE(o.eightbit);
    EXPECT_TRUE(o.starttls);
    EXPECT_TRUE(o.authplain);
    EXPECT_TRUE(o.authlogin);
    SmtpOffers none;
    for (const char* line : {"AUTH=LOGIN PLAIN", "AUTHPLAIN", "", "8BITMIMEX"})
        none.take(line);
    EXPECT_FALSE(none.auth());
    EXPECT_FALSE(none.eightbit);
}

// A password the user chose to keep is kept once the server took it, and a
// later run sends the mail without asking.
TEST_F(SmtpAuth, APasswordKeptInTheKeyringServesTheNextRun)
{
    if (const std::string why = nokeyring(); !why.empty())
        GTEST_SKIP() << why;
    const Say plainright{"AUTH PLAIN AGpkb2UAczNjcmV0", "235 2.7.0 Authentication successful"};
    options::store("mail.user", "jdoe");
    FakeServer server({dialogue({"AUTH PLAIN"}, {plainright}, true), dialogue({"AUTH PLAIN"}, {plainright}, true)},
                      {});
    use(server);
    const String where = "mail server " + server.hostport();
    keyring::clear(where, "jdoe");
    fe.onform = [](const Form& form) {
        ASSERT_NE(form.chosen, nullptr);
        *form.chosen = true;
    };
    fe.answerform({1, {"s3cret"}, {}});
    sendsmtp(mail("Hi Alice\n"));
    EXPECT_EQ(messagetext(), "Mail message has been sent");
    String kept;
    EXPECT_TRUE(keyring::lookup(where, "jdoe", kept));
    EXPECT_EQ(kept.str(), "s3cret");
    passwords::forgetall();
    fe.formsasked.clear();
    sendsmtp(mail("Hi again\n"));
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
    EXPECT_EQ(messagetext(), "Mail message has been sent");
    EXPECT_TRUE(fe.formsasked.empty()) << "the keyring answered";
    keyring::clear(where, "jdoe");
}
