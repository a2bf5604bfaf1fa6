#include "net/listener.h"
#include "engine/cancel.h"
#include "net/sockstream.h"
#include "tests/net/netfixture.h"
#include "tests/support/fakeserver.h"

#include <poll.h>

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
            // The inner scope closes the client before waitdone. Without that the cases with a
            // missing line or an unfinished block would leave the server waiting for more input.
            sockstream s("127.0.0.1", server.port());
            ASSERT_TRUE(s.good());
            // Raw bytes are written because sendline would add its own line end, making the
            // LF-only and empty cases impossible.
            s.write(c.sent.data(), static_cast<std::streamsize>(c.sent.size()));
        }
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(!server.failures().empty(), c.failed) << c.name;
        // What arrived is recorded even if it did not match the script.
        EXPECT_EQ(server.received(), c.sent) << c.name;
    }
}

TEST_F(ScriptedServer, ConnectionsPlayTheirScriptsInTurnThenAreRefused)
{
    // The outer list holds one script per connection, in order of arrival. Here the second
    // connection must send a line before it gets its reply.
    FakeServer server({{fake::sendlines({"first"})}, {fake::expect("again"), fake::sendlines({"second"})}}, {});
    String line;
    {
        sockstream one("127.0.0.1", server.port());
        ASSERT_TRUE(one.readline(line));
        EXPECT_EQ(line.str(), "first");
        // The script has run out and the server has closed, so a further read fails instead of
        // blocking.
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
    // Both scripts are used up and the port no longer accepts, so the constructor leaves the
    // stream bad.
    sockstream three("127.0.0.1", server.port());
    EXPECT_TRUE(three.bad());
}

TEST_F(ScriptedServer, AHangHoldsTheConnectionUntilReleased)
{
    FakeServer server({fake::send("partial"), fake::hang(), fake::send(" rest\r\n")});
    sockstream s("127.0.0.1", server.port());
    // Once the server is hanging, the first piece has been sent without a line end. The release
    // sends the remainder, and readline must join both into one line.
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
    // Three scripts but two clients: the connection that never came gets no entry. waitdone is not
    // used, as the third script is still unplayed.
    FakeServer server({{fake::expectany()}, {fake::expectany()}, {fake::expectany()}}, {});
    for (const char* request : {"one", "two"}) {
        sockstream s("127.0.0.1", server.port());
        ASSERT_TRUE(s.sendline(request));
        String line;
        // Besides checking the end of the reply, this waits until the server has taken the
        // request, so receivedall is complete when it is read.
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
    // Gives both lines time to reach the client's socket, where they lie unread; a client in that
    // state must not count as waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(server.clientwaiting()) << "nothing has been read yet";

    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "first");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The server can't see the read at once, so the state is polled for up to five seconds. It
    // turns true although "second" has not been returned yet, because the stream has already taken
    // that line from the socket into its buffer.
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
            cancel::press();
    };
    sockstream s("127.0.0.1", silent.port());
    EXPECT_EQ(ticks, 4) << "the connect waited until the Cancel";
    EXPECT_TRUE(s.bad());
    fe.onevents = nullptr;
}

namespace {

// "PORT h1,h2,h3,h4,p1,p2" for the listener, as a client announces it.
std::string portline(const Listener& listener)
{
    // The port is sent as high and low byte: 1025 becomes "4,1", since 4 * 256 + 1 is 1025.
    std::uint16_t p = listener.localport();
    return "PORT 127,0,0,1," + std::to_string(p / 256) + "," + std::to_string(p % 256);
}

bool connectionwaiting(const Listener& listener, int timeoutms)
{
    // A listening socket polls as readable when a connection is pending. The connection is not
    // accepted here, and a timeout of 0 only looks at the present state.
    pollfd p{listener.descriptor(), POLLIN, 0};
    return ::poll(&p, 1, timeoutms) > 0;
}

}

// The data arrive before the client accepts them and are larger than the
// socket buffers, as with a file fetched after its "150" reply.
TEST_F(ScriptedServer, ADataStepConnectsToTheAnnouncedPortAndSendsItsBytes)
{
    // The distinct ending after 1048576 equal bytes makes a lost or misplaced tail visible.
    std::string file(1 << 20, 'd');
    file += "end\r\n";
    for (unsigned splitseed : {0u, 3u}) {
        Listener data = newsock(0, -1);
        ASSERT_FALSE(data.failed());
        // The data step takes its port from the PORT line received earlier in the script, so that
        // line has to come first.
        FakeServer server({{fake::expect(portline(data)), fake::send("200 PORT ok\r\n"), fake::expect("RETR f"),
                            fake::send("150 here it comes\r\n"), fake::senddata(file),
                            fake::send("226 done\r\n")}},
                          {splitseed});
        sockstream control("127.0.0.1", server.port());
        String line;
        ASSERT_TRUE(control.sendline(portline(data)));
        ASSERT_TRUE(control.readline(line));
        ASSERT_TRUE(control.sendline("RETR f"));
        ASSERT_TRUE(control.readline(line));
        EXPECT_EQ(line.str(), "150 here it comes");
        std::unique_ptr<sockstream> in = accept(data);
        ASSERT_TRUE(in);
        std::string got;
        char buf[65536];
        // Blocks vary in size, so each is appended by its returned length; zero or a negative
        // value ends the loop.
        for (std::streamsize n; (n = in->readblock(buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        // Compared as a plain condition so that a failure reports the size instead of printing a
        // megabyte of text.
        EXPECT_TRUE(got == file) << "got " << got.size() << " bytes, seed " << splitseed;
        ASSERT_TRUE(control.readline(line));
        EXPECT_EQ(line.str(), "226 done");
        EXPECT_TRUE(server.failures().empty()) << server.failures().front();
        EXPECT_FALSE(connectionwaiting(data, 0)) << "one data connection only";
    }
}

TEST_F(ScriptedServer, ADataStepWithoutAUsablePortIsAFailure)
{
    struct Case {
        const char* name;
        std::string announced;
        FakeStep step;
    };
    const std::string closed = "PORT 127,0,0,1," + std::to_string(FakeServer::closedport() / 256) + "," +
                               std::to_string(FakeServer::closedport() % 256);
    const Case cases[] = {
        {"no PORT line", "TYPE I", fake::senddata("x")},
        {"no PORT line, no data", "TYPE I", fake::nodata()},
        {"five numbers", "PORT 127,0,0,1,4", fake::senddata("x")},
        {"a number above 255", "PORT 127,0,0,1,256,1", fake::senddata("x")},
        {"trailing text", "PORT 127,0,0,1,4,1 x", fake::senddata("x")},
        {"nobody listening", closed, fake::senddata("x")},
    };
    for (const Case& c : cases) {
        // expectany accepts whatever is announced, which leaves the data step as the only one that
        // can fail. The "ok" must still arrive, showing that the script carries on after one
        // recorded failure.
        FakeServer server({fake::expectany(), c.step, fake::send("ok\r\n")});
        sockstream control("127.0.0.1", server.port());
        ASSERT_TRUE(control.sendline(c.announced));
        String line;
        ASSERT_TRUE(control.readline(line)) << c.name;
        EXPECT_EQ(server.failures().size(), 1u) << c.name;
    }
}

// The client's time-out test: the PORT is taken but nothing ever connects.
TEST_F(ScriptedServer, ANoDataStepNeverConnects)
{
    Listener data = newsock(0, -1);
    ASSERT_FALSE(data.failed());
    FakeServer server({fake::expectany(), fake::nodata(), fake::send("150 here it comes\r\n"), fake::hang()});
    sockstream control("127.0.0.1", server.port());
    ASSERT_TRUE(control.sendline(portline(data)));
    String line;
    // The 150 line follows the nodata step in the script, so reading it proves that step has been
    // played before the listener is checked.
    ASSERT_TRUE(control.readline(line));
    EXPECT_EQ(line.str(), "150 here it comes");
    // Waits 300 ms rather than looking once, so that a late connection would be noticed as well.
    EXPECT_FALSE(connectionwaiting(data, 300));
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    server.release();
}
