#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/debuglog.h"
#include "ftp/ftpcxn.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "ftp/ftpreplies.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/files.h"

using namespace ftpscript;

namespace {

const std::string secret = "s3cret-Pass";

}

// A host text "user@site" logs in as that user: the password is asked in a
// hidden field, sent once, and never written to the debug log.
TEST_F(FTPTest, AUsersOwnLogIn)
{
    struct Case {
        const char* name;
        FakeScript script;
        std::optional<ScriptedFrontEnd::FormAnswer> answer;
        std::vector<std::string> sent;
        const char* message;
    };
    const FakeScript feat = {fake::expect("PWD"),
                             fake::send("257 \"/home/ada\" is the current directory\r\n")};
    const Case cases[] = {
        {"Accepted",
         FakeScript{fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("331 Password please\r\n"),
                    fake::expect("PASS " + secret), fake::send("230 Logged in\r\n")} + feat,
         ScriptedFrontEnd::FormAnswer{1, {secret}, {}}, {"FEAT", "USER ada", "PASS " + secret, "PWD", "QUIT"}, ""},
        {"Refused",
         {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("331 Password please\r\n"),
          fake::expect("PASS " + secret), fake::send("530 Login incorrect\r\n")},
         ScriptedFrontEnd::FormAnswer{1, {secret}, {}}, {"FEAT", "USER ada", "PASS " + secret, "QUIT"},
         "Could not connect: password not accepted for ada"},
        {"Cancelled",
         {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("331 Password please\r\n")},
         ScriptedFrontEnd::FormAnswer{0, {secret}, {}}, {"FEAT", "USER ada", "QUIT"}, "Connection aborted by user"},
        {"NoPasswordNeeded",
         FakeScript{fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("230 Come in\r\n")} + feat,
         std::nullopt, {"FEAT", "USER ada", "PWD", "QUIT"}, ""},
        {"UserRefused", {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("530 No\r\n")},
         std::nullopt, {"FEAT", "USER ada", "QUIT"}, "Could not connect: the server does not let ada log in"},
    };
    for (const Case& c : cases) {
        clearmessages();
        fe.formtitles.clear();
        fe.formsasked.clear();
        unsetenv("DEBUGWIN");
        opendebuglog();
        FakeServer server({c.script}, {});
        const std::string host = "ada@" + server.hostport();
        if (c.answer)
            fe.answerform(*c.answer);
        bool connected = FTPCxn::connect(host) != nullptr;
        EXPECT_EQ(connected, std::string(c.message).empty()) << c.name << ": " << messagetext().str();
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        if (connected) {
            EXPECT_EQ(ftpcxns().head()->name(), host) << c.name;
            EXPECT_EQ(static_cast<FTPCxn*>(ftpcxns().head())->home(), "/home/ada/") << c.name;
            releasecxn(ftpcxns().head(), ftpcxns());
        }
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(server.received(), lines(c.sent)) << c.name;
        if (c.answer) {
            ASSERT_EQ(fe.formsasked.size(), 1u) << c.name;
            EXPECT_EQ(fe.formtitles, std::vector<std::string>{"FTP Log-in"});
            ASSERT_EQ(fe.formsasked[0].fields.size(), 1u);
            EXPECT_TRUE(fe.formsasked[0].fields[0].hidden) << c.name;
            EXPECT_EQ(fe.formsasked[0].lines, std::vector<String>{"Log in to " + server.hostport() + " as ada."});
        } else {
            EXPECT_TRUE(fe.formsasked.empty()) << c.name;
        }
        closedebuglog();
        EXPECT_EQ(readfile("debug.out").find(secret), std::string::npos) << c.name << ": the password is logged";
    }
}

// A user's log-in and the anonymous one are two connections to one site.
TEST_F(FTPTest, AUserAndAnonymousDoNotShare)
{
    FakeServer server({login(), {fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("230 In\r\n"),
                                 fake::expect("PWD"),
                                 fake::send("550 No\r\n")}},
                      {});
    FTPCxn* anonymous = FTPCxn::connect(server.hostport());
    FTPCxn* ada = FTPCxn::connect("ada@" + server.hostport());
    ASSERT_NE(anonymous, nullptr);
    ASSERT_NE(ada, nullptr) << messagetext().str();
    EXPECT_NE(anonymous, ada);
    releasecxn(ada, ftpcxns());
    releasecxn(anonymous, ftpcxns());
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.accepted(), 2u);
}

// The ftp command's site opened as a user lists the user's own directory;
// a path given with it is taken as it is.
TEST_F(FTPTest, AUsersSiteStartsAtHome)
{
    FakeServer server({{fake::send("220 ready\r\n"), fake::expect("FEAT"), fake::send("500 no\r\n"), fake::expect("USER ada"), fake::send("230 In\r\n"),
                        fake::expect("PWD"),
                        fake::send("257 \"/home/a\"\"da\"\r\n"), fake::expectany(),
                        fake::send("200 PORT ok\r\n"), fake::expect("NLST -LF /home/a\"da/"),
                        fake::send("150 Here\r\n"), fake::senddata("mine.txt\r\n"), fake::send("226 Done\r\n")}},
                      {});
    const std::string host = "ada@" + server.hostport();
    auto menu = std::make_unique<FTP>(nullptr, "FTP to " + host + "\t" + host + "@/\t" + host + "\t21", false);
    ASSERT_TRUE(menu->fetch()) << messagetext().str();
    EXPECT_EQ(menu->path(), "/home/a\"da/");
    ASSERT_EQ(menu->count(), 1);
    auto* file = dynamic_cast<FTPLeaf*>(menu->item(0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path(), "/home/a\"da/mine.txt");
}

TEST(FTPReplies, TheDirectoryOfAPwdReply)
{
    struct Case {
        const char* reply;
        const char* path;
    };
    const Case cases[] = {
        {"257 \"/home/ada\" is current", "/home/ada"},
        {"257 \"/\"", "/"},
        {"257 \"/a \"\"b\"\"\"", "/a \"b\""},
        {"257 \"relative\"", ""},
        {"257 \"/no end", ""},
        {"257 /home", ""},
        {"257 \"/a\x01b\"", ""},
        {"550 \"/home\"", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pwdreply(c.reply).str(), c.path) << c.reply;
}
