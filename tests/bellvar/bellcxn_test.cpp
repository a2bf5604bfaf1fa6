#include <functional>

#include "tests/bellvar/bellfixture.h"

using namespace bell;

namespace {

class BellCxnTest : public BellTest {
protected:
    BellCxn* connect(const FakeServer& server) { return bellvar_connect("127.0.0.1", server.port()); }
};

struct GreetingCase {
    const char* name;
    FakeScript script;
    bool connects;
    // The exact bytes the client sent; empty where the greeting is turned down, since the log-in
    // must not go out then.
    std::string sent;
    // An empty string skips the check of the debug log.
    std::string logline;
};

class Greetings : public BellCxnTest, public ::testing::WithParamInterface<GreetingCase> {};

}

TEST_P(Greetings, OnlyA200GreetingAndAnAcceptedLoginGiveAConnection)
{
    const GreetingCase& c = GetParam();
    FakeServer server(c.script);
    BellCxn* cxn = connect(server);
    EXPECT_EQ(cxn != nullptr, c.connects);
    // A new connection has one reference, held by the caller, and no topic selected, which is
    // written as 0.
    if (cxn) {
        EXPECT_EQ(cxn->references(), 1);
        EXPECT_EQ(cxn->selectedtopic(), 0);
    }
    // Runs for the refused cases as well, where the pointer is null, so the test relies on the
    // release accepting null.
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), c.sent);
    if (!c.logline.empty()) {
        EXPECT_TRUE(logged(c.logline));
    }
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

// The greeting must have the number 200 exactly: 201 fails although it also starts with 2, and
// 2000 fails although its first three digits match. A server that closes at once counts as a bad
// number too. For a refused log-in the log names the number received, here 530.
INSTANTIATE_TEST_SUITE_P(
    Connect, Greetings,
    ::testing::Values(
        GreetingCase{"GreetingWithText", session({}), true, "LOGI smith\r\n", ""},
        GreetingCase{"GreetingCodeAlone",
                     {fake::send("200\r\n"), fake::expect("LOGI smith"), fake::send("200 Welcome\r\n")}, true,
                     "LOGI smith\r\n", ""},
        // Further lines that came with the greeting are dropped, so the
        // log-in reply is read from what comes after it.
        GreetingCase{"ExtraGreetingLinesAreDiscarded",
                     {fake::send("200 Bellvar\r\nUnread notes are waiting.\r\n\r\n"),
                      fake::expect("LOGI smith"), fake::send("200 Welcome\r\n")},
                     true, "LOGI smith\r\n", ""},
        GreetingCase{"Greeting201", {fake::send("201 Bellvar\r\n")}, false, "", "CXN: Answer number was bad."},
        GreetingCase{"Greeting2000", {fake::send("2000 Bellvar\r\n")}, false, "", "CXN: Answer number was bad."},
        GreetingCase{"NoGreeting", {fake::close()}, false, "", "CXN: Answer number was bad."},
        GreetingCase{"LoginRefused",
                     {fake::send("200 Bellvar\r\n"), fake::expect("LOGI smith"), fake::send("530 Who are you?\r\n")},
                     false, "LOGI smith\r\n", "CXN: Login number was bad (530)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellCxnTest, NoServerGivesNoConnection)
{
    EXPECT_EQ(bellvar_connect("127.0.0.1", FakeServer::closedport()), nullptr);
    EXPECT_TRUE(logged("CXN: Answer number was bad."));
}

// Menus share the connection of one server and user, whatever they are
// called; another server, or the same one as another user, gets its own.
TEST_F(BellCxnTest, MenusOfOneServerAndUserShareOneLoggedInConnection)
{
    FakeServer server({session({}), session({}, "jones")}, {});
    FakeServer elsewhere(session({}));
    BellCxn* first = connect(server);
    BellCxn* second = connect(server);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->references(), 2);
    BellCxn* other = connect(elsewhere);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    user().loginname = "jones";
    BellCxn* jones = connect(server);
    ASSERT_NE(jones, nullptr);
    EXPECT_NE(jones, first);
    EXPECT_EQ(server.accepted(), 2u);

    releasebellcxn(second);
    EXPECT_EQ(bellvarlist().head() != nullptr, true);
    releasebellcxn(first);
    releasebellcxn(other);
    releasebellcxn(jones);
    EXPECT_TRUE(server.waitdone());
    EXPECT_TRUE(elsewhere.waitdone());
    EXPECT_EQ(server.receivedall(), (std::vector<std::string>{"LOGI smith\r\n", "LOGI jones\r\n"}));
}

// Without a login the account server is asked first; a cancelled login
// never reaches the Bellvar server.
TEST_F(BellCxnTest, LogsInOnDemand)
{
    // Undoes the log-in made by the fixture, so that connecting has to ask for one.
    user().loggedin = false;
    user().loginname = "DOS_User";
    // The account server sees name and password separated by a tab, then the profile request, the
    // log-in notice and QUIT, in that order. The profile ends with a lone dot like the lists of
    // the Bellvar server.
    FakeServer accounts({fake::send("000 Morlo account server ready\r\n"), fake::expect("HIMYNAMEIS smith\tPw-1"),
                         fake::send("200 Hello\r\n"), fake::expect("PROF ME"),
                         fake::sendlines({"270 Profile follows", "ACCTNAME \"smith\"", "."}),
                         fake::expect("LOGIN 16777343 0"), fake::send("200 online\r\n"), fake::expect("QUIT")});
    settings().accounthost = "127.0.0.1";
    settings().accountport = accounts.port();
    FakeServer server(session({}));

    // Button 0 cancels the log-in form. The connect call then gives null, and the accepted count
    // of 0 shows that no socket was opened to the Bellvar server.
    fe.answerform({0, {}, std::nullopt});
    EXPECT_EQ(connect(server), nullptr);
    EXPECT_EQ(server.accepted(), 0u);

    fe.answerform({1, {"smith", "Pw-1"}, std::nullopt});
    BellCxn* cxn = connect(server);
    ASSERT_NE(cxn, nullptr);
    EXPECT_TRUE(user().loggedin);
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    // The name sent is the one from the log-in, not the "DOS_User" set at the start.
    EXPECT_EQ(server.received(), "LOGI smith\r\n");
    EXPECT_EQ(accounts.failures(), std::vector<std::string>{});
    // The settings are shared by the whole program; without this, later tests would keep the port
    // of an account server that has gone.
    settings() = Settings{};
}

namespace {

struct CommandCase {
    const char* name;
    // Turns the call's result into a long, so that yes-or-no answers (1 or 0) and topic numbers
    // fit the same table.
    std::function<long(BellCxn&)> run;
    std::string line;
    std::string reply;
    long result;
    // The topic the connection regards as selected afterwards; it stays 0 unless a selection by
    // number succeeds.
    std::int32_t selected;
};

class Commands : public BellCxnTest, public ::testing::WithParamInterface<CommandCase> {};

long topics(BellCxn& c, int list)
{
    return c.listtopics(list);
}

}

TEST_P(Commands, SendTheirLineAndJudgeTheReply)
{
    const CommandCase& c = GetParam();
    // The single line serves as both the script's expectation and, through wire, the bytes
    // compared at the end.
    std::vector<Exchange> exchange{{{c.line}, {c.reply}}};
    FakeServer server(session(exchange));
    BellCxn* cxn = connect(server);
    ASSERT_NE(cxn, nullptr);
    EXPECT_EQ(c.run(*cxn), c.result);
    EXPECT_EQ(cxn->selectedtopic(), c.selected);
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), wire(exchange));
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    ::testing::Values(
        CommandCase{"SelectTopic", [](BellCxn& c) { return long{c.selecttopic(12)}; }, "TOPC 12",
                    "200 Topic 12 selected", 1, 12},
        CommandCase{"SelectTopicCodeAlone", [](BellCxn& c) { return long{c.selecttopic(12)}; }, "TOPC 12", "2", 1, 12},
        CommandCase{"SelectTopicRefused", [](BellCxn& c) { return long{c.selecttopic(12)}; }, "TOPC 12",
                    "402 No such topic", 0, 0},
        CommandCase{"SelectTopicAbove32767", [](BellCxn& c) { return long{c.selecttopic(40000)}; }, "TOPC 40000",
                    "200 ok", 1, 40000},
        CommandCase{"SelectByName",
                    [](BellCxn& c) {
                        String line;
                        bool ok = c.selectbyname("General", line);
                        return ok && line == "3 \"General\" \"Talk\" 1 4" ? 1L : 0L;
                    },
                    "TOPC \"General\"", "205 3 \"General\" \"Talk\" 1 4", 1, 0},
        CommandCase{"SelectByNameWantsExactly205",
                    [](BellCxn& c) {
                        String line;
                        return long{c.selectbyname("General", line)};
                    },
                    "TOPC \"General\"", "200 3 \"General\" \"Talk\" 1 4", 0, 0},
        CommandCase{"ListPublic", [](BellCxn& c) { return topics(c, 0); }, "LIST PUBLIC", "200 Topics follow", 1, 0},
        CommandCase{"ListPrivate", [](BellCxn& c) { return topics(c, 1); }, "LIST PRIVATE", "200 Topics follow", 1, 0},
        CommandCase{"ListNew", [](BellCxn& c) { return topics(c, 2); }, "LIST NEW", "200 Topics follow", 1, 0},
        CommandCase{"ListUnread", [](BellCxn& c) { return topics(c, 3); }, "RCGT NEW", "200 Topics follow", 1, 0},
        CommandCase{"ListJoined", [](BellCxn& c) { return topics(c, 4); }, "LIST JOINED", "200 Topics follow", 1, 0},
        CommandCase{"ListRefused", [](BellCxn& c) { return topics(c, 0); }, "LIST PUBLIC", "500 No", 0, 0},
        CommandCase{"HeadRaisesZeroToOne", [](BellCxn& c) { return long{c.head(0, 0)}; },
                    "HEAD 1-1 SUBJECT,AUTHOR", "240 Headers follow", 1, 0},
        CommandCase{"HeadRaisesLastToFirst", [](BellCxn& c) { return long{c.head(5, 3)}; },
                    "HEAD 5-5 SUBJECT,AUTHOR", "240 Headers follow", 1, 0},
        CommandCase{"HeadWantsExactly240", [](BellCxn& c) { return long{c.head(1, 9)}; },
                    "HEAD 1-9 SUBJECT,AUTHOR", "241 Headers follow", 0, 0},
        CommandCase{"ReadNote", [](BellCxn& c) { return long{c.readnote(7)}; }, "READ 7", "240 Note follows", 1, 0},
        CommandCase{"ReadNoteWantsExactly240", [](BellCxn& c) { return long{c.readnote(7)}; }, "READ 7",
                    "2400 Note follows", 0, 0},
        CommandCase{"GetReadMarks", [](BellCxn& c) { return long{c.getrc()}; }, "RCGT", "200 RC follows", 1, 0},
        CommandCase{"PutReadMarksAnnouncesTheNextNote", [](BellCxn& c) { return long{c.putrc(17)}; }, "RCPT 18",
                    "200 Send RC", 1, 0},
        CommandCase{"Post", [](BellCxn& c) { return long{c.post()}; }, "POST", "200 Send note", 1, 0},
        CommandCase{"PostRefused", [](BellCxn& c) { return long{c.post()}; }, "POST", "440 Not allowed", 0, 0},
        CommandCase{"ReadInfo", [](BellCxn& c) { return long{c.readinfo()}; }, "READ INFO", "200 Info follows", 1, 0},
        CommandCase{"SetInfo", [](BellCxn& c) { return long{c.setinfo("All about chat")}; },
                    "INFO \"All about chat\"", "200 Send info", 1, 0},
        CommandCase{"MakeAnswersTheNumber", [](BellCxn& c) { return long{c.make("Chat")}; }, "MAKE \"Chat\"",
                    "201 40001 Topic created", 40001, 0},
        CommandCase{"MakeRefused", [](BellCxn& c) { return long{c.make("Chat")}; }, "MAKE \"Chat\"",
                    "500 Topic exists", 0, 0},
        CommandCase{"Setting", [](BellCxn& c) { return long{c.sett("MODERATED")}; }, "SETT MODERATED", "200 ok", 1,
                    0},
        CommandCase{"ListAcls", [](BellCxn& c) { return long{c.listacls()}; }, "LIST ACLS", "200 ACLs follow", 1, 0},
        CommandCase{"Grant", [](BellCxn& c) { return long{c.seta("smith", true, "POST")}; }, "SETA SMITH +POST",
                    "200 ok", 1, 0},
        CommandCase{"Revoke", [](BellCxn& c) { return long{c.seta("smith", false, "POST")}; }, "SETA SMITH -POST",
                    "200 ok", 1, 0},
        CommandCase{"Okay", [](BellCxn& c) { return long{c.okay("MAKE")}; }, "OKAY MAKE", "200 Yes", 1, 0},
        CommandCase{"OkayRefused", [](BellCxn& c) { return long{c.okay("MAKE")}; }, "OKAY MAKE", "403 No", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellCxnTest, UnknownListKindSendsNothing)
{
    FakeServer server(session({}));
    BellCxn* cxn = connect(server);
    ASSERT_NE(cxn, nullptr);
    // The kinds run from 0 to 4. Any other number has no command line to send, so the call fails
    // before it writes and the server sees the log-in alone.
    EXPECT_FALSE(cxn->listtopics(7));
    EXPECT_TRUE(logged("Unknown request type 7"));
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "LOGI smith\r\n");
}

TEST_F(BellCxnTest, TextLinesAreDotStuffedBothWays)
{
    // Sending doubles a leading dot and reading takes one away: "..two dots" arrives as ".two
    // dots" and ".x" as "x". A line that is just a dot ends the text, which is why real lines
    // starting with a dot need the extra one.
    FakeServer server(session({{{"..hidden", "plain", "."}, {"..two dots", ".x", "plain", ".", "after"}}}));
    BellCxn* cxn = connect(server);
    ASSERT_NE(cxn, nullptr);
    cxn->sendtext(".hidden");
    cxn->sendtext("plain");
    // Sends the lone dot. The scripted reply begins after it, so leaving it out would keep both
    // sides waiting.
    cxn->endtext();
    std::vector<std::string> lines;
    String line;
    // Stops at the lone dot without handing it over; the line "after" is not part of the text and
    // stays out of the result.
    while (cxn->readtext(line))
        lines.push_back(line.str());
    EXPECT_EQ(lines, (std::vector<std::string>{".two dots", "x", "plain"}));
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

// Needs no connection and so no fixture. A number too large for 32 bits is held at 2147483647
// instead of wrapping round, a sign is kept, and text without digits gives 0.
TEST(BellNumbers, ReadAs32BitNumbersHeldAtTheirBounds)
{
    struct Case {
        const char* text;
        std::int32_t number;
    };
    const Case cases[] = {{"12", 12},          {"40000", 40000},         {"2147483647", 2147483647},
                          {"99999999999", 2147483647}, {"-5", -5}, {"x", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(bellnumber(c.text), c.number) << c.text;
}
