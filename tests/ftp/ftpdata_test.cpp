#include <gtest/gtest.h>

#include <memory>

#include "ftp/ftpmenu.h"
#include "ftp/ftpreplies.h"
#include "tests/ftp/ftpscripts.h"

using namespace ftpscript;

namespace {

const std::string epsvok = "229 Entering Extended Passive Mode (|||@DATAPORT@|)\r\n";
const std::string pasvok = "227 Entering Passive Mode (127,0,0,1,@P1@,@P2@)\r\n";

// A listing of /pub/ whose data connection the steps before it prepare.
FakeScript listedafter(FakeScript announce, const std::string& entry)
{
    return announce + FakeScript{fake::expect("NLST -LF /pub/"), fake::send("150 Here it comes\r\n"),
                                 fake::senddata(entry + "\r\n"), fake::send("226 Done\r\n")};
}

FakeScript active()
{
    return {fake::expectany(), fake::send("200 PORT command successful\r\n")};
}

class FTPDataMode : public FTPTest {
protected:
    void SetUp() override
    {
        FTPTest::SetUp();
        options::clear();
    }
};

}

// Passive first, the classic form next, PORT last; the first way that works
// serves every later transfer on the connection.
TEST_F(FTPDataMode, TriesEachWayAndKeepsTheOneThatWorked)
{
    struct Case {
        const char* name;
        // The first listing's announcement, then the second's.
        FakeScript first;
        FakeScript second;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"Extended",
         {fake::expect("EPSV"), fake::passive(epsvok)},
         {fake::expect("EPSV"), fake::passive(epsvok)},
         {"EPSV", "NLST -LF /pub/", "EPSV", "NLST -LF /pub/"}},
        {"ClassicAfterARefusal",
         {fake::expect("EPSV"), fake::send("500 What?\r\n"), fake::expect("PASV"), fake::passive(pasvok)},
         {fake::expect("PASV"), fake::passive(pasvok)},
         {"EPSV", "PASV", "NLST -LF /pub/", "PASV", "NLST -LF /pub/"}},
        {"ActiveWhenBothAreRefused",
         FakeScript{fake::expect("EPSV"), fake::send("500 What?\r\n"), fake::expect("PASV"),
                    fake::send("502 Not here\r\n")} + active(),
         active(),
         {"EPSV", "PASV", "PORT <port>", "NLST -LF /pub/", "PORT <port>", "NLST -LF /pub/"}},
        {"AnotherAddressInThePassiveReply",
         {fake::expect("EPSV"), fake::send("502 No\r\n"), fake::expect("PASV"),
          fake::passive("227 Entering Passive Mode (10,9,8,7,@P1@,@P2@)\r\n")},
         {fake::expect("PASV"), fake::passive("227 =192,168,1,1,@P1@,@P2@\r\n")},
         {"EPSV", "PASV", "NLST -LF /pub/", "PASV", "NLST -LF /pub/"}},
        {"PortZeroIsNoPort",
         FakeScript{fake::expect("EPSV"), fake::send("502 No\r\n"), fake::expect("PASV"),
                    fake::send("227 Entering Passive Mode (127,0,0,1,0,0)\r\n")} + active(),
         active(),
         {"EPSV", "PASV", "PORT <port>", "NLST -LF /pub/", "PORT <port>", "NLST -LF /pub/"}},
        {"APortByteOver255",
         FakeScript{fake::expect("EPSV"), fake::send("502 No\r\n"), fake::expect("PASV"),
                    fake::send("227 Entering Passive Mode (127,0,0,1,256,1)\r\n")} + active(),
         active(),
         {"EPSV", "PASV", "PORT <port>", "NLST -LF /pub/", "PORT <port>", "NLST -LF /pub/"}},
        {"ExtendedReplyWithoutDelimiters",
         {fake::expect("EPSV"), fake::passive("229 Entering Extended Passive Mode (@DATAPORT@)\r\n"),
          fake::expect("PASV"), fake::passive(pasvok)},
         {fake::expect("PASV"), fake::passive(pasvok)},
         {"EPSV", "PASV", "NLST -LF /pub/", "PASV", "NLST -LF /pub/"}},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeServer server({login() + listedafter(c.first, "one") + listedafter(c.second, "two")}, {});
        std::unique_ptr<FTP> a = directory(server, "/pub/");
        std::unique_ptr<FTP> b = directory(server, "/pub/");
        ASSERT_TRUE(a->fetch()) << c.name << ": " << messagetext().str();
        ASSERT_TRUE(b->fetch()) << c.name << ": " << messagetext().str();
        EXPECT_FALSE(errorpending()) << c.name << ": " << messagetext().str();
        ASSERT_EQ(a->count(), 1) << c.name;
        ASSERT_EQ(b->count(), 1) << c.name;
        EXPECT_EQ(a->item(0)->name(), "one") << c.name;
        EXPECT_EQ(b->item(0)->name(), "two") << c.name;
        a.reset();
        b.reset();
        ASSERT_TRUE(server.waitdone()) << c.name;
        std::vector<std::string> sent = c.sent;
        sent.push_back("QUIT");
        EXPECT_EQ(transcript(server), sentlogin() + lines(sent)) << c.name;
        EXPECT_EQ(server.failures(), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(FTPDataMode, TheSettingForcesActiveMode)
{
    options::store("ftp.active", "yes");
    FakeServer server({login() + listedafter(active(), "one")}, {});
    std::unique_ptr<FTP> menu = directory(server, "/pub/");
    ASSERT_TRUE(menu->fetch()) << messagetext().str();
    menu.reset();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(transcript(server), sentlogin() + lines({"PORT <port>", "NLST -LF /pub/", "QUIT"}));
}

// A passive reply the client cannot follow ends the listing with a word,
// and the connection stays for the next attempt.
TEST_F(FTPDataMode, APassivePortNobodyListensOn)
{
    const std::string closed = std::to_string(FakeServer::closedport());
    FakeServer server({login() + FakeScript{fake::expect("EPSV"),
                                            fake::send("229 Extended Passive Mode (|||" + closed + "|)\r\n")}},
                      {});
    std::unique_ptr<FTP> menu = directory(server, "/pub/");
    EXPECT_FALSE(menu->fetch());
    EXPECT_EQ(messagetext().str(), "Cannot create data connection");
    EXPECT_NE(ftpcxns().head(), nullptr);
}

TEST(FTPReplies, PassiveRepliesAreReadStrictly)
{
    struct Case {
        const char* reply;
        int epsv;
        int pasv;
    };
    const Case cases[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446, -1},
        {"229 ok (!!!65535!)", 65535, -1},
        {"229 ok (|||0|)", -1, -1},
        {"229 ok (|||65536|)", -1, -1},
        {"229 ok (6446)", -1, -1},
        {"229 ok (|||6446)", -1, -1},
        {"229 ok (||6446|)", -1, -1},
        {"229 ok (|!|6446|)", -1, -1},
        {"229 ok (|||64a6|)", -1, -1},
        {"229 ok (111121)", -1, -1},
        {"229 ok (|||-1|)", -1, -1},
        {"227 Entering Passive Mode (127,0,0,1,25,32)", -1, 25 * 256 + 32},
        {"227 =10,0,0,1,0,21", -1, 21},
        {"227 ok (127,0,0,1,0,0)", -1, -1},
        {"227 ok (127,0,0,1,256,0)", -1, -1},
        {"227 ok (127,0,0,1,1,1000)", -1, -1},
        {"227 ok (127,0,0,1,1)", -1, -1},
        {"227 ok (127,0,0,1,,1)", -1, -1},
        {"227 ok (300,0,0,1,1,1)", -1, -1},
        {"227", -1, -1},
        {"", -1, -1},
        {"200 ok (127,0,0,1,1,1)", -1, -1},
    };
    for (const Case& c : cases) {
        std::optional<std::uint16_t> e = epsvport(c.reply);
        std::optional<PassiveTarget> p = pasvtarget(c.reply);
        EXPECT_EQ(e ? int(*e) : -1, c.epsv) << c.reply;
        EXPECT_EQ(p ? int(p->port) : -1, c.pasv) << c.reply;
    }
    std::optional<PassiveTarget> named = pasvtarget("227 Entering Passive Mode (10,9,8,7,1,2)");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->address, (IPv4Address{{10, 9, 8, 7}}));
}
