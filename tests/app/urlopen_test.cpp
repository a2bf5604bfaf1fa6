#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "app/urlopen.h"
#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "news/nntpcxn.h"
#include "tests/support/fakeserver.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// A Gopher server's one connection: the request line, then a menu.
FakeScript menu(std::string request, const Lines& items)
{
    Lines reply = items;
    // A line holding a single dot ends the reply, so callers list the items alone.
    reply.push_back(".");
    return {fake::expect(std::move(request)), fake::sendlines(reply)};
}

std::string on(const FakeServer& server)
{
    return "127.0.0.1:" + std::to_string(server.port());
}

class OpenUrl : public testing::Test {
protected:
    OpenUrl()
    {
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
    }
    ~OpenUrl() override { setstartaddress(String()); }

    TempDir dir;
    ScriptedFrontEnd fe;
};

TEST_F(OpenUrl, GopherMenuOpensInANewWindow)
{
    FakeServer server(menu("/campus/notices", {"0Opening hours\t/hours\th\t70", "1Clubs\t/clubs\th\t70"}));
    // The 1 in the path is the item type and is not sent: the server expects "/campus/notices",
    // and the last part of that becomes the caption.
    Node* opened = openurl("gopher://" + on(server) + "/1/campus/notices");
    ASSERT_NE(opened, nullptr) << messagetext().str();
    ASSERT_EQ(fe.windows.size(), 1u);
    EXPECT_EQ(fe.active()->caption, "notices");
    EXPECT_EQ(fe.active()->rows, (Lines{" Opening hours", " Clubs..."}));
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), Lines{});
}

TEST_F(OpenUrl, RootMenuSendsTheEmptySelector)
{
    FakeServer server(menu("", {"0About\t/about\th\t70"}));
    ASSERT_NE(openurl("gopher://" + on(server) + "/"), nullptr) << messagetext().str();
    EXPECT_EQ(fe.active()->caption, "Gopher -- 127.0.0.1");
    // An empty selector still needs its line end, so the whole request is two bytes.
    EXPECT_EQ(server.receivedall(), Lines{"\r\n"});
}

TEST_F(OpenUrl, SearchWithWordsAsksNothing)
{
    // The encoded tab of the address travels as a real one between selector and words. With the
    // words at hand there is nothing to prompt for.
    FakeServer server(menu("/search\topening hours", {"0Opening hours\t/hours\th\t70"}));
    Node* opened = openurl("gopher://" + on(server) + "/7/search%09opening%20hours");
    ASSERT_NE(opened, nullptr) << messagetext().str();
    EXPECT_TRUE(fe.prompts.empty());
    EXPECT_EQ(opened->name(), "Search Results for opening hours");
    EXPECT_EQ(server.failures(), Lines{});
}

TEST_F(OpenUrl, DocumentIsFetchedAndShown)
{
    FakeServer server({fake::expect("/files/readme.txt"), fake::sendlines({"Read me first.", "."})});
    Node* opened = openurl("gopher://" + on(server) + "/0/files/readme.txt");
    ASSERT_NE(opened, nullptr) << messagetext().str();
    EXPECT_NE(fe.active()->panel.find("Read me first."), std::string::npos) << fe.active()->panel;
}

// Nothing is connected to and no window opens for an address that cannot be
// opened; its one message says why at once.
TEST_F(OpenUrl, RefusedAddressesOpenNothing)
{
    struct Case {
        std::string url;
        std::string message;
    };
    // Its script is empty; it is there to count connections, and the addresses below all carry its
    // port.
    FakeServer server(FakeScript{});
    for (const Case& c : std::vector<Case>{
             {"gopher://" + on(server) + "/1/a%0d%0aQUIT", "The address holds a control character"},
             {"gopher://" + on(server) + "/x/odd", "WinMorlo cannot open Gopher items of type x."},
             {"gopher://" + on(server) + "/8/telnet", "WinMorlo cannot open Gopher items of type 8."},
             {"http://" + on(server) + "/", "WinMorlo cannot open http: addresses"},
         }) {
        // Cleared each time round so that the count of one below belongs to this address alone.
        fe.messages.clear();
        EXPECT_EQ(openurl(c.url), nullptr) << c.url;
        ASSERT_EQ(fe.messages.size(), 1u) << c.url;
        EXPECT_EQ(fe.messages[0].find(c.message), 0u) << fe.messages[0];
        EXPECT_TRUE(fe.windows.empty());
    }
    EXPECT_EQ(server.accepted(), 0u);
}

TEST_F(OpenUrl, ServerThatFailsClosesTheWindowWithItsError)
{
    std::string port = std::to_string(FakeServer::closedport());
    EXPECT_EQ(openurl("gopher://127.0.0.1:" + port + "/1/x"), nullptr);
    EXPECT_TRUE(fe.windows.empty());
    // A window was opened for the address and taken away again, which an empty list alone would
    // not show.
    EXPECT_EQ(fe.windowsclosed, 1);
    EXPECT_EQ(fe.messages, Lines{"Could not connect to 127.0.0.1 (" + port + ")"});
}

TEST_F(OpenUrl, HandedOverAddressKeepsWhatWasCurrentWhenNothingOpens)
{
    FakeServer first(menu("/first", {"0One\t/1\th\t70"}));
    Node* shown = openurl("gopher://" + on(first) + "/1/first");
    ASSERT_NE(shown, nullptr);
    setcurrentobject(shown);
    // Port 0 is refused, and dispatch then gives back the current object, where openurl itself
    // returns null for a refused address.
    EXPECT_EQ(dispatch(Command(op::open, "gopher://h:0/")), shown);
    EXPECT_EQ(fe.windows.size(), 1u);

    FakeServer second(menu("/second", {"0Two\t/2\th\t70"}));
    Node* opened = dispatch(Command(op::open, "gopher://" + on(second) + "/1/second"));
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, shown);
    EXPECT_EQ(fe.windows.size(), 2u);
    EXPECT_EQ(fe.active()->caption, "second");
}

// An nntp:// address for another server moves news there only when the user
// agrees, and never under groups still open on the present server.
class NewsServer : public OpenUrl {
protected:
    NewsServer() { settings().nntphost = "news.example"; }
    ~NewsServer() override
    {
        resetnews();
        settings() = Settings();
    }
};

TEST_F(NewsServer, MovesOnlyWhenTheUserAgrees)
{
    fe.answerconfirm(false);
    EXPECT_EQ(openurl("nntp://127.0.0.1:" + std::to_string(FakeServer::closedport()) + "/local.talk"), nullptr);
    EXPECT_EQ(fe.questions.size(), 1u);
    EXPECT_EQ(settings().nntphost, "news.example");
    EXPECT_TRUE(fe.messages.empty());
    EXPECT_TRUE(fe.windows.empty());

    std::string elsewhere = "127.0.0.1:" + std::to_string(FakeServer::closedport());
    fe.answerconfirm(true);
    EXPECT_EQ(openurl("nntp://" + elsewhere + "/local.talk"), nullptr);
    EXPECT_EQ(fe.questions.back(), "Read news from " + elsewhere + " instead of news.example until WinMorlo ends?");
    // The move stands although the connection failed and openurl returned null.
    EXPECT_EQ(settings().nntphost, elsewhere);
    ASSERT_FALSE(fe.messages.empty());
    EXPECT_EQ(fe.messages[0], "Could not connect to news server " + elsewhere);
}

TEST_F(NewsServer, SameServerAsksNothing)
{
    std::string port = std::to_string(FakeServer::closedport());
    settings().nntphost = "LOCALHOST:" + port;
    // Host names are compared without regard to case, so the first address names the present
    // server; the second names none and uses it. The setting keeps its capitals either way.
    for (std::string url : {"nntp://localhost:" + port + "/local.talk", std::string("news:local.talk")}) {
        fe.messages.clear();
        openurl(url);
        EXPECT_TRUE(fe.questions.empty()) << url;
        EXPECT_EQ(settings().nntphost, "LOCALHOST:" + port);
        ASSERT_FALSE(fe.messages.empty());
        EXPECT_EQ(fe.messages[0], "Could not connect to news server LOCALHOST:" + port) << url;
    }
}

TEST_F(NewsServer, StaysWhileItsConnectionIsOpen)
{
    FakeServer news({fake::send("200 ready\r\n"), fake::expect("QUIT")});
    settings().nntphost = news.hostport();
    // Holding the connection stands for a news window still open, and makes openurl refuse without
    // asking.
    NNTPCxn* held = getnewscxn();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(openurl("nntp://other.example/local.talk"), nullptr);
    EXPECT_TRUE(fe.questions.empty());
    EXPECT_EQ(fe.messages, Lines{"News is being read from " + news.hostport() +
                                 "; close its windows before reading news from other.example."});
    EXPECT_EQ(settings().nntphost, news.hostport());
    // Has to come before the wait: the script ends by expecting QUIT, which is due once the
    // connection is let go.
    releasenewscxn(held);
    EXPECT_TRUE(news.waitdone());
}

// The start: the start-up form first, then the address in place of the Main
// Menu, or the Main Menu after the address's one error.
class StartAddress : public OpenUrl {
protected:
    // home already exists here, as members are built before the constructor body, so its port can
    // be written into the configuration. The answer to the start-up form is queued before
    // startengine needs it.
    StartAddress()
    {
        unsetenv("DEBUGWIN");
        settings() = Settings();
        setplaceholderuser();
        opendebuglog();
        writefile("tmp.zor", "");
        writefile("winmorlo.cnf", "BEGIN_HOSTS127.0.0.1\n" + std::to_string(home.port()) + "\n/campus\n");
        fe.answerstartup(StartupChoice::publicuse);
        setstartup(startprogram);
    }
    // The engine is finished while the log, the settings and home still exist; members and the
    // base fixture go afterwards.
    ~StartAddress() override
    {
        finishengine();
        closedebuglog();
        settings() = Settings();
    }

    // Serves the Main Menu; winmorlo.cnf above gives its host, port and selector.
    FakeServer home{menu("/campus", {"iWelcome\t\terror.host\t1"})};
};

TEST_F(StartAddress, OpensInPlaceOfTheMainMenu)
{
    FakeServer server(menu("/library", {"0Opening hours\t/hours\th\t70"}));
    setstartaddress("gopher://" + on(server) + "/1/library");
    startengine();
    // The queued answer has been used up, which shows that the form was asked.
    EXPECT_TRUE(fe.startups.empty()) << "the start-up form came first";
    ASSERT_EQ(fe.windows.size(), 1u);
    EXPECT_EQ(fe.active()->caption, "library");
    EXPECT_EQ(home.accepted(), 0u);
}

TEST_F(StartAddress, ThatCannotBeOpenedGivesItsErrorAndTheMainMenu)
{
    setstartaddress("gopher://127.0.0.1:65536/1/library");
    startengine();
    // 65536 is one past the highest port. Comparing the whole list shows that no second message
    // followed.
    EXPECT_EQ(fe.messages, Lines{"There is no port \"65536\"; ports run from 1 to 65535."});
    ASSERT_EQ(fe.windows.size(), 1u);
    EXPECT_EQ(fe.active()->caption, "Main Menu");
}

TEST_F(StartAddress, WhoseServerFailsGivesItsErrorAndTheMainMenu)
{
    std::string port = std::to_string(FakeServer::closedport());
    setstartaddress("gopher://127.0.0.1:" + port + "/1/library");
    startengine();
    EXPECT_EQ(fe.messages, Lines{"Could not connect to 127.0.0.1 (" + port + ")"});
    ASSERT_EQ(fe.windows.size(), 1u);
    EXPECT_EQ(fe.active()->caption, "Main Menu");
}

}
