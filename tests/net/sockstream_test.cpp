#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include <sys/resource.h>

#include "engine/cancel.h"
#include "net/hostcache.h"
#include "net/listener.h"
#include "net/sockstream.h"
#include "tests/net/netfixture.h"
#include "tests/support/casenames.h"
#include "tests/support/fakeserver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SocketStream : public NetTest {};

}

// host and port are the expected results. fallback is the port handed in, which has to come back
// when text holds no usable one.
struct SplitCase {
    const char* text;
    std::uint16_t fallback;
    const char* host;
    std::uint16_t port;
};

TEST(HostPort, APortAfterTheLastColonOverridesTheFallback)
{
    // Only a whole number from 1 to 65535 after the last colon is taken as a port. With 0, 65536,
    // 12x, -1 or nothing there, the entire text stays the host, colon included: "host:65536" with
    // fallback 70 gives "host:65536" and 70. "a:b:25" splits at its second colon into "a:b" and
    // 25.
    const SplitCase cases[] = {
        {"gopher.example.org", 70, "gopher.example.org", 70},
        {"localhost:8119", 119, "localhost", 8119},
        {"127.0.0.1:65535", 21, "127.0.0.1", 65535},
        {"host:", 70, "host:", 70},
        {"host:0", 70, "host:0", 70},
        {"host:65536", 70, "host:65536", 70},
        {"host:12x", 70, "host:12x", 70},
        {"host:-1", 70, "host:-1", 70},
        {"a:b:25", 70, "a:b", 25},
    };
    for (const SplitCase& c : cases) {
        String host;
        // No row expects 0, so a port the call failed to set would show up.
        std::uint16_t port = 0;
        splithostport(c.text, c.fallback, host, port);
        EXPECT_EQ(host.str(), c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST_F(SocketStream, HostCacheKeepsTenExactNamesMostRecentFirst)
{
    // Counts resolver calls by name. A cache hit leaves the count alone, so the counts tell hits
    // from misses.
    std::map<std::string, int> calls;
    hostcache().setresolver([&](const String& host) -> std::optional<IPv4Address> {
        ++calls[host.str()];
        // The last octet is the length of the name, which makes the address predictable: "h0" has
        // two characters and gives 10.0.0.2.
        return IPv4Address{{10, 0, 0, static_cast<std::uint8_t>(host.length())}};
    });
    // Ten names fill the cache exactly, leaving h9 at the front and h0 next in line for eviction.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(hostcache().lookup(String("h" + std::to_string(i))));
    EXPECT_EQ(hostcache().names().front().str(), "h9");

    // A hit moves the name to the front without asking the resolver again.
    std::optional<IPv4Address> again = hostcache().lookup("h0");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dotted().str(), "10.0.0.2");
    EXPECT_EQ(calls["h0"], 1);
    EXPECT_EQ(hostcache().names().front().str(), "h0");

    // The eleventh name evicts the least recently used one (h1, now that h0 was used).
    ASSERT_TRUE(hostcache().lookup("h10"));
    std::vector<String> names = hostcache().names();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front().str(), "h10");
    EXPECT_EQ(std::find(names.begin(), names.end(), String("h1")), names.end());
    // h1 is no longer held, so this lookup asks the resolver again and its count goes from 1 to 2.
    hostcache().lookup("h1");
    EXPECT_EQ(calls["h1"], 2);

    // Names are compared byte for byte: another case is another name.
    hostcache().lookup("H2");
    EXPECT_EQ(calls["H2"], 1);
    EXPECT_EQ(calls["h2"], 1);
}

TEST_F(SocketStream, FailedConnectionsAreBadAndLogWhy)
{
    hostcache().setresolver([](const String& host) -> std::optional<IPv4Address> {
        if (host == "nowhere.invalid")
            return std::nullopt;
        return IPv4Address{{127, 0, 0, 1}};
    });
    struct Case {
        std::string host;
        std::uint16_t port;
        std::string line;
    };
    // In the last row the host text carries its own port, so 1 is only the fallback, and the name
    // logged as unknown is the part before the colon.
    const Case cases[] = {
        {"127.0.0.1", FakeServer::closedport(), "Cannot open connection to the other server"},
        {"nowhere.invalid", 70, "Unknown host nowhere.invalid"},
        {"nowhere.invalid:70", 1, "Unknown host nowhere.invalid"},
    };
    for (const Case& c : cases) {
        sockstream s(String(c.host), c.port);
        EXPECT_TRUE(s.bad()) << c.host;
        EXPECT_TRUE(s.failed()) << c.host;
        EXPECT_FALSE(s.rdbuf()->connected()) << c.host;
        EXPECT_EQ(s.rdbuf()->descriptor(), -1) << c.host;
        EXPECT_TRUE(logged(c.line)) << c.host;
        // A failed read has to leave the caller's string alone, so it starts with a value that can
        // be recognised afterwards.
        String line("kept");
        EXPECT_FALSE(s.readline(line));
        EXPECT_EQ(line.str(), "kept");
        EXPECT_FALSE(s.sendline("HELLO"));
    }
    EXPECT_TRUE(logged("Stream is *not* good"));
}

TEST_F(SocketStream, ConnectsToTheSystemResolversNamesAndDottedAddresses)
{
    // No resolver is installed in this test, so the system's own looks up localhost. Both
    // spellings have to reach the same peer.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        FakeServer server({fake::expect("ping"), fake::send("pong\r\n")});
        sockstream s(host, server.port());
        ASSERT_TRUE(s.good()) << host;
        EXPECT_TRUE(s.sendline("ping"));
        String line;
        EXPECT_TRUE(s.readline(line));
        EXPECT_EQ(line.str(), "pong");
        EXPECT_EQ(s.rdbuf()->peeraddr()->dotted().str(), "127.0.0.1");
        EXPECT_EQ(s.rdbuf()->peerport(), server.port());
        EXPECT_TRUE(server.failures().empty());
    }
}

// sent is the raw byte stream the server writes before it closes; lines is what the reader should
// return, in order.
struct LineCase {
    const char* name;
    std::string sent;
    std::vector<std::string> lines;
};

// The parameter is the seed FakeServer uses to cut up its writes.
class LineReading : public NetTest, public ::testing::WithParamInterface<unsigned> {};

// Every case is played whole and with the server's writes cut at random
// points, so a line split across receives must still come out whole; and
// read by readline, by readview (lines in place in the buffer) and by both
// in turn, which must take the same lines from the same buffer.
TEST_P(LineReading, LinesComeOutWholeWithoutTheirLineEnds)
{
    const std::string huge(1 << 20, 'x');
    // A line ends at LF and loses at most one CR before it, so "a\rb\r\r\n" gives "a\rb\r". Bytes
    // left over when the server closes make a last line, but an empty stream gives no line at all,
    // not one empty line. The NUL row states its lengths because a string built from a plain
    // literal would stop at the first NUL.
    const LineCase cases[] = {
        {"CR LF lines", "one\r\ntwo\r\n\r\nfour\r\n", {"one", "two", "", "four"}},
        {"bare LF lines", "one\ntwo\n", {"one", "two"}},
        {"only one CR goes", "a\rb\r\r\n", {"a\rb\r"}},
        {"NUL bytes stay", std::string("a\0b\r\n\0\r\n", 8), {std::string("a\0b", 3), std::string(1, '\0')}},
        {"closed mid-line", "whole\r\npart", {"whole", "part"}},
        {"a 1 MB line", huge + "\r\nafter\r\n", {huge, "after"}},
        {"nothing at all", "", {}},
    };
    enum class Reader { lines, views, both };
    for (const LineCase& c : cases)
        for (Reader reader : {Reader::lines, Reader::views, Reader::both}) {
            std::string name = std::string(c.name) + " read by " +
                               (reader == Reader::lines ? "lines" : reader == Reader::views ? "views" : "both");
            FakeServer server({{fake::send(c.sent)}}, {GetParam()});
            sockstream s("127.0.0.1", server.port());
            ASSERT_TRUE(s.good()) << name;
            std::vector<std::string> got;
            auto next = [&] {
                bool view = reader == Reader::views || (reader == Reader::both && got.size() % 2 == 1);
                String line;
                std::string_view seen;
                if (view ? !s.readview(seen) : !s.readline(line))
                    return false;
                // The view points into the stream's buffer, so its bytes are copied out before the
                // next read can overwrite them.
                got.push_back(view ? std::string(seen) : line.str());
                return true;
            };
            while (next()) {
            }
            // Compared as a plain boolean, because EXPECT_EQ would print its operands on a
            // mismatch, and one of them holds a megabyte line.
            EXPECT_TRUE(got == c.lines) << name;
            EXPECT_TRUE(s.eof()) << name;
            EXPECT_TRUE(s.failed()) << name;
            // Past the end both readers must go on failing without touching their argument, so a
            // caller still has its last good line.
            String kept("kept");
            EXPECT_FALSE(s.readline(kept)) << name;
            EXPECT_EQ(kept.str(), "kept") << name;
            std::string_view keptview = "kept";
            EXPECT_FALSE(s.readview(keptview)) << name;
            EXPECT_EQ(keptview, "kept") << name;
        }
}

// Each seed runs the full table: seven cases times three readers, 21 connections.
INSTANTIATE_TEST_SUITE_P(Splits, LineReading, ::testing::Values(0u, 1u, 2u, 3u), splitname);

TEST_F(SocketStream, SendLineWritesOneLineAndNothingElse)
{
    const std::string big(300000, 'q');
    struct Case {
        std::string text;
        std::string wire;
    };
    // CR and LF inside the text are dropped, so one call puts one command on the wire: "RETR
    // a\r\nDELE b" goes out as "RETR aDELE b" with a single line end. Empty text still sends the
    // line end, and a NUL inside is kept as data.
    const Case cases[] = {
        {"USER anonymous", "USER anonymous\r\n"},
        {"", "\r\n"},
        {"RETR a\r\nDELE b", "RETR aDELE b\r\n"},
        {"x\ny\rz\n", "xyz\r\n"},
        {std::string("nul\0in", 6), std::string("nul\0in\r\n", 8)},
        {big, big + "\r\n"},
    };
    for (const Case& c : cases) {
        FakeServer server({fake::expectany()});
        {
            sockstream s("127.0.0.1", server.port());
            ASSERT_TRUE(s.good());
            EXPECT_TRUE(s.sendline(c.text));
        }
        // The stream was destroyed at the end of the inner block, which closes the connection and
        // lets the server finish.
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(server.received(), c.wire);
    }
}

TEST_F(SocketStream, WritingWhileReplyBytesAreUnreadIsRefused)
{
    FakeServer server({fake::send("first\r\nsecond\r\n"), fake::hang()});
    sockstream s("127.0.0.1", server.port());
    // Once the server has reached its hang step, both lines have been sent. Reading earlier might
    // bring in "first" alone and leave nothing unread for sendline to trip over.
    ASSERT_TRUE(server.waithanging());
    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "first");
    // "second" is still in the get area, so the write is refused and the stream turns bad.
    // Otherwise the old line could be taken for the answer to NEXT.
    EXPECT_FALSE(s.sendline("NEXT"));
    EXPECT_TRUE(s.bad());
    EXPECT_TRUE(logged("overflow: Characters in the get area"));
    // The server has to be let out of its hang step, and the connection closed, before its script
    // can end and waitdone return.
    server.release();
    s.rdbuf()->close();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "");
}

// Once a reply is read whole the next command goes out; what comes back is
// its answer, or the failure of a connection the server broke off.
TEST_F(SocketStream, ReadingTheWholeReplyFirstLetsTheNextCommandGo)
{
    // line is the answer the second read should deliver, or nullopt when that read has to fail.
    struct Case {
        const char* name;
        FakeStep answer;
        std::optional<std::string> line;
    };
    // The answered case comes first because the log is kept for the whole test. A read error
    // logged by an earlier case could name the same descriptor number and upset the check that
    // nothing was logged.
    const Case cases[] = {
        {"answered", fake::send("214 ok\r\n"), "214 ok"},
        {"broken off", fake::reset(), std::nullopt},
    };
    for (const Case& c : cases) {
        FakeServer server({fake::send("220 ready\r\n"), fake::expect("HELP"), c.answer});
        sockstream s("127.0.0.1", server.port());
        String line;
        ASSERT_TRUE(s.readline(line)) << c.name;
        EXPECT_TRUE(s.sendline("HELP")) << c.name;
        // Both cases share these checks. When the server breaks off, the read returns false, line
        // still holds the greeting, the stream is failed and the log names the descriptor; when it
        // answers, each of these is the other way round.
        EXPECT_EQ(s.readline(line), c.line.has_value()) << c.name;
        EXPECT_EQ(line.str(), c.line.value_or("220 ready")) << c.name;
        EXPECT_EQ(s.failed(), !c.line) << c.name;
        EXPECT_EQ(logged("Error during read on " + std::to_string(s.rdbuf()->descriptor())), !c.line) << c.name;
        EXPECT_TRUE(server.failures().empty()) << c.name;
    }
}

// A greeting with more behind it in the same receive: syncing drops what the
// buffer holds unread, so the next command may go out and the next read
// sees only the answer to it.
TEST_F(SocketStream, SyncDropsWhatIsBufferedUnread)
{
    // The greeting stops in the middle of a line, so sync has to drop loose bytes as well as whole
    // lines. The hang holds the server back until the buffer has been looked at.
    FakeServer server({fake::send("200 ready\r\nnotice one\r\nnotice tw"), fake::hang(),
                       fake::expect("LOGI smith"), fake::send("201 welcome\r\n")});
    sockstream s("127.0.0.1", server.port());
    ASSERT_TRUE(server.waithanging());
    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "200 ready");
    // sizeof counts the literal's closing NUL, hence the minus 1: 12 bytes for "notice one" with
    // its line end and 9 for "notice tw" make 21.
    EXPECT_EQ(s.rdbuf()->in_avail(), static_cast<std::streamsize>(sizeof "notice one\r\nnotice tw" - 1));

    EXPECT_EQ(s.sync(), 0);
    EXPECT_EQ(s.rdbuf()->in_avail(), 0);
    EXPECT_TRUE(s.good());
    server.release();
    EXPECT_TRUE(s.sendline("LOGI smith"));
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "201 welcome");
    // The server's script is over, so the read meets the end of the connection instead of another
    // line.
    EXPECT_FALSE(s.readline(line));

    s.rdbuf()->close();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "LOGI smith\r\n");
    EXPECT_TRUE(server.failures().empty());
}

TEST_F(SocketStream, BinaryDataCopiesByteExactInBlocks)
{
    // The length, 3,145,745 bytes, is odd, so it cannot divide evenly into blocks of an even size
    // and the last block comes out short.
    const std::string data = randombytes(3 * 1024 * 1024 + 17, 5);
    for (unsigned seed : {0u, 9u}) {
        FakeServer server({{fake::send(data)}}, {seed});
        sockstream s("127.0.0.1", server.port());
        std::string got;
        std::vector<char> block(sockbuf::buffersize);
        std::streamsize n;
        // n decides how much is appended, since a block need not be filled. A result of 0 or less
        // ends the loop, and the eof check afterwards tells a normal end from a failure.
        while ((n = s.readblock(block.data(), static_cast<std::streamsize>(block.size()))) > 0)
            got.append(block.data(), static_cast<std::size_t>(n));
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data) << "seed " << seed;
        EXPECT_TRUE(s.eof());
    }
}

TEST_F(SocketStream, LineThenBinaryThroughTheSameBuffer)
{
    // A header line followed by binary bytes in the same receive: the bytes
    // after the line must come out of the buffer first, then the socket.
    const std::string data = randombytes(200000, 8);
    FakeServer server({fake::send("+200000\r\n" + data)});
    sockstream s("127.0.0.1", server.port());
    String header;
    ASSERT_TRUE(s.readline(header));
    EXPECT_EQ(header.str(), "+200000");
    std::string got(data.size(), '\0');
    // A single istream read has to gather all 200000 bytes over as many receives as that takes;
    // gcount shows that none are missing.
    s.read(got.data(), static_cast<std::streamsize>(got.size()));
    EXPECT_EQ(s.gcount(), static_cast<std::streamsize>(data.size()));
    EXPECT_TRUE(got == data);
    EXPECT_EQ(s.get(), std::char_traits<char>::eof());
}

TEST_F(SocketStream, CancelEndsAWaitForAServerThatNeverAnswers)
{
    FakeServer server({fake::hang()});
    sockstream s("127.0.0.1", server.port());
    ASSERT_TRUE(s.good());
    int ticks = 0;
    fe.onevents = [&] {
        if (++ticks == 3)
            cancel::press();
    };
    Clock::time_point start = Clock::now();
    String line;
    EXPECT_FALSE(s.readline(line));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(s.failed());
    EXPECT_TRUE(cancel::pressed());
}

TEST_F(SocketStream, CancelEndsAWaitForAnIncomingConnection)
{
    Listener listener = newsock(0, -1);
    ASSERT_FALSE(listener.failed());
    int ticks = 0;
    fe.onevents = [&] {
        if (++ticks == 2)
            cancel::press();
    };
    EXPECT_EQ(accept(listener), nullptr);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(logged("Bad socket returned with accept"));
}

TEST_F(SocketStream, ListenerTakesTheModelsAddressAndAcceptsADataConnection)
{
    FakeServer control({fake::hang()});
    sockstream controlstream("127.0.0.1", control.port());
    ASSERT_TRUE(controlstream.good());

    Listener listener = newsock(0, controlstream.rdbuf()->descriptor());
    ASSERT_FALSE(listener.failed());
    ASSERT_TRUE(listener.localaddr());
    EXPECT_EQ(listener.localaddr()->dotted().str(), "127.0.0.1");
    std::uint16_t port = listener.localport();
    EXPECT_NE(port, 0);

    // The peer connects before accept, as an FTP server does after PORT.
    sockstream peer("127.0.0.1", port);
    ASSERT_TRUE(peer.good());
    std::unique_ptr<sockstream> data = accept(listener);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->good());
    // The port numbers have to mirror each other, which proves that the accepted stream is the
    // other end of peer and not some other connection.
    EXPECT_EQ(data->rdbuf()->peerport(), peer.rdbuf()->localport());
    EXPECT_EQ(data->rdbuf()->localport(), port);

    EXPECT_TRUE(peer.sendline("across"));
    String line;
    ASSERT_TRUE(data->readline(line));
    EXPECT_EQ(line.str(), "across");
    control.release();
}

TEST_F(SocketStream, ListenerOnAnyAddressAndOneThatCannotBind)
{
    Listener any = newsock(0, -1);
    ASSERT_FALSE(any.failed());
    EXPECT_EQ(any.localaddr()->dotted().str(), "0.0.0.0");

    // The first listener is still alive and holds its port, so a second bind to the same one
    // fails.
    Listener taken = newsock(any.localport(), -1);
    EXPECT_TRUE(taken.failed());
    EXPECT_EQ(taken.descriptor(), -1);
    EXPECT_TRUE(logged("newsock: bad socket/bind/listen/SOCKNAME"));
    EXPECT_EQ(accept(taken), nullptr);
}

TEST_F(SocketStream, AddressQueriesOnNoSocketFail)
{
    // -1 is no descriptor. The address query then returns an empty value and the port query 0,
    // which is not the port of any bound socket.
    EXPECT_FALSE(getoutaddr(-1, true));
    EXPECT_EQ(getoutport(-1, false), 0);
    EXPECT_TRUE(logged("non-modem: getoutaddr failed"));
}

TEST_F(SocketStream, ASecondBufferIsRefused)
{
    FakeServer server({fake::send("kept\r\n")});
    sockstream s("127.0.0.1", server.port());
    char other[16];
    // The null result is how a stream buffer refuses. The line read below shows that the stream
    // goes on using its own buffer.
    EXPECT_EQ(s.rdbuf()->pubsetbuf(other, sizeof other), nullptr);
    EXPECT_TRUE(logged("Returning NULL from sockbuf::setbuf"));
    String line;
    ASSERT_TRUE(s.readline(line));
    EXPECT_EQ(line.str(), "kept");
}

TEST_F(SocketStream, WritingToAClosedConnectionFails)
{
    FakeServer server({fake::close()});
    sockstream s("127.0.0.1", server.port());
    ASSERT_TRUE(server.waitdone());
    bool ok = true;
    // The first write after the peer has closed can still succeed, because TCP learns of the close
    // from the reset that write provokes. So the loop tries up to 50 times with 2 ms between,
    // about 100 ms in all, and stops at the first failure.
    for (int i = 0; i < 50 && ok; ++i) {
        ok = s.sendline("DATA");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The failure has to arrive as a return value; a SIGPIPE left at its default action would end
    // the whole test process.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(s.bad());
    EXPECT_TRUE(logged("overflow: write returned < 0"));
}

TEST_F(SocketStream, CloseReturnsTheBufferToUnconnected)
{
    FakeServer server({fake::hang()});
    sockstream s("127.0.0.1", server.port());
    ASSERT_TRUE(s.rdbuf()->connected());
    EXPECT_EQ(s.rdbuf()->close(), 0);
    EXPECT_FALSE(s.rdbuf()->connected());
    EXPECT_EQ(s.rdbuf()->descriptor(), -1);
    // Closing an unconnected buffer also returns 0, so a caller may close twice without checking
    // connected first.
    EXPECT_EQ(s.rdbuf()->close(), 0);
    String line;
    EXPECT_FALSE(s.readline(line));
    server.release();
}

TEST_F(SocketStream, CancelEndsAConnectThatHangs)
{
    SilentPort silent;
    int ticks = 0;
    fe.onevents = [&] {
        if (++ticks == 2)
            cancel::press();
    };
    sockstream s("127.0.0.1", silent.port());
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(s.bad());
    EXPECT_TRUE(logged("Cannot open connection to the other server"));
    EXPECT_TRUE(logged("Stream is *not* good"));
}

// Out of descriptors, no socket can be made: the stream is bad and the
// listener flagged, each with its debug line.
TEST_F(SocketStream, NoSocketToBeHad)
{
    hostcache().setresolver([](const String& host) -> std::optional<IPv4Address> {
        if (host == "nowhere")
            return std::nullopt;
        return IPv4Address{{127, 0, 0, 1}};
    });
    // The sanitizers check a stream's type the first time they meet one and
    // need a descriptor of their own to do it, so one is made beforehand.
    sockstream first("nowhere", 70);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Puts the limit back on every way out, a failed ASSERT's early return included. Without it,
    // later tests in the same process could not open files.
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    rlimit none = saved;
    // Only the soft limit drops to 0, because an unprivileged process could not raise a lowered
    // hard limit again. Descriptors already open keep working, but no new one can be made.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);

    sockstream s("somewhere", 70);
    Listener listener = newsock(0, -1);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    // The checks wait until the limit is restored because logged() opens debug.out, which needs a
    // descriptor itself.
    EXPECT_TRUE(s.bad());
    EXPECT_EQ(s.rdbuf()->descriptor(), -1);
    EXPECT_TRUE(logged("Could not create a socket"));
    EXPECT_FALSE(logged("Cannot open connection to the other server"));
    EXPECT_TRUE(listener.failed());
    EXPECT_TRUE(logged("newsock: bad socket/bind/listen/SOCKNAME"));
}
