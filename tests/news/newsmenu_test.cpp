#include <filesystem>

#include "engine/factory.h"
#include "menus/leaf.h"
#include "news/newsgroup.h"
#include "news/newsmenu.h"
#include "news/newsrc.h"
#include "tests/news/newsfixture.h"

using namespace newsscript;

namespace {

// The selector is the second tab-separated field of a menu line; the text after the leading type
// letter, "UseNet", becomes the menu's name. The result is null when the line makes some other
// kind of object.
std::unique_ptr<NewsMenu> listing(const std::string& selector)
{
    std::unique_ptr<Node> made = makeobject(Command(op::none, "uUseNet\t" + selector + "\tnews.example\t119"), nullptr);
    return std::unique_ptr<NewsMenu>(dynamic_cast<NewsMenu*>(made.release()));
}

std::vector<std::string> titles(const Menu& menu)
{
    std::vector<std::string> all;
    for (int i = 0; i < menu.count(); ++i)
        all.push_back(menu.item(i)->name().str());
    return all;
}

// rfind with start position 0 can match only at the beginning, so this tests for a prefix. The
// fixture's fresh directory means the count starts from zero.
int tempfiles()
{
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator("."))
        if (f.path().filename().string().rfind("tmp", 0) == 0)
            ++n;
    return n;
}

}

TEST_F(NewsTest, SelectorsGiveTheModeAndThePattern)
{
    // Bracketed prefixes add up in one mode value: [sub] alone gives 1, and [brn][sub] gives 9. An
    // unknown one such as [xyz] is stripped and adds nothing, while "[unr" counts even without its
    // closing bracket. With no pattern left, "*" is used. A leading "usenet:" and the host and
    // port fields make no difference to either result.
    struct Case {
        const char* line;
        std::int16_t mode;
        const char* pattern;
    } cases[] = {
        {"uNews\tusenet:", 0, "*"},
        {"uNews\t", 0, "*"},
        {"uNews\tusenet:[unr]*", 3, "*"},
        {"uNews\t[sub]comp.*", 1, "comp.*"},
        {"uNews\t[new]", 4, "*"},
        {"uNews\t[brn][sub]comp.*\thost\t119", 9, "comp.*"},
        {"uNews\tusenet:[xyz]comp.*", 0, "comp.*"},
        {"uNews\tcomp.lang.c", 0, "comp.lang.c"},
        {"1News\tusenet:[sub]*\thost\t70", 1, "*"},
        {"uNews\t[unr", 3, "*"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Node> made = makeobject(Command(op::none, c.line), nullptr);
        auto* menu = dynamic_cast<NewsMenu*>(made.get());
        ASSERT_NE(menu, nullptr) << c.line;
        EXPECT_EQ(menu->name(), "News") << c.line;
        EXPECT_EQ(menu->mode(), c.mode) << c.line;
        EXPECT_EQ(menu->pattern(), c.pattern) << c.line;
    }
    EXPECT_EQ(sharednewscxn(), nullptr) << "nothing connects before a fetch";
}

TEST_F(NewsTest, UnreadListingHoldsJoinedGroupsWithSomethingToRead)
{
    newsrcfile("comp.ai: 1-10\ncomp.lang.c: 1-5\nmisc.gone: 1-3\nlocal.talk: 1-2\nalt.left! 1-4\n");
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 5 8 12 comp.ai"}),
        ask("GROUP comp.lang.c", {"211 3 1 5 comp.lang.c"}),
        ask("GROUP misc.gone", {"411 no such group"}),
        ask("GROUP local.talk", {"211 9 1 9 local.talk"}),
    }));
    use(server);
    auto menu = listing("[vrb][unr]*");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->name(), "UseNet (2 unread groups)");
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"comp.ai (2 unread notes)", "local.talk (7 unread notes)"}));
    EXPECT_EQ(menu->item(1)->number(), 2);
    menu.reset();
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\nGROUP comp.lang.c\r\nGROUP misc.gone\r\nGROUP local.talk\r\nQUIT\r\n");
}

TEST_F(NewsTest, ListingsWithNothingToShowSaySo)
{
    struct Case {
        const char* selector;
        FakeScript script;
        const char* error;
    } cases[] = {
        // local.talk is joined but no longer carried; it counts as examined all the same.
        {"[unr]*", script({ask("GROUP comp.ai", {"211 5 1 5 comp.ai"}), ask("GROUP local.talk", {"411 gone"})}),
         "No unread news in 2 groups"},
        {"[sub]misc.*", script({}), "No subscribed groups"},
        {"*", script({ask("LIST", {"503 program fault"})}), "Cannot get a listing of groups"},
        {"[new]*", script({ask("NEWGROUPS 700101 000000", {"502 not allowed"})}),
         "Cannot get a listing of newsgroups"},
    };
    // The [new] case sends a date and time, so the zone is pinned; tzset makes the C library take
    // up the changed TZ.
    setenv("TZ", "UTC0", 1);
    tzset();
    for (auto& c : cases) {
        // All the cases run within one fixture, so the connection and messages of the case before
        // are cleared by hand before the next server is put in place.
        resetnews();
        clearmessages();
        newsrcfile("comp.ai: 1-5\nlocal.talk: 1\n");
        FakeServer server(c.script);
        use(server);
        auto menu = listing(c.selector);
        EXPECT_FALSE(menu->fetch()) << c.selector;
        EXPECT_EQ(messagetext(), c.error) << c.selector;
        EXPECT_EQ(menu->count(), 0) << c.selector;
        menu.reset();
        // Once a failed listing's menu is gone, nothing may go on holding the shared connection.
        EXPECT_EQ(sharednewscxn(), nullptr) << c.selector;
        EXPECT_TRUE(server.failures().empty()) << c.selector;
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(NewsTest, BranchesFoldGroupsBelowThePrefixAndShareOneListing)
{
    FakeServer server(script({
        ask("LIST", {"215 list follows", "comp.ai 12 1 y", "comp.lang.c 30 2 y", "comp.lang.misc 5 1 m",
                     "misc.test 3 1 y", "."}),
        ask("GROUP comp.ai", {"211 12 1 12 comp.ai"}),
        ask("GROUP comp.lang.c", {"211 29 2 30 comp.lang.c"}),
        ask("GROUP comp.lang.misc", {"211 5 1 5 comp.lang.misc"}),
    }));
    use(server);
    auto menu = listing("[brn]comp.*");
    ASSERT_TRUE(menu->fetch());
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"comp.ai (unsubscribed)", "comp.lang newsgroups"}));
    auto* branch = dynamic_cast<NewsMenu*>(menu->item(1));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->pattern(), "comp.lang.*");
    ASSERT_TRUE(branch->fetch());
    EXPECT_EQ(titles(*branch), (std::vector<std::string>{"comp.lang.c (unsubscribed)", "comp.lang.misc (unsubscribed)"}));
    EXPECT_EQ(tempfiles(), 1) << "one listing file for the whole tree";
    menu.reset();
    EXPECT_EQ(tempfiles(), 0) << "the listing goes with the menu that made it";
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nLIST\r\nGROUP comp.ai\r\nGROUP comp.lang.c\r\nGROUP comp.lang.misc\r\nQUIT\r\n");
}

TEST_F(NewsTest, AllGroupsListingCountsWhatItReadsAndAsksOnlyAboutUnknownGroups)
{
    newsrcfile("g.j1: 1-50\n");
    std::vector<std::string> lines{"215 list follows"};
    for (int i = 0; i < 250; ++i)
        lines.push_back("g.n" + std::to_string(i) + " 10 1 y");
    lines.push_back("g.j1 60 1 y");
    lines.push_back(".");
    FakeServer server(script({ask("LIST", lines), ask("GROUP g.j1", {"211 60 1 60 g.j1"})}));
    use(server);
    auto menu = listing("[xyz]g.j*");
    ASSERT_TRUE(menu->fetch());
    EXPECT_EQ(titles(*menu), std::vector<std::string>{"g.j1 (10 unread notes)"});
    EXPECT_NE(std::find(fe.statuses.begin(), fe.statuses.end(), "Read 200 groups..."), fe.statuses.end());
    EXPECT_EQ(std::find(fe.statuses.begin(), fe.statuses.end(), "Read 300 groups..."), fe.statuses.end());
    menu.reset();
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nLIST\r\nGROUP g.j1\r\nQUIT\r\n") << "a known group is not checked first";
}

TEST_F(NewsTest, NewGroupsAreListedOnceUnderTheirNameAndNotSaved)
{
    setenv("TZ", "EST5", 1);
    tzset();
    newsrcfile("comp.ai: 1-3\n");
    FakeServer server(script({ask("NEWGROUPS 700101 000000",
                                  {"231 new groups", "comp.ai 10 1 y", "local.new 5 1 y", "local.new 5 1 y", "."})}));
    use(server);
    auto menu = listing("[new]*");
    ASSERT_TRUE(menu->fetch());
    EXPECT_EQ(titles(*menu), std::vector<std::string>{"local.new (unsubscribed)"});
    menu.reset();
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nNEWGROUPS 700101 000000\r\nQUIT\r\n");
    std::string saved = savednewsrc();
    EXPECT_EQ(saved.rfind("alt.lastnew! ", 0), 0u) << saved;
    EXPECT_NE(saved.find("\ncomp.ai: 1-3\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("local.new"), std::string::npos) << saved;
    unsetenv("TZ");
    tzset();
}

TEST_F(NewsTest, ASingleGroupThatIsNowhereIsRefusedAtOnce)
{
    FakeServer server(script({ask("GROUP misc.none", {"411 no such group"})}));
    use(server);
    auto menu = listing("misc.none");
    // A pattern without a wildcard names a single group, so the server is asked about it directly,
    // without LIST, and the refusal is shown at once.
    EXPECT_FALSE(menu->fetch());
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Invalid newsgroup misc.none"});
}

TEST_F(NewsTest, JoinAndForgetChangeTheGroupAndSayWhy)
{
    FakeServer server(script({ask("GROUP comp.ai", {"211 8 5 12 comp.ai"})}));
    use(server);
    auto owned = std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr);
    NewsGroup& group = *owned;
    ASSERT_TRUE(group.isvalid());
    EXPECT_EQ(group.name(), "comp.ai (unsubscribed)");
    struct Step {
        Node* (Node::*op)(const Command&);
        const char* argument;
        const char* shown;
        const char* status;
        const char* title;
    } steps[] = {
        {&Node::join, "now", "Invalid join command.", nullptr, "comp.ai (unsubscribed)"},
        {&Node::forget, "", "Not joined to this newsgroup.", nullptr, "comp.ai (unsubscribed)"},
        {&Node::join, "", nullptr, "Newsgroup joined.", "comp.ai (8 unread notes)"},
        {&Node::join, "", "Already joined to this newsgroup.", nullptr, "comp.ai (8 unread notes)"},
        {&Node::forget, "x", "Invalid forget command.", nullptr, "comp.ai (8 unread notes)"},
        {&Node::forget, "", nullptr, "Newsgroup forgotten.", "comp.ai (unsubscribed)"},
    };
    for (const Step& s : steps) {
        fe.messages.clear();
        fe.statuses.clear();
        EXPECT_EQ((group.*s.op)(Command(op::none, s.argument)), &group);
        EXPECT_EQ(fe.messages, s.shown ? std::vector<std::string>{s.shown} : std::vector<std::string>{}) << s.title;
        if (s.status) {
            EXPECT_EQ(fe.statuses.back(), s.status);
        }
        EXPECT_EQ(group.name(), s.title);
    }
    EXPECT_EQ(newsrc().entryfor("comp.ai").read.write(), "0-4") << "numbers below the first count as read";
    owned.reset();
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\nQUIT\r\n") << "the group stays selected";
}

TEST_F(NewsTest, NextInAListGoesBackToAnEarlierGroupWithUnreadNotes)
{
    newsrcfile("a.one: 1-5\na.two: 1-9\na.three: 1-9\n");
    FakeServer server(script({ask("GROUP a.one", {"211 9 1 9 a.one"}), ask("GROUP a.two", {"211 9 1 9 a.two"}),
                              ask("GROUP a.three", {"211 9 1 9 a.three"})}));
    use(server);
    // The window owns the menu from here on and the fixture closes it after the test, so the plain
    // pointer stays valid to the end.
    NewsMenu* menu = shown(listing("[sub]a.*"));
    ASSERT_TRUE(menu->fetch());
    // Row 2 is the last one, so only the rows before it are left for next to look at.
    menu->setcurrentrow(2);
    setcurrentobject(menu);
    EXPECT_EQ(unreadcount(menu->item(0)), 4);
    EXPECT_EQ(unreadcount(menu->item(1)), 0);
    auto* three = dynamic_cast<NewsGroup*>(menu->item(2));
    // This marks all of a.one as read directly in newsrc, so its 4 unread notes, 6 to 9, are gone
    // when next looks. With no group left to open, next returns the menu itself and shows a
    // message.
    newsrc().entryfor("a.one").read.insert(1, 9);
    fe.messages.clear();
    EXPECT_EQ(menu->next(nocommand()), menu);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"No more unread groups."});
    EXPECT_EQ(three->unread(), 0);
}

TEST_F(NewsTest, GroupInfoAndShortHelp)
{
    newsrcfile("comp.ai: 1\n");
    FakeServer server(script({ask("GROUP comp.ai", {"211 1 1 1 comp.ai"})}));
    use(server);
    NewsMenu* menu = shown(listing("[unr]comp.ai"));
    ASSERT_TRUE(menu->fetch());
    setcurrentobject(menu);
    auto* group = dynamic_cast<NewsGroup*>(menu->item(0));
    Node* info = group->info(nocommand());
    auto* doc = dynamic_cast<LeafRAM*>(info);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->name(), "Info on newsgroup comp.ai");
    EXPECT_EQ(doc->text(),
              "\n    UseNet is a world-wide news service that allows millions of people from around the globe to voice "
              "opinions and facts about various subjects.  There are over 2,000 newsgroups, each of which focuses on "
              "a specific field of interest.\n\nThis item is a menu of Usenet articles from the group \"comp.ai\" "
              "that you have not yet read.");
    auto* help = dynamic_cast<LeafRAM*>(group->shorthelp(nocommand()));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->name(), "Short Help on UseNet Menus");
    const std::string& text = help->text().str();
    EXPECT_NE(text.find("\n\n\n----------\nAdditional Commands for menus of UseNet articles:\n"
                        "   join         Join (subscribe) to this group\n"),
              std::string::npos);
    // No thread is under the pointer of a group not yet listed: nothing to follow up.
    EXPECT_EQ(text.find("followup"), std::string::npos);
    EXPECT_NE(text.find("\n  *write        Write a note to the newsgroup about a new topic\n"), std::string::npos);
    std::string last = "   info         Show information about this group and about UseNet\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}
