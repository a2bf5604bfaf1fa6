#include "imap/imapcxn.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frontend.h"
#include "tests/imap/imapfixture.h"
#include "tests/support/fakeserver.h"
#include "tests/support/privatekeyring.h"

namespace {

const std::string greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\r\n";

class ImapCxnTest : public ImapTest {
protected:

    ImapPlace place(const FakeServer& server) const
    {
        return *ImapPlace::parse(String("imap://ada@127.0.0.1:" + std::to_string(server.port()) + "/INBOX"));
    }

};

// The steps of a log-in that the server accepts.
std::vector<FakeStep> loggedin(const std::string& tag = "A1")
{
    return {fake::send(greeting), fake::expect(tag + " LOGIN ada secret"), fake::send(tag + " OK logged in\r\n")};
}

}

TEST_F(ImapCxnTest, UntaggedResponsesMidCommandAreKeptAndOtherMessagesIgnored)
{
    FakeScript s = loggedin();
    for (const FakeStep& step : std::vector<FakeStep>{
             // The post-log-in capabilities, then a folder and a fetch with news in between.
             fake::expect("A2 CAPABILITY"),
             fake::send("* CAPABILITY IMAP4rev1 LITERAL+\r\nA2 OK\r\n"),
             fake::expect("A3 SELECT INBOX"),
             fake::send("* 2 EXISTS\r\n* OK [UIDVALIDITY 77] ok\r\nA3 OK [READ-WRITE] done\r\n"),
             fake::expect("A4 UID FETCH 9 (BODY.PEEK[])"),
             fake::send("* 3 EXISTS\r\n* 1 FETCH (FLAGS (\\Seen))\r\n* 2 FETCH (UID 9 BODY[] {5}\r\nab\r\nc)\r\n"
                        "A4 OK done\r\n"),
         })
        s.push_back(step);
    FakeServer server(s);
    password("secret");
    ImapCxn* cxn = getimapcxn(place(server));
    ASSERT_NE(cxn, nullptr) << messagetext().str();
    ASSERT_TRUE(cxn->select("INBOX"));
    EXPECT_EQ(cxn->exists(), 2);
    EXPECT_EQ(cxn->uidvalidity(), 77u);
    EXPECT_TRUE(cxn->select("INBOX")); // selected already: nothing sent
    std::vector<std::string> bodies;
    ImapCommand cmd("UID FETCH");
    cmd.word("9").word("(BODY.PEEK[])");
    EXPECT_EQ(cxn->run(cmd, [&](const ImapResponse& r) {
        if (r.name() == "FETCH" && r.values[2].find("BODY[]"))
            bodies.emplace_back(r.values[2].find("BODY[]")->str());
    }), "OK");
    EXPECT_EQ(bodies, std::vector<std::string>{"ab\r\nc"});
    EXPECT_EQ(cxn->exists(), 3);
    EXPECT_TRUE(cxn->has("literal+"));
    releaseimapcxn(cxn);
    server.waitdone();
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    EXPECT_TRUE(server.received().ends_with("Z LOGOUT\r\n"));
}

TEST_F(ImapCxnTest, APasswordThatQuotingCannotCarryGoesAsALiteralAfterTheServersGoAhead)
{
    FakeServer server(FakeScript{
        fake::send(greeting),
        fake::expect("A1 LOGIN ada {7}"),
        fake::send("+ go ahead\r\n"),
        fake::until("p\xc3\xa4ss\"w\r\n"),
        fake::send("A1 OK in\r\n"),
        fake::expect("A2 CAPABILITY"),
        fake::send("A2 OK\r\n"),
    });
    password("p\xc3\xa4ss\"w");
    ImapCxn* cxn = getimapcxn(place(server));
    ASSERT_NE(cxn, nullptr) << messagetext().str();
    releaseimapcxn(cxn);
    server.waitdone();
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
}

TEST_F(ImapCxnTest, ADroppedConnectionIsOpenedAgainLoggedInAndReselectedOnce)
{
    FakeScript first = loggedin();
    for (const FakeStep& step : std::vector<FakeStep>{
             fake::expect("A2 CAPABILITY"), fake::send("A2 OK\r\n"),
             fake::expect("A3 SELECT Archive"), fake::send("* 4 EXISTS\r\nA3 OK\r\n"),
             fake::expect("A4 NOOP"), fake::send("* BYE idle too long\r\n"), fake::close()})
        first.push_back(step);
    FakeScript second = loggedin("A5");
    for (const FakeStep& step : std::vector<FakeStep>{
             fake::expect("A6 CAPABILITY"), fake::send("A6 OK\r\n"),
             fake::expect("A7 SELECT Archive"), fake::send("* 5 EXISTS\r\nA7 OK\r\n"),
             fake::expect("A8 NOOP"), fake::send("A8 OK\r\n")})
        second.push_back(step);
    FakeServer server({first, second}, {});
    password("secret"); // asked once: the second log-in uses the one kept
    ImapCxn* cxn = getimapcxn(place(server));
    ASSERT_NE(cxn, nullptr) << messagetext().str();
    ASSERT_TRUE(cxn->select("Archive"));
    EXPECT_EQ(cxn->run(ImapCommand("NOOP")), "OK");
    EXPECT_EQ(cxn->exists(), 5);
    EXPECT_EQ(fe.formsasked.size(), 1u);
    releaseimapcxn(cxn);
    server.waitdone();
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    EXPECT_EQ(server.accepted(), 2u);
}

TEST_F(ImapCxnTest, RefusalsAndBrokenServersEndWithAMessageAndNoLoop)
{
    struct Case {
        const char* what;
        FakeScript script;
        std::vector<std::string> passwords;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"bye at the greeting", {fake::send("* BYE too busy\r\n")}, {}, "will not allow a connection: too busy"});
    cases.push_back({"no greeting", {fake::send("A1 OK what\r\n")}, {}, "sent no greeting"});
    FakeScript refused{fake::send(greeting)};
    for (int i = 1; i <= 3; ++i) {
        refused.push_back(fake::expectany());
        refused.push_back(fake::send("A" + std::to_string(i) + " NO [AUTHENTICATIONFAILED] bad\r\n"));
    }
    cases.push_back({"three refused passwords", refused, {"a", "b", "c"}, "refused the password for ada"});
    cases.push_back({"closed in the log-in", {fake::send(greeting), fake::expectany(), fake::close()}, {"x"},
                     "closed the connection during log-in"});
    cases.push_back({"cancelled password", {fake::send(greeting)}, {}, "cancelled"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearmessages();
        fe.messages.clear();
        fe.formsasked.clear();
        FakeServer server(c.script);
        for (const auto& p : c.passwords)
            password(p);
        if (c.passwords.empty())
            fe.answerform({0, {}, {}});
        EXPECT_EQ(getimapcxn(place(server)), nullptr);
        EXPECT_NE(messagetext().str().find(c.message), std::string::npos) << messagetext().str();
        EXPECT_LE(fe.formsasked.size(), 3u);
        fe.forms.clear();
    }
}

// A password the user chose to keep is kept once the server took it, and a
// later run logs in without asking.
TEST_F(ImapCxnTest, APasswordKeptInTheKeyringServesTheNextRun)
{
    if (const std::string why = nokeyring(); !why.empty())
        GTEST_SKIP() << why;
    FakeScript run = loggedin();
    run.push_back(fake::expect("A2 CAPABILITY"));
    run.push_back(fake::send("A2 OK\r\n"));
    FakeServer server({run, run}, {});
    const String where = place(server).server();
    keyring::clear(where, "ada");
    fe.onform = [](const Form& form) {
        ASSERT_NE(form.chosen, nullptr);
        *form.chosen = true;
    };
    password("secret");
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n == 0 ? "typed" : "from the keyring");
        ImapCxn* cxn = getimapcxn(place(server));
        ASSERT_NE(cxn, nullptr) << messagetext().str();
        releaseimapcxn(cxn);
        resetimap();
        passwords::forgetall();
        String kept;
        EXPECT_TRUE(keyring::lookup(where, "ada", kept));
        EXPECT_EQ(kept.str(), "secret");
    }
    EXPECT_EQ(fe.formsasked.size(), 1u) << "the second run asked nobody";
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
    keyring::clear(where, "ada");
}
