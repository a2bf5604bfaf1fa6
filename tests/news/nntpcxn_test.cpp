#include <cstdlib>
#include <ctime>

#include "news/newsrc.h"
#include "tests/news/newsfixture.h"
#include "tests/support/files.h"
#include "tests/support/zone.h"

using namespace newsscript;

TEST_F(NewsTest, SelectingTheSameGroupAgainSendsNothingAndAFailureForgetsTheGroup)
{
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 3 10 12 comp.ai"}),
        ask("GROUP misc.none", {"411 no such news group"}),
        ask("GROUP comp.ai", {"211 4 10 13 comp.ai"}),
    }));
    use(server);
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    EXPECT_TRUE(cxn->selectgroup("comp.ai"));
    EXPECT_TRUE(cxn->selectgroup("comp.ai"));
    EXPECT_EQ(cxn->firstarticle(), 10);
    EXPECT_EQ(cxn->lastarticle(), 12);
    EXPECT_FALSE(cxn->selectgroup("misc.none"));
    EXPECT_EQ(cxn->currentgroup(), "none");
    EXPECT_EQ(cxn->lastarticle(), 12) << "a refusal keeps the old numbers";
    EXPECT_TRUE(cxn->selectgroup("comp.ai")) << "asked again after the failure";
    EXPECT_EQ(cxn->lastarticle(), 13);
    releasenewscxn(cxn);
    EXPECT_EQ(sharednewscxn(), nullptr);
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\nGROUP misc.none\r\nGROUP comp.ai\r\nQUIT\r\n");
}

TEST_F(NewsTest, CommandsSendTheirLinesAndJudgeTheReply)
{
    FakeServer server(script({
        ask("XHDR Subject 10-12", {"221 Subject fields follow", "."}),
        ask("LIST", {"215 list follows", "."}),
        ask("ARTICLE 11", {"423 no such article"}),
        ask("HEAD 12", {"221 12 <a@b> head"}),
        ask("POST", {"340 send article"}),
        ask("POST", {"440 posting not allowed"}),
    }));
    use(server);
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    String line;
    EXPECT_TRUE(cxn->xhdrsubject(10, 12));
    cxn->stream().readline(line);
    EXPECT_TRUE(cxn->listgroups());
    cxn->stream().readline(line);
    EXPECT_FALSE(cxn->article(11));
    EXPECT_TRUE(cxn->head(12));
    EXPECT_TRUE(cxn->post());
    EXPECT_FALSE(cxn->post());
    releasenewscxn(cxn);
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nXHDR Subject 10-12\r\nLIST\r\nARTICLE 11\r\nHEAD 12\r\nPOST\r\nPOST\r\nQUIT\r\n");
}

// EST5 lies five hours behind UTC, so 18000 seconds is its local midnight at the start of 1970 and
// 17999 is raised to it. CET-1 is an hour ahead, so 0 is already one o'clock there. The last case
// shows the year 2001 written as 01.
TEST(NewGroupsDate, SixTwoDigitFieldsInLocalTime)
{
    struct Case {
        const char* tz;
        std::int32_t seconds;
        const char* date;
    } cases[] = {
        // Before 1970 in local time, which servers refuse: the start of 1970 instead.
        {"EST5", 0, "700101 000000"},
        {"EST5", 17999, "700101 000000"},
        {"EST5", 18000, "700101 000000"},
        {"EST5", 18001, "700101 000001"},
        {"UTC0", 0, "700101 000000"},
        {"CET-1", 0, "700101 010000"},
        {"EST5", 731358429, "930305 140709"},
        {"EST5", 978325200, "010101 000000"},
    };
    for (const Case& c : cases) {
        Zone zone(c.tz);
        EXPECT_EQ(newgroupsdate(c.seconds), c.date) << c.tz << " " << c.seconds;
    }
}

TEST_F(NewsTest, NewGroupsAsksSinceTheTimeStampWhichBecomesNow)
{
    Zone zone("EST5");
    newsrcfile("alt.lastnew! 731358429\n");
    FakeServer server(script({ask("NEWGROUPS 930305 140709", {"231 new groups follow", "."})}));
    use(server);
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    std::time_t before = std::time(nullptr);
    EXPECT_TRUE(cxn->newgroups());
    String end;
    cxn->stream().readline(end);
    EXPECT_GE(newsrc().timestamp(), before);
    releasenewscxn(cxn);
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nNEWGROUPS 930305 140709\r\nQUIT\r\n");
}

TEST_F(NewsTest, HoldersShareOneConnectionAndOnlyTheLastReleaseSaves)
{
    newsrcfile("comp.ai: 1-3\n");
    FakeServer server(script({}));
    use(server);
    NNTPCxn* first = getnewscxn();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(newsrcloaded());
    EXPECT_EQ(fe.statuses.front(), "Loading history file...");
    NNTPCxn* second = getnewscxn();
    NNTPCxn* third = holdnewscxn(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
    EXPECT_EQ(first->references(), 3);
    newsrc().entryfor("comp.ai").read.insert(4);
    releasenewscxn(third);
    releasenewscxn(second);
    EXPECT_EQ(savednewsrc(), "comp.ai: 1-3\n") << "saved only by the last release";
    releasenewscxn(first);
    EXPECT_EQ(savednewsrc(), "comp.ai: 1-4\n");
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nQUIT\r\n");
    EXPECT_EQ(server.accepted(), 1u);
}

// The two failures are reported differently: a failed connect puts its message on the front end at
// once, while a refused greeting leaves a pending error. The messages are cleared in between so
// that the second half does not see the first one's text.
TEST_F(NewsTest, NoServerOrARefusedGreetingGivesNoConnection)
{
    settings().nntphost = "127.0.0.1:" + std::to_string(FakeServer::closedport());
    EXPECT_EQ(getnewscxn(), nullptr);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not connect to news server " + settings().nntphost.str()});
    EXPECT_TRUE(newsrcloaded()) << "the newsrc is loaded before connecting";

    FakeServer refusing({fake::send("502 you may not read news here\r\n")});
    use(refusing);
    fe.messages.clear();
    EXPECT_EQ(getnewscxn(), nullptr);
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext(), "News server will not allow connection");
    EXPECT_TRUE(fe.messages.empty()) << "pending, not shown at once";
    EXPECT_EQ(sharednewscxn(), nullptr);
    EXPECT_EQ(sent(refusing), "") << "nothing is sent to a server that refused";
}

TEST_F(NewsTest, AGreetingThatForbidsPostingStillConnects)
{
    // An older server that knows no CAPABILITIES is talked to in the clear.
    FakeServer server({fake::send("201 no posting\r\n"), fake::expect("CAPABILITIES"),
                       fake::send("500 what?\r\n")});
    use(server);
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    EXPECT_FALSE(errorpending());
    releasenewscxn(cxn);
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nQUIT\r\n");
}
