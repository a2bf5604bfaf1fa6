/*
 * Sends the ftp command through dispatch, with the site given as an argument or typed at a prompt,
 * and checks the object that comes back. That is the current object when no site was given, a new
 * menu in its own window when the site answers, and null when it cannot be reached.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "ftp/ftpmenu.h"
#include "tests/ftp/ftpscripts.h"

using namespace ftpscript;

namespace {

// Reports itself as current, so a command that changes nothing has a known object to return.
struct Shown : Node {
    Shown() : Node(nullptr, "here", "", ' ') {}
    Node* current(const Command&) override { return this; }
};

class FTPLocation : public FTPTest {
protected:
    void SetUp() override
    {
        FTPTest::SetUp();
        // The current object points into the fixture, so TearDown clears it before here is
        // destroyed.
        setcurrentobject(&here);
    }
    void TearDown() override
    {
        setcurrentobject(nullptr);
        FTPTest::TearDown();
    }
    Shown here;
};

}

TEST_F(FTPLocation, CancelOrNothingTypedKeepsTheCurrentObject)
{
    // No value means the prompt was cancelled; an empty string means it was confirmed with nothing
    // typed.
    struct Case {
        std::optional<std::string> answer;
        const char* message;
    } cases[] = {
        {std::nullopt, "FTP command aborted by user"},
        {"", "You must specify an FTP site"},
    };
    for (const auto& c : cases) {
        clearmessages();
        fe.prompts.clear();
        fe.answerline(c.answer);
        EXPECT_EQ(dispatch(Command(op::ftp)), &here);
        EXPECT_EQ(fe.prompts, std::vector<std::string>{"FTP Site: "});
        EXPECT_TRUE(errorpending()) << "shown before the next command";
        EXPECT_EQ(messagetext().str(), c.message);
        EXPECT_TRUE(fe.messages.empty());
        EXPECT_TRUE(fe.windows.empty());
    }
}

// A site typed with ":port" reaches a server on that port; the window is
// named after the site as typed and lists its root.
TEST_F(FTPLocation, OpensTheSitesRootInANewWindow)
{
    for (bool asked : {true, false}) {
        FakeServer server({login() + listing("/", "pub/\r\nREADME\r\n")}, {});
        if (asked)
            fe.answerline(server.hostport());
        // An empty argument makes the command prompt for the site; otherwise no prompt may appear.
        Node* result = dispatch(Command(op::ftp, asked ? "" : server.hostport()));
        ASSERT_NE(result, nullptr) << messagetext().str();
        auto* menu = dynamic_cast<FTP*>(result);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(fe.prompts.size(), asked ? 1u : 0u);
        EXPECT_EQ(fe.active()->caption, "FTP to " + server.hostport());
        EXPECT_EQ(fe.active()->rows, (std::vector<std::string>{" pub...", " README"}));
        EXPECT_EQ(menu->host(), server.hostport());
        // Closing the window ends the menu's use of the connection and sends QUIT, so menu is not
        // touched after this.
        fe.closewindow(fe.active());
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(transcript(server), sentlogin() + lines({"PORT <port>", "NLST -LF /", "QUIT"}));
        fe.prompts.clear();
    }
}

TEST_F(FTPLocation, ASiteThatCannotBeReachedOpensNoWindow)
{
    std::string host = "127.0.0.1:" + std::to_string(FakeServer::closedport());
    EXPECT_EQ(dispatch(Command(op::ftp, host)), nullptr);
    // Unlike the prompt errors above, this message is shown at once.
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not connect to ftp host " + host});
    EXPECT_EQ(fe.windows.size(), 0u);
}
