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
