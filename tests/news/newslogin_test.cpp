#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/debuglog.h"
#include "engine/options.h"
#include "news/newsgroup.h"
#include "news/newsthread.h"
#include "tests/news/newsfixture.h"
#include "tests/support/cleartext.h"
#include "tests/support/zone.h"

using namespace newsscript;

namespace {

struct LoginCase {
    const char* name;
    std::vector<std::string> capabilities;
    // What follows the first GROUP's 480.
    std::vector<FakeStep> dialogue;
    // Each typed password; an empty one cancels the form.
    std::vector<std::string> typed;
    bool selected;
    // The error pending afterwards, empty for none.
    std::string error;
    // Sent between the first CAPABILITIES and QUIT.
    std::string sent;
};

std::vector<FakeStep> say(const std::string& command, const std::string& reply)
{
    return {fake::expect(command), fake::send(reply + "\r\n")};
}

std::vector<FakeStep> join(std::initializer_list<std::vector<FakeStep>> parts)
{
    std::vector<FakeStep> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<std::string> plain{"VERSION 2", "READER", "AUTHINFO USER"};
// The capabilities asked again after a log-in, which may offer more.
const std::vector<FakeStep> again{fake::expect("CAPABILITIES"),
                                  fake::sendlines({"101 Capability list:", "VERSION 2", "READER", "OVER", "."})};
const std::string asked = "CAPABILITIES\r\n";
const std::string group = "GROUP comp.ai\r\n";
const std::string user = "AUTHINFO USER ada\r\n";

std::vector<LoginCase> logincases()
{
    return {
        {"RefusedOnceThenAccepted", plain,
         join({say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS wrong", "481 no"),
               say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS s3cret", "281 welcome"),
               again, say("GROUP comp.ai", "211 3 1 3 comp.ai")}),
         {"wrong", "s3cret"}, true, "",
         group + user + "AUTHINFO PASS wrong\r\n" + user + "AUTHINFO PASS s3cret\r\n" + asked + group},
        {"RefusedThreeTimesStops", plain,
         join({say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS a", "481 no"),
               say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS b", "481 no"),
               say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS c", "481 no")}),
         {"a", "b", "c"}, false, "The news server refused the password for ada 3 times",
         group + user + "AUTHINFO PASS a\r\n" + user + "AUTHINFO PASS b\r\n" + user + "AUTHINFO PASS c\r\n"},
        {"AuthinfoItselfAnswered480", plain, say("AUTHINFO USER ada", "480 authenticate first"), {}, false,
         "The news server refused the log-in: 480 authenticate first", group + user},
        {"MoreThanAPasswordWanted", plain,
         join({say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS s3cret", "381 and more")}),
         {"s3cret"}, false, "The news server asked for more than a password: 381 and more",
         group + user + "AUTHINFO PASS s3cret\r\n"},
        {"PasswordFormCancelled", plain, say("AUTHINFO USER ada", "381 password please"), {""}, false,
         "Log-in to the news server @HOST@ cancelled", group + user},
        {"UserAloneSuffices", plain,
         join({say("AUTHINFO USER ada", "281 welcome"), again, say("GROUP comp.ai", "211 3 1 3 comp.ai")}), {}, true,
         "", group + user + asked + group},
        // STARTTLS offered but refused when asked for: the connection stays
        // plain, and the password is not sent over it.
        {"EncryptionOfferedPasswordKept", {"VERSION 2", "READER", "STARTTLS", "AUTHINFO USER"}, {}, {}, false,
         "The news server @HOST@ offers encryption this connection lacks: the password is not sent",
         "STARTTLS\r\n" + group},
    };
}

class NewsLogin : public NewsTest, public ::testing::WithParamInterface<LoginCase> {};

}

TEST_P(NewsLogin, A480LogsInAndSendsTheCommandAgain)
{
    const LoginCase& c = GetParam();
    unsetenv("DEBUGWIN");
    opendebuglog();
    options::store("news.user", "ada");
    std::vector<FakeStep> tls;
    if (std::find(c.capabilities.begin(), c.capabilities.end(), "STARTTLS") != c.capabilities.end())
        tls = say("STARTTLS", "580 TLS not available now");
    FakeServer server(
        offering(c.capabilities, {tls, say("GROUP comp.ai", "480 Authentication required"), c.dialogue}));
    use(server);
    for (const std::string& p : c.typed)
        fe.answerform(p.empty() ? ScriptedFrontEnd::FormAnswer{0, {}, {}} : ScriptedFrontEnd::FormAnswer{1, {p}, {}});
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    EXPECT_EQ(cxn->selectgroup("comp.ai"), c.selected);
    std::string error = c.error;
    if (auto at = error.find("@HOST@"); at != std::string::npos)
        error.replace(at, 6, server.hostport());
    EXPECT_EQ(errorpending() ? messagetext().str() : "", error);
    EXPECT_EQ(fe.formsasked.size(), c.typed.size()) << "each try asks once, none after the last";
    for (const Form& f : fe.formsasked) {
        ASSERT_EQ(f.fields.size(), 1u);
        EXPECT_TRUE(f.fields[0].hidden);
        EXPECT_EQ(f.lines.at(0), "Password for ada on news server " + server.hostport());
    }
    releasenewscxn(cxn);
    EXPECT_EQ(sent(server), "CAPABILITIES\r\n" + c.sent + "QUIT\r\n");
    closedebuglog();
    const std::string log = readfile("debug.out");
    EXPECT_NE(log.find("NNTP Cxn freed."), std::string::npos);
    EXPECT_EQ(log.find("AUTHINFO PASS"), std::string::npos) << "no password in the debug log";
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(readfile("settings.CNF").find("s3cret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, NewsLogin, ::testing::ValuesIn(logincases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewsTest, AServerReadingOnlyToKnownUsersIsLoggedInAtOnceAndAFreshConnectionReusesThePassword)
{
    FakeServer server(
        {offering({"VERSION 2", "AUTHINFO USER", "IHAVE"},
                  {say("AUTHINFO USER DOS_User", "381 password please"), say("AUTHINFO PASS s3cret", "281 ok"), again,
                   say("GROUP comp.ai", "211 3 1 3 comp.ai")}),
         script({say("GROUP comp.ai", "480 again"), say("AUTHINFO USER DOS_User", "381 password please"),
                 say("AUTHINFO PASS s3cret", "281 ok"), again, say("GROUP comp.ai", "211 3 1 3 comp.ai")})},
        {});
    use(server);
    fe.answerform({1, {"s3cret"}, {}});
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    EXPECT_TRUE(cxn->selectgroup("comp.ai"));
    // As after a reply broken off: the next command connects afresh.
    cxn->abandon();
    EXPECT_TRUE(cxn->selectgroup("comp.ai"));
    EXPECT_EQ(fe.formsasked.size(), 1u) << "the password is asked once a run";
    EXPECT_FALSE(errorpending()) << messagetext().str();
    EXPECT_TRUE(cxn->capabilities().over) << "the capabilities after the log-in hold";
    releasenewscxn(cxn);
    EXPECT_EQ(sent(server, 0), "CAPABILITIES\r\nAUTHINFO USER DOS_User\r\nAUTHINFO PASS s3cret\r\n" + asked +
                                   "GROUP comp.ai\r\n");
    EXPECT_EQ(sent(server, 1), "CAPABILITIES\r\nGROUP comp.ai\r\nAUTHINFO USER DOS_User\r\nAUTHINFO PASS "
                               "s3cret\r\n" + asked + "GROUP comp.ai\r\nQUIT\r\n");
}

// A server elsewhere on the network, without TLS: the user is asked before
// the log-in goes out in the clear, and a refusal sends none of it.
TEST_F(NewsTest, APasswordGoesInTheClearToAServerOffLoopbackOnlyWhenTheUserAgrees)
{
    std::optional<std::string> outside = FakeServer::outsideaddress();
    if (!outside)
        GTEST_SKIP() << "this machine has no address but loopback to play a server elsewhere";
    options::store("news.user", "ada");
    for (bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed" : "refused");
        forgetround(fe);
        auto login = agreed ? join({say("AUTHINFO USER ada", "381 password please"), say("AUTHINFO PASS s3cret", "281 ok"),
                                    again, say("GROUP comp.ai", "211 3 1 3 comp.ai")})
                            : std::vector<FakeStep>{};
        FakeServer server({offering(plain, {say("GROUP comp.ai", "480 Authentication required"), login})},
                          {.address = *outside});
        use(server);
        fe.answerconfirm(agreed);
        if (agreed)
            fe.answerform({1, {"s3cret"}, {}});
        NNTPCxn* cxn = getnewscxn();
        ASSERT_NE(cxn, nullptr);
        EXPECT_EQ(cxn->selectgroup("comp.ai"), agreed);
        EXPECT_EQ(fe.questions, std::vector<std::string>{cleartextquestion(server.hostport())});
        EXPECT_EQ(errorpending() ? messagetext().str() : "",
                  agreed ? "" : "Log-in to the news server " + server.hostport() + " cancelled");
        EXPECT_EQ(fe.formsasked.size(), agreed ? 1u : 0u) << "no password is asked for that cannot go";
        releasenewscxn(cxn);
        EXPECT_EQ(sent(server), "CAPABILITIES\r\n" + group +
                                    (agreed ? "AUTHINFO USER ada\r\nAUTHINFO PASS s3cret\r\n" + asked + group : "") +
                                    "QUIT\r\n");
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }
}

namespace {

struct OverviewCase {
    const char* name;
    std::vector<std::string> capabilities;
    // What follows GROUP.
    std::vector<FakeStep> dialogue;
    // Sent after GROUP, before QUIT.
    std::string sent;
    // What the two threads show as their newest date; none at all without an overview.
    std::vector<std::string> newest;
};

std::vector<std::string> manycapabilities()
{
    std::vector<std::string> lines{"VERSION 2", "READER"};
    for (int i = 0; i < 100000; ++i)
        lines.push_back("X-FILLER " + std::to_string(i));
    lines.push_back("OVER");
    return lines;
}

std::vector<FakeStep> overviewreply(const std::string& command)
{
    return {fake::expect(command),
            fake::sendlines({
                "224 overview follows",
                // The newest first: the thread shows the newest date, not the last one read.
                "1\tHelp\tada@campus\tMon, 1 Jan 2027 11:00:00 +0000\t<1@campus>\t\t100\t5",
                // Extra fields past the lines count are the server's own.
                "2\tRe: Help\tbob@campus\tMon, 1 Jan 2027 09:30:00 -0100\t<2@campus>\t<1@campus>\t100\t5\tXref: x",
                // Fields missing at the end.
                "3\tLunch",
                // A tab the server failed to blank in a subject, and a References of 1 MB.
                "4\tRe: Lunch\tparty\tcarol@campus\tMon, 1 Jan 2027\t<4@campus>\t" + std::string(1 << 20, 'r') +
                    "\t1\t2",
                ".",
            })};
}

std::vector<FakeStep> xhdrreply()
{
    return {fake::expect("XHDR Subject 1-4"),
            fake::sendlines({"221 Subject fields follow", "1 Help", "2 Re: Help", "3 Lunch", "4 Re: Lunch", "."})};
}

std::vector<OverviewCase> overviewcases()
{
    const std::vector<std::string> dated{"2027-01-01 12:00", ""};
    return {
        // Lunch has no date it can read: one line has none, the other's is
        // shifted by the tab in its subject.
        {"Over", {"VERSION 2", "READER", "OVER MSGID"}, overviewreply("OVER 1-4"), "OVER 1-4\r\n", dated},
        {"Xover", {"VERSION 2", "XOVER"}, overviewreply("XOVER 1-4"), "XOVER 1-4\r\n", dated},
        {"CapabilitiesOf100000Lines", manycapabilities(), overviewreply("OVER 1-4"), "OVER 1-4\r\n", dated},
        {"OldServer", {}, xhdrreply(), "XHDR Subject 1-4\r\n", {}},
        {"OverviewRefusedFallsBackToXhdr", {"VERSION 2", "READER", "OVER"},
         join({say("OVER 1-4", "503 no overview here"), xhdrreply()}), "OVER 1-4\r\nXHDR Subject 1-4\r\n", {}},
    };
}

class NewsOverview : public NewsTest, public ::testing::WithParamInterface<OverviewCase> {};

std::string padded(const std::string& key, const std::string& count)
{
    return " " + key + std::string(40 - key.size(), ' ') + "   " + count;
}

}

TEST_P(NewsOverview, TheThreadListComesFromOneOverviewReplyWhereOffered)
{
    const OverviewCase& c = GetParam();
    Zone zone("CET-1");
    newsrcfile("comp.ai: 0\n");
    auto exchanges = {say("GROUP comp.ai", "211 4 1 4 comp.ai"), c.dialogue};
    FakeServer server(c.capabilities.empty() ? script(exchanges) : offering(c.capabilities, exchanges));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    EXPECT_EQ(group->current(nocommand()), group);
    EXPECT_EQ(fe.active()->rows, (std::vector<std::string>{padded("Help", "2 notes"), padded("Lunch", "2 notes")}));
    auto* lunch = dynamic_cast<NewsThread*>(group->item(1));
    ASSERT_NE(lunch, nullptr);
    EXPECT_EQ(lunch->articles().write(), "3-4");
    // The window's columns: the newest date only where the overview gave dates.
    const Columns columns = group->columns();
    std::vector<std::string> headers(columns.headers.begin(), columns.headers.end());
    const std::vector<std::string> shown{"Subject", "Unread", "Newest"};
    EXPECT_EQ(headers, std::vector<std::string>(shown.begin(), shown.end() - (c.newest.empty() ? 1 : 0)));
    for (int i = 0; i < 2; ++i) {
        std::vector<String> fields = group->item(i)->fields();
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(fields[1], "2");
        EXPECT_EQ(fields[2].str(), c.newest.empty() ? "" : c.newest[static_cast<std::size_t>(i)]);
    }
    fe.closewindow(fe.active());
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\n" + c.sent + "QUIT\r\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, NewsOverview, ::testing::ValuesIn(overviewcases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OverviewLineTest, FieldsAreSplitAtTabsAndMissingOnesAreEmpty)
{
    OverviewLine whole = OverviewLine::read("42\tSubj\tFrom\tDate\t<id>\t<ref>\t1234\t17\tXref: a");
    EXPECT_EQ(whole.number, 42);
    EXPECT_EQ(whole.subject, "Subj");
    EXPECT_EQ(whole.from, "From");
    EXPECT_EQ(whole.date, "Date");
    EXPECT_EQ(whole.messageid, "<id>");
    EXPECT_EQ(whole.references, "<ref>");
    EXPECT_EQ(whole.lines, 17);
    OverviewLine head = OverviewLine::read("42\tSubj\tFrom\tDate\t<id>", OverviewLine::Fields::thread);
    EXPECT_EQ(head.number, 42);
    EXPECT_EQ(head.subject, "Subj");
    EXPECT_EQ(head.date, "Date");
    EXPECT_EQ(head.messageid, "") << "the thread list's read stops after the date";
    OverviewLine cut = OverviewLine::read("99999999999\tOnly");
    EXPECT_EQ(cut.number, INT32_MAX);
    EXPECT_EQ(cut.subject, "Only");
    EXPECT_EQ(cut.from, "");
    EXPECT_EQ(cut.lines, 0);
    EXPECT_EQ(OverviewLine::read("").subject, "");
}

TEST(NewsCapabilitiesTest, OnlyTheWordsActedOnAreKeptInAnyCase)
{
    struct Case {
        std::vector<std::string> lines;
        bool over, starttls, authinfouser, wantslogin;
    };
    const std::vector<Case> cases{
        {{"VERSION 2", "READER", "over", "AUTHINFO SASL USER\r"}, true, false, true, false},
        {{"VERSION 2", "AUTHINFO", "STARTTLS", "LIST ACTIVE OVERVIEW.FMT"}, false, true, false, false},
        {{"AUTHINFO USER", "OVERVIEW"}, false, false, true, true},
        {{"", " ", "AUTHINFOUSER"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        NewsCapabilities caps;
        for (const std::string& l : c.lines)
            caps.take(l);
        EXPECT_EQ(caps.over, c.over) << c.lines[0];
        EXPECT_EQ(caps.starttls, c.starttls) << c.lines[0];
        EXPECT_EQ(caps.authinfouser, c.authinfouser) << c.lines[0];
        EXPECT_EQ(caps.wantslogin(), c.wantslogin) << c.lines[0];
    }
}
