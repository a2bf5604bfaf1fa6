#include <gtest/gtest.h>

#include <memory>

#include "engine/cancel.h"
#include "engine/factory.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/files.h"

using namespace ftpscript;

namespace {

std::unique_ptr<FTP> root(const std::string& host)
{
    return std::make_unique<FTP>(nullptr, "FTP to " + host + "\t" + host + "@/\t" + host + "\t21", false);
}

// Goes through the factory, as a menu line would. The cast gives null if the factory built another
// type of node, and release() hands ownership to the returned pointer.
std::unique_ptr<FTPLeaf> leaf(const FakeServer& server, const std::string& path)
{
    std::unique_ptr<Node> made = makeobject(Command(op::none, item('0', "File", server, path)), nullptr);
    return std::unique_ptr<FTPLeaf>(dynamic_cast<FTPLeaf*>(made.release()));
}

}

TEST(FTPPort, AnnouncesAddressAndPortByteByByte)
{
    // The port is sent as high byte, then low byte: 4000 = 15 * 256 + 160.
    EXPECT_EQ(portcommand(IPv4Address{{10, 1, 2, 3}}, 4000), "PORT 10,1,2,3,15,160");
    // 256 = 1 * 256 + 0, so a zero low byte must still be written.
    EXPECT_EQ(portcommand(IPv4Address{{127, 0, 0, 1}}, 256), "PORT 127,0,0,1,1,0");
    EXPECT_EQ(portcommand(IPv4Address{{192, 168, 0, 255}}, 65535), "PORT 192,168,0,255,255,255");
}

TEST_F(FTPTest, LogInFailuresSayWhich)
{
    struct Case {
        const char* name;
        FakeScript script;
        std::string sent;
        const char* message;
    };
    Case cases[] = {
        {"GreetingRefused", {fake::send("421 Too many users\r\n")}, "QUIT\r\n",
         "Could not connect: bad connect message from FTP server"},
        {"GreetingWithoutText", {fake::send("220\r\n")}, "QUIT\r\n",
         "Could not connect: bad connect message from FTP server"},
        {"NoGreetingAtAll", {fake::close()}, "", "Could not connect: bad connect message from FTP server"},
        {"AnonymousRefused",
         {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER anonymous"), fake::send("530 Not for you\r\n")},
         "FEAT\r\nUSER anonymous\r\nQUIT\r\n", "Could not connect: anonymous access not allowed"},
        {"AnonymousLoggedInWithoutPassword",
         {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER anonymous"), fake::send("230 Come in\r\n")},
         "FEAT\r\nUSER anonymous\r\nQUIT\r\n", "Could not connect: anonymous access not allowed"},
        {"PasswordRefused",
         {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER anonymous"), fake::send("331 Password\r\n"),
          fake::expect("PASS -" + email), fake::send("530 Login incorrect\r\n")},
         lines({"FEAT", "USER anonymous", "PASS -" + email, "QUIT"}), "Could not connect: anonymous password not accepted"},
    };
    for (Case& c : cases) {
        clearmessages();
        FakeServer server({c.script}, {1});
        std::unique_ptr<FTP> menu = root(server.hostport());
        EXPECT_FALSE(menu->fetch()) << c.name;
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(server.received(), c.sent) << c.name;
        EXPECT_EQ(ftpcxns().head(), nullptr) << c.name << ": nothing is kept after a failed log-in";
    }
}

TEST_F(FTPTest, AMultiLineGreetingAndAnEmptyAddress)
{
    user().email = "";
    FakeServer server(
        {{fake::send("220-Welcome to the campus archive\r\n220-\r\nLines without the code are part of it\r\n"
                     "220 Ready\r\n"),
          fake::expect("FEAT"), fake::send("502 Command not implemented\r\n"), fake::expect("USER anonymous"), fake::send("331-Guest login ok,\r\n331 send your address\r\n"),
          fake::expect("PASS -"), fake::send("230 Guest login ok\r\n")}},
        {2});
    ASSERT_NE(FTPCxn::connect(server.hostport()), nullptr) << messagetext().str();
    EXPECT_FALSE(errorpending()) << messagetext().str();
    EXPECT_EQ(fe.statuses, (std::vector<std::string>{"Connecting to FTP server...", "Logging in...", ""}));
    releasecxn(ftpcxns().head(), ftpcxns());
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "FEAT\r\nUSER anonymous\r\nPASS -\r\nQUIT\r\n");
}

TEST_F(FTPTest, AServerOutOfReach)
{
    std::string host = "127.0.0.1:" + std::to_string(FakeServer::closedport());
    std::unique_ptr<FTP> menu = root(host);
    EXPECT_FALSE(menu->fetch());
    EXPECT_EQ(messagetext().str(), "Could not connect to ftp host " + host);
}

TEST_F(FTPTest, CancelWhileConnectingOrLoggingIn)
{
    SilentPort silent;
    FakeServer greeted({{fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER anonymous"), fake::hang()}}, {});
    FakeServer server({{fake::hang()}}, {});
    const std::string silenthost = "127.0.0.1:" + std::to_string(silent.port());
    struct Case {
        const char* name;
        std::string host;
        const FakeServer* watched;
    };
    const Case cases[] = {
        {"Connecting", silenthost, nullptr},
        {"AwaitingTheGreeting", server.hostport(), &server},
        {"LoggingIn", greeted.hostport(), &greeted},
    };
    for (const Case& c : cases) {
        clearmessages();
        int ticks = 0;
        const FakeServer* watched = c.watched;
        fe.onevents = [&ticks, watched] {
            if (watched ? watched->clientwaiting() : ++ticks > 2)
                cancel::press();
        };
        std::unique_ptr<FTP> menu = root(c.host);
        EXPECT_FALSE(menu->fetch()) << c.name;
        EXPECT_EQ(messagetext().str(), "Connection aborted by user") << c.name;
        EXPECT_TRUE(cancel::pressed()) << c.name << ": Cancel stands until the next command";
        cancel::reset();
        fe.onevents = nullptr;
    }
    server.release();
    greeted.release();
}

// One log-in serves every object on the host; the last to go sends QUIT.
TEST_F(FTPTest, TwoFilesShareOneLogIn)
{
    // One script covers the log-in and both transfers, so a second log-in would have no script to
    // answer it.
    FakeServer server({login() + file("/pub/a.txt", "first\r\n", false) + file("/pub/b.zip", "PK\x03\x04", true)}, {1});
    std::unique_ptr<FTPLeaf> a = leaf(server, "/pub/a.txt");
    std::unique_ptr<FTPLeaf> b = leaf(server, "/pub/b.zip");
    ASSERT_TRUE(a->fetch(true)) << messagetext().str();
    ASSERT_TRUE(b->fetch(true)) << messagetext().str();
    ASSERT_NE(ftpcxns().head(), nullptr);
    EXPECT_EQ(ftpcxns().head()->references(), 2);
    EXPECT_EQ(ftpcxns().head()->name(), server.hostport()) << "the key is the host text as typed";
    // Only the zip file is preceded by TYPE I; the text file is retrieved without any TYPE
    // command.
    std::string shared = sentlogin() + lines({"PORT <port>", "RETR /pub/a.txt", "PORT <port>", "TYPE I", "RETR /pub/b.zip"});
    a.reset();
    EXPECT_EQ(transcript(server), shared) << "the connection stays while one user is left";
    b.reset();
    EXPECT_EQ(ftpcxns().head(), nullptr);
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(transcript(server), shared + "QUIT\r\n");
    EXPECT_EQ(server.accepted(), 1u);
}

TEST_F(FTPTest, ADroppedConnectionComesBackLoggedInWithItsType)
{
    struct Case {
        const char* name;
        FakeScript drop;
    };
    const Case cases[] = {
        {"closing reply", {fake::closing("421 Timeout.")}},
        {"closed at the command", {fake::closeafter(1)}},
        {"closed while idle", {fake::close()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearmessages();
        // The new connection logs in and is told the type again; what the
        // server offers (FEAT) is known already.
        FakeScript again = {fake::send("220 Campus FTP ready\r\n"), fake::expect("USER anonymous"),
                            fake::send("331 Send your e-mail address as password\r\n"), fake::expect("PASS -" + email),
                            fake::send("230 Welcome\r\n"), fake::expect("TYPE I"),
                            fake::send("200 Switching to Binary mode\r\n")};
        FakeServer server({login() + file("/pub/b.zip", "PK", true) + c.drop,
                           again + file("/pub/a.txt", "after\r\n", false)},
                          {});
        std::unique_ptr<FTPLeaf> b = leaf(server, "/pub/b.zip");
        std::unique_ptr<FTPLeaf> a = leaf(server, "/pub/a.txt");
        ASSERT_TRUE(b->fetch(true)) << messagetext().str();
        ASSERT_TRUE(a->fetch(true)) << messagetext().str();
        EXPECT_FALSE(errorpending()) << messagetext().str();
        EXPECT_EQ(readfile(a->filename().str()), "after\n");
        a.reset();
        b.reset();
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(transcript(server, 1), lines({"USER anonymous", "PASS -" + email, "TYPE I", "PORT <port>",
                                                "RETR /pub/a.txt", "QUIT"}));
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }
}

TEST_F(FTPTest, AServerThatDropsEveryConnectionIsToldOnce)
{
    FakeScript dropping = {fake::send("220 Campus FTP ready\r\n"), fake::closing("421 Timeout.")};
    FakeServer server({login() + file("/pub/a.txt", "first\r\n", false) + FakeScript{fake::closing("421 Timeout.")},
                       dropping, dropping},
                      {});
    std::unique_ptr<FTPLeaf> a = leaf(server, "/pub/a.txt");
    std::unique_ptr<FTPLeaf> b = leaf(server, "/pub/b.txt");
    ASSERT_TRUE(a->fetch(true)) << messagetext().str();
    EXPECT_FALSE(b->fetch(true));
    EXPECT_EQ(messagetext().str(), "Cannot retrieve the item");
    EXPECT_EQ(server.accepted(), 2u) << "one new connection, no more";
}
