#include "net/cxn.h"
#include "tests/net/netfixture.h"
#include "tests/support/casenames.h"
#include "tests/support/fakeserver.h"

namespace {

class Connection : public NetTest {
protected:
    // Uses EXPECT because a fatal ASSERT can only appear in a function returning void.
    static std::unique_ptr<sockstream> open(const FakeServer& server)
    {
        auto s = std::make_unique<sockstream>(String(server.hostport()), 0);
        EXPECT_TRUE(s->good());
        return s;
    }
};

// A protocol connection that says goodbye as the FTP and NNTP ones do.
class QuittingCxn final : public Cxn {
public:
    // The counter is borrowed and must outlive the connection, which writes to it on destruction.
    QuittingCxn(std::unique_ptr<sockstream> stream, const String& name, int* deleted)
        : Cxn(std::move(stream), name), m_deleted(deleted)
    {
    }
    // This body runs before the base class is destroyed, so the stream still exists and can carry
    // the QUIT.
    ~QuittingCxn() override
    {
        stream().sendline("QUIT");
        ++*m_deleted;
    }

private:
    int* m_deleted;
};

struct ReplyCase {
    const char* name;
    std::string reply;
    char expected;
    bool result;
    std::string lastresponse;
    std::vector<std::string> loglines;
    // Whether the line after the reply is still there to be read.
    bool nextreadable = true;
};

}

// The parameter is handed to the server as its split seed, so the whole case table runs once for
// each seed.
class Replies : public Connection, public ::testing::WithParamInterface<unsigned> {};

TEST_P(Replies, JudgedByTheFirstDigitOfTheWholeReply)
{
    // In the first case "220-Welcome" opens the reply, the next two lines are skipped, and "220
    // ready" ends it because the code is followed by a space. A line with a different code, such
    // as "212 b" within a 211 reply, does not end it.
    const ReplyCase cases[] = {
        {"continued reply", "220-Welcome\r\n220-to the\r\nsome text\r\n220 ready\r\n", '2', true, "220-Welcome", {}},
        {"continued reply ends at a bare code", "230-a\r\n230\r\n", '2', true, "230-a", {}},
        {"continuation lines of another code are skipped", "211-a\r\n212 b\r\n211 end\r\n", '2', true, "211-a", {}},
        {"continued reply of another digit", "550-no\r\n550 no\r\n", '2', false, "550-no", {}},
        {"code without text", "220\r\n", '2', false, "220",
         {"ERROR: No response length in Cxn::okayresp"}},
        {"wrong digit", "331 Password required\r\n", '2', false, "331 Password required",
         {"ERROR: Cxn::okayresp failed with 331 Password required",
          "Okay resp failed with a response of 331 Password required"}},
        {"intermediate reply expected", "331 Password required\r\n", '3', true, "331 Password required", {}},
        {"LF only", "200 ok\n", '2', true, "200 ok", {}},
    };
    for (const ReplyCase& c : cases) {
        // The extra 299 line shows where reading stopped: the second okayresp gets it only if the
        // first consumed exactly one reply. The hang keeps the server from closing meanwhile.
        FakeServer server({{fake::send(c.reply + "299 next\r\n"), fake::hang()}}, {GetParam()});
        Cxn cxn(open(server), "host");
        EXPECT_EQ(cxn.okayresp(c.expected), c.result) << c.name;
        EXPECT_EQ(cxn.lastresponse().str(), c.lastresponse) << c.name;
        for (const std::string& line : c.loglines)
            EXPECT_TRUE(logged(line)) << c.name << ": " << line;
        EXPECT_FALSE(logged("ERROR: Cxn has failed in okayresp")) << c.name;
        EXPECT_TRUE(cxn.okayresp('2')) << c.name;
        EXPECT_EQ(cxn.lastresponse().str(), "299 next") << c.name;
        EXPECT_EQ(cxn.replycode(), 299);
        server.release();
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, Replies, ::testing::Values(0u, 4u, 5u), splitname);

TEST_F(Connection, AReplyCutOffByTheServer)
{
    struct Case {
        const char* name;
        std::string reply;
        bool result;
        std::string lastresponse;
        std::vector<std::string> loglines;
    };
    const Case cases[] = {
        {"continued reply closed before its last line", "220-Welcome\r\n220-more\r\n", false, "220-Welcome",
         {"ERROR: Cxn::okayresp read a reply cut short: 220-Welcome"}},
        {"nothing at all", "", false, "",
         {"ERROR: Cxn has failed in okayresp", "ERROR: No response length in Cxn::okayresp"}},
    };
    for (const Case& c : cases) {
        FakeServer server({fake::send(c.reply)});
        Cxn cxn(open(server), "host");
        EXPECT_EQ(cxn.okayresp('2'), c.result) << c.name;
        EXPECT_EQ(cxn.lastresponse().str(), c.lastresponse) << c.name;
        for (const std::string& line : c.loglines)
            EXPECT_TRUE(logged(line)) << c.name << ": " << line;
        // Every later reply on a failed stream is a failure.
        EXPECT_FALSE(cxn.okayresp('2')) << c.name;
        EXPECT_TRUE(logged("CXN has failed prior to entering okayresp")) << c.name;
    }
}

TEST_F(Connection, CommandSendsOneLineAndJudgesItsReply)
{
    FakeServer server({fake::expect("USER anonymous"), fake::send("331 Guest login ok\r\n"),
                       fake::expect("PASS userhost"), fake::send("230 ok\r\n")});
    Cxn cxn(open(server), "ftp.example.org");
    EXPECT_TRUE(cxn.command("USER anonymous", '3'));
    // The CR LF inside the argument is removed before sending. Left in, it would split the command
    // in two and the server's expectation of "PASS userhost" would fail.
    EXPECT_TRUE(cxn.command("PASS user\r\nhost", '2'));
    EXPECT_EQ(cxn.replycode(), 230);
    // The streamed front() is evaluated only if the check fails, that is, when the list has an
    // entry.
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
}

TEST_F(Connection, SharedByReferenceCountAndClosedByTheLastRelease)
{
    FakeServer alpha({fake::hang()});
    FakeServer beta({fake::hang()});
    FakeServer gamma({fake::hang()});
    // Declared before the list so that it still exists when the list deletes its remaining
    // connections.
    int deleted = 0;
    CxnList list;
    Cxn* a = list.link(std::make_unique<QuittingCxn>(open(alpha), "alpha", &deleted));
    Cxn* b = list.link(std::make_unique<QuittingCxn>(open(beta), "beta", &deleted));
    Cxn* c = list.link(std::make_unique<QuittingCxn>(open(gamma), "gamma", &deleted));
    // New connections go in at the front, leaving gamma as head, beta in the middle and alpha
    // last.
    EXPECT_EQ(list.head(), c);

    EXPECT_EQ(findcxn("beta", list), b);
    EXPECT_EQ(b->references(), 2);
    // Names must match in full and in case; a failed search returns null.
    EXPECT_EQ(findcxn("Beta", list), nullptr);
    EXPECT_EQ(findcxn("bet", list), nullptr);

    // The count for beta goes from 2 to 1, back to 2 with the next find, then to 1 and 0, where it
    // is deleted. After that b must not be used.
    releasecxn(b, list);
    EXPECT_EQ(b->references(), 1);
    EXPECT_EQ(findcxn("beta", list), b);
    releasecxn(b, list);
    releasecxn(b, list);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(findcxn("beta", list), nullptr);
    // These two finds also take references, which is why gamma needs two releases further down.
    EXPECT_EQ(findcxn("alpha", list), a);
    EXPECT_EQ(findcxn("gamma", list), c);
    beta.release();
    ASSERT_TRUE(beta.waitdone());
    EXPECT_EQ(beta.received(), "QUIT\r\n");

    // A connection that is not in the list, and none, are left alone.
    Cxn stray(std::make_unique<sockstream>(String("127.0.0.1"), FakeServer::closedport()), "stray");
    releasecxn(&stray, list);
    EXPECT_EQ(stray.references(), 1);
    releasecxn(nullptr, list);

    // Unlinking the head fixes the head.
    releasecxn(c, list);
    releasecxn(c, list);
    EXPECT_EQ(list.head(), a);
    EXPECT_EQ(deleted, 2);
    alpha.release();
    gamma.release();
}

TEST_F(Connection, TheListDeletesWhatIsLeftWhenItGoes)
{
    FakeServer server({fake::hang()});
    int deleted = 0;
    {
        // The inner scope ends the list while the counter and the server are still there to be
        // checked. The connection goes although its reference was never released.
        CxnList list;
        list.link(std::make_unique<QuittingCxn>(open(server), "left", &deleted));
    }
    EXPECT_EQ(deleted, 1);
    server.release();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "QUIT\r\n");
}
