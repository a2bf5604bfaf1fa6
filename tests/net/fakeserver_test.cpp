#include "net/sockstream.h"
#include "tests/net/netfixture.h"
#include "tests/support/fakeserver.h"

namespace {

class ScriptedServer : public NetTest {};

}

// The helper must notice a wrong line, or every protocol test built on it
// would pass whatever the client sent.
TEST_F(ScriptedServer, AWrongOrMissingLineIsAFailure)
{
    struct Case {
        const char* name;
        FakeScript script;
        std::string sent;
        bool failed;
    };
    const Case cases[] = {
        {"right line", {fake::expect("LIST")}, "LIST\r\n", false},
        {"wrong line", {fake::expect("LIST")}, "LIST x\r\n", true},
        {"LF without CR", {fake::expect("LIST")}, "LIST\n", true},
        {"nothing sent", {fake::expect("LIST")}, "", true},
        {"any line", {fake::expectany()}, "what\r\n", false},
        {"block up to its end", {fake::until(".\r\n")}, "a\r\nb\r\n.\r\n", false},
        {"block never ended", {fake::until(".\r\n")}, "a\r\n", true},
    };
    for (const Case& c : cases) {
        FakeServer server(c.script);
        {
            sockstream s("127.0.0.1", server.port());
            ASSERT_TRUE(s.good());
            s.write(c.sent.data(), static_cast<std::streamsize>(c.sent.size()));
        }
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(!server.failures().empty(), c.failed) << c.name;
        EXPECT_EQ(server.received(), c.sent) << c.name;
    }
}

TEST_F(ScriptedServer, ConnectionsPlayTheirScriptsInTurnThenAreRefused)
{
    FakeServer server({{fake::sendlines({"first"})}, {fake::expect("again"), fake::sendlines({"second"})}}, {});
    String line;
    {
        sockstream one("127.0.0.1", server.port());
        ASSERT_TRUE(one.readline(line));
        EXPECT_EQ(line.str(), "first");
        EXPECT_FALSE(one.readline(line));
    }
    {
        sockstream two("127.0.0.1", server.port());
        EXPECT_TRUE(two.sendline("again"));
        ASSERT_TRUE(two.readline(line));
        EXPECT_EQ(line.str(), "second");
    }
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.accepted(), 2u);
    EXPECT_EQ(server.received(1), "again\r\n");
    sockstream three("127.0.0.1", server.port());
    EXPECT_TRUE(three.bad());
}

TEST_F(ScriptedServer, AHangHoldsTheConnectionUntilReleased)
{
    FakeServer server({fake::send("partial"), fake::hang(), fake::send(" rest\r\n")});
    sockstream s("127.0.0.1", server.port());
    ASSERT_TRUE(server.waithanging());
    server.release();
    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "partial rest");
}

// A reply can only point back at its own server once the port is known, so
// the mark is filled in as the step plays; a plain send keeps it as it is.
TEST_F(ScriptedServer, AReplyCanNameTheServersOwnPort)
{
    FakeServer server({fake::sendhere("1Menu\t/\t127.0.0.1\t@PORT@ and @PORT@\r\n"), fake::send("@PORT@\r\n")});
    std::string port = std::to_string(server.port());
    sockstream s("127.0.0.1", server.port());
    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "1Menu\t/\t127.0.0.1\t" + port + " and " + port);
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "@PORT@");
}

TEST_F(ScriptedServer, ReceivedAllListsTheConnectionsThatArrived)
{
    FakeServer server({{fake::expectany()}, {fake::expectany()}, {fake::expectany()}}, {});
    for (const char* request : {"one", "two"}) {
        sockstream s("127.0.0.1", server.port());
        ASSERT_TRUE(s.sendline(request));
        String line;
        EXPECT_FALSE(s.readline(line)) << "the script ends and so does the reply";
    }
    EXPECT_EQ(server.receivedall(), (std::vector<std::string>{"one\r\n", "two\r\n"}));
}

// A Cancel test must raise its interrupt while the client is blocked waiting,
// not while bytes it has not read yet still wait for it.
TEST_F(ScriptedServer, AClientIsWaitingOnlyOnceItHasReadEverything)
{
    FakeServer server({fake::send("first\r\nsecond\r\n"), fake::hang(), fake::send("third\r\n")});
    sockstream s("127.0.0.1", server.port());
    ASSERT_TRUE(server.waithanging());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(server.clientwaiting()) << "nothing has been read yet";

    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "first");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.clientwaiting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(server.clientwaiting());

    server.release();
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "second");
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "third");
    EXPECT_FALSE(server.clientwaiting()) << "the hang is over";
}

TEST_F(ScriptedServer, ASilentPortNeverAnswersAConnect)
{
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    int ticks = 0;
    fe.onevents = [&] {
        if (++ticks == 4)
            int_flag = 1;
    };
    sockstream s("127.0.0.1", silent.port());
    EXPECT_EQ(ticks, 4) << "the connect waited until the Cancel";
    EXPECT_TRUE(s.bad());
    fe.onevents = nullptr;
}
