#include "bellvar/belltopic.h"
#include "bellvar/topicrc.h"
#include "menus/leaf.h"
#include "tests/bellvar/bellfixture.h"

using namespace bell;

namespace {

struct SelectorCase {
    const char* name;
    const char* selector;
    int list;
    const char* filter;
};

class Selectors : public BellTest, public ::testing::WithParamInterface<SelectorCase> {};

}

TEST_P(Selectors, BracketedPrefixesChooseTheList)
{
    const SelectorCase& c = GetParam();
    BellMenu m(nullptr, std::string("Bellvar\t") + c.selector + "\t127.0.0.1\t8338");
    EXPECT_EQ(m.topiclist(), c.list);
    EXPECT_EQ(m.filter().str(), c.filter);
    EXPECT_EQ(m.host().str(), "127.0.0.1");
    EXPECT_EQ(m.port(), 8338);
    EXPECT_EQ(m.name().str(), "Bellvar");
}

// Prefixes are taken from the front and a later one replaces an earlier, so "[new][pub]*" gives
// kind 0 with filter "*". A prefix that is not known is dropped and leaves kind 3, the same as no
// prefix. An empty remainder becomes "*", and "[new" counts as new although its bracket never
// closes.
INSTANTIATE_TEST_SUITE_P(
    Table, Selectors,
    ::testing::Values(SelectorCase{"Joined", "[join]*", 4, "*"}, SelectorCase{"LastPrefixWins", "[new][pub]*", 0, "*"},
                      SelectorCase{"Private", "[priv]*", 1, "*"}, SelectorCase{"Empty", "", 3, "*"},
                      SelectorCase{"PrefixAlone", "[join]", 4, "*"}, SelectorCase{"Todo", "[pub][todo]*", 3, "*"},
                      SelectorCase{"UnknownPrefix", "[later]*", 3, "*"},
                      SelectorCase{"UnclosedPrefix", "[new", 2, "*"},
                      SelectorCase{"OneTopic", "General", 3, "General"},
                      SelectorCase{"OneTopicAfterAPrefix", "[pub]General", 0, "General"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct ListCase {
    const char* name;
    const char* selector;
    const char* request;
};

class ListKinds : public BellTest, public ::testing::WithParamInterface<ListCase> {};

}

TEST_P(ListKinds, EachKindSendsItsRequest)
{
    const ListCase& c = GetParam();
    std::vector<Exchange> exchanges{{{c.request}, {"200 Topics follow", "12 \"Chat\" \"Talk\" 3 3", "."}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, c.selector);
    EXPECT_EQ(open(m), m);
    EXPECT_EQ(window->rows, std::vector<std::string>{" Chat  (1 note)..."});
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

INSTANTIATE_TEST_SUITE_P(Table, ListKinds,
                         ::testing::Values(ListCase{"Public", "[pub]*", "LIST PUBLIC"},
                                           ListCase{"Private", "[priv]*", "LIST PRIVATE"},
                                           ListCase{"New", "[new]*", "LIST NEW"},
                                           ListCase{"Joined", "[join]*", "LIST JOINED"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellTest, TopicLinesGiveRowsWithNoteCountsAndFlags)
{
    // A topic line holds number, name, description, first note, last note and flags. The empty
    // line ends the list here, so topic 10 behind it gives no row.
    FakeServer server(session({{{"LIST PUBLIC"},
                                {"200 Topics follow", "12 \"Chat\" \"Talk\" 3 3", "13 \"Quiet\" \"\" 0 0",
                                 "7 \"News\" \"Campus news\" 1 57 MOD", "40000 \"Big\" \"Many notes\" 0 2 PRIV",
                                 "8 \"Odd\" \"Backwards\" 5 3", "9 \"Flags\" \"Only one\" 1 1 MOD  PRIV", "",
                                 "10 \"Never\" \"After the empty line\" 1 1"}}}));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    EXPECT_EQ(window->rows, (std::vector<std::string>{" Chat  (1 note)...", " Quiet  (no notes)...",
                                                      " News  (57 notes)...", " Big  (2 notes)...",
                                                      " Odd  (no notes)...", " Flags  (1 note)..."}));
    struct Expected {
        std::int32_t number;
        const char* name;
        const char* description;
        std::int32_t first;
        std::int32_t last;
        bool moderated;
        bool priv;
    };
    // A first note of 0 is raised to 1: "0 0" becomes 1 to 0, which counts 0 - 1 + 1 = 0 notes,
    // and "0 2" becomes 1 to 2, two notes. The backwards range 5 to 3 is kept as sent, and its row
    // says no notes rather than a negative count. After the double space in "MOD  PRIV" the second
    // flag is not taken, so that topic is moderated but not private.
    const Expected topics[] = {
        {12, "Chat", "Talk", 3, 3, false, false},       {13, "Quiet", "", 1, 0, false, false},
        {7, "News", "Campus news", 1, 57, true, false}, {40000, "Big", "Many notes", 1, 2, false, true},
        {8, "Odd", "Backwards", 5, 3, false, false},    {9, "Flags", "Only one", 1, 1, true, false},
    };
    ASSERT_EQ(m->count(), 6);
    for (int i = 0; i < 6; ++i) {
        auto* t = static_cast<BellTopic*>(m->item(i));
        const Expected& e = topics[i];
        EXPECT_EQ(t->topicnumber(), e.number) << e.name;
        EXPECT_EQ(t->topicname().str(), e.name);
        EXPECT_EQ(t->description().str(), e.description) << e.name;
        EXPECT_EQ(t->first(), e.first) << e.name;
        EXPECT_EQ(t->last(), e.last) << e.name;
        EXPECT_EQ(t->moderated(), e.moderated) << e.name;
        EXPECT_EQ(t->isprivate(), e.priv) << e.name;
        EXPECT_EQ(t->number(), i + 1) << e.name;
    }
    finish(server);
}

TEST_F(BellTest, UnreadListsReadEachTopicsMarksAndCountWhatIsLeft)
{
    // Marks follow their topic line up to a ".", and one more "." ends the whole list, which is
    // why the reply closes with two. Of Chat's notes 1 to 10, 1 to 7 are read, leaving 10 - 7 = 3
    // unread. Done has nothing left but keeps its row, and Fresh has no marks at all, so both its
    // notes count.
    FakeServer server(session({{{"RCGT NEW"},
                                {"200 Topics follow", "5 \"Chat\" \"Talk\" 1 10", "read: 1-7", ".",
                                 "6 \"Done\" \"All read\" 1 4", "joined: y", "read: 1-4", ".",
                                 "7 \"Fresh\" \"New one\" 1 2", ".", "."}}}));
    BellMenu* m = menu(server, "");
    open(m);
    EXPECT_EQ(window->rows,
              (std::vector<std::string>{" Chat (3 unread)...", " Done (0 unread)...", " Fresh (2 unread)..."}));
    auto* chat = static_cast<BellTopic*>(m->item(0));
    ASSERT_NE(chat->marks(), nullptr);
    // Chat came with a read line and no joined line: having read notes is enough to count as
    // joined. Fresh, with neither, is not joined.
    EXPECT_TRUE(chat->marks()->joined);
    EXPECT_EQ(chat->unread(), 3);
    EXPECT_FALSE(static_cast<BellTopic*>(m->item(2))->marks()->joined);
    finish(server);
}

TEST_F(BellTest, NextGoesToTheNextTopicWithUnreadNotes)
{
    // Chat is read to its end, so next must pass over it. Games has 1 to 2 read out of 1 to 4, so
    // its headers are asked from 3 to 4. No RCGT follows TOPC 6, since the marks came with the
    // list.
    FakeServer server(session({{{"RCGT NEW"},
                                {"200 Topics follow", "5 \"Chat\" \"Talk\" 1 10", "read: 1-10", ".",
                                 "6 \"Games\" \"Play\" 1 4", "read: 1-2", ".", "7 \"Done\" \"d\" 1 1", "read: 1", ".",
                                 "."}},
                               {{"TOPC 6"}, {"200 ok"}},
                               {{"HEAD 3-4 SUBJECT,AUTHOR"}, {"240 Headers", "3 \"Chess\" \"ann\"", "4 \"Go\" \"bob\"", "."}}}));
    BellMenu* m = menu(server, "[todo]*");
    open(m);
    Node* now = run(op::next);
    EXPECT_EQ(now, m->item(1));
    EXPECT_EQ(window->caption, "Games (2 unread)");
    EXPECT_EQ(window->rows.size(), 2u);

    // Back in the menu, the search goes on after Games although its two notes are still unread.
    // Done has its one note read, so nothing is left and the menu stays.
    run(op::up);
    EXPECT_EQ(run(op::next), m);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"No more unread topics."});
    finish(server);
    // Listing headers reads no note, so the marks are unchanged and must not be sent back when the
    // topics go.
    EXPECT_EQ(server.received().find("RCPT"), std::string::npos);
}

TEST_F(BellTest, OneTopicByName)
{
    // A selector that is a plain name asks for that topic instead of a list. The 205 reply carries
    // the topic's fields on its status line, with no lines after it and no closing ".".
    std::vector<Exchange> exchanges{{{"TOPC \"General\""}, {"205 3 \"General\" \"Everything else\" 1 4"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "General");
    open(m);
    EXPECT_EQ(window->rows, std::vector<std::string>{" General  (4 notes)..."});
    EXPECT_EQ(static_cast<BellTopic*>(m->item(0))->topicnumber(), 3);
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

namespace {

struct RefusalCase {
    const char* name;
    const char* selector;
    Exchange exchange;
    std::string message;
    std::string logline;
};

class ListRefusals : public BellTest, public ::testing::WithParamInterface<RefusalCase> {};

}

TEST_P(ListRefusals, SayWhyAndLeaveTheMenuEmpty)
{
    const RefusalCase& c = GetParam();
    FakeServer server(session({c.exchange}));
    BellMenu* m = menu(server, c.selector);
    EXPECT_EQ(open(m), nullptr);
    EXPECT_EQ(fe.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(m->count(), 0);
    if (!c.logline.empty()) {
        EXPECT_TRUE(logged(c.logline));
    }
    finish(server);
}

// An accepted request with an empty list is a failure too, and its wording depends on the kind:
// the unread list says that nothing is unread. For a single topic the server's own reason goes to
// the log while the user reads "Invalid topic".
INSTANTIATE_TEST_SUITE_P(
    Table, ListRefusals,
    ::testing::Values(
        RefusalCase{"EmptyList", "[pub]*", {{"LIST PUBLIC"}, {"200 Topics follow", "."}}, "No topics available", ""},
        RefusalCase{"NothingUnread", "*", {{"RCGT NEW"}, {"200 Topics follow", "."}}, "No unread topics", ""},
        RefusalCase{"ListRefused", "[join]*", {{"LIST JOINED"}, {"500 Not now"}},
                    "Could not get a list of appropriate topics", ""},
        RefusalCase{"NoSuchTopic", "Gossip", {{"TOPC \"Gossip\""}, {"404 No such topic"}}, "Invalid topic",
                    "Could not select topic: No such topic"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellTest, NoServerSaysSo)
{
    auto* m = new BellMenu(nullptr, "Bellvar\t*\t127.0.0.1\t" + std::to_string(FakeServer::closedport()));
    window = fe.show(m);
    EXPECT_EQ(open(m), nullptr);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not connect to Bellvar server."});
}

TEST_F(BellTest, TheSelectedTopicsDescriptionIsTheStatus)
{
    FakeServer server(session(
        {{{"LIST PUBLIC"}, {"200 Topics follow", "12 \"Chat\" \"Talk about anything\" 1 3", "13 \"Quiet\" \"\" 1 1", "."}}}));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    // Topic 13 has an empty description, and the status must turn blank rather than keep the text
    // of the row left behind.
    run(op::linedown);
    EXPECT_EQ(fe.statuses.back(), "");
    run(op::lineup);
    EXPECT_EQ(fe.statuses.back(), "Talk about anything");
    finish(server);
}

TEST_F(BellTest, InfoOnAMenuDescribesItsList)
{
    FakeServer server(session({{{"LIST JOINED"}, {"200 Topics follow", "1 \"A\" \"a\" 1 1", "2 \"B\" \"b\" 1 1", "."}}}));
    BellMenu* m = menu(server, "[join]*");
    setcurrentobject(nullptr);
    m->info(nocommand());
    auto* doc = dynamic_cast<LeafRAM*>(m->child());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->name().str(), "Info on Bellvar Group ");
    EXPECT_EQ(doc->text().str(),
              "\n   Bellvar is a distributed message server with high security.  Users can create their own topics "
              "and restrict access on a fine-grained level.  Bellvar is similar to UseNet, but has a smaller "
              "audience.\n\nThis is a menu of joined Bellvar topics on the machine 127.0.0.1(" +
                  std::to_string(server.port()) + ").");
    finish(server);
}

TEST_F(BellTest, CreatingATopicAddsItsRowAndSetsItsInformation)
{
    // Permission is asked before the form appears. The 201 reply brings the new topic's number,
    // 40001, which TOPC selects before INFO sets its description and text. In the text a leading
    // dot is doubled, ".dots" going out as "..dots", so that it cannot be taken for the "." that
    // ends it.
    std::vector<Exchange> exchanges{{{"LIST PUBLIC"}, {"200 Topics follow", "12 \"Chat\" \"Talk\" 1 3", "."}},
                                    {{"OKAY MAKE"}, {"200 You may"}},
                                    {{"MAKE \"Chess\""}, {"201 40001 Created"}},
                                    {{"TOPC 40001"}, {"200 ok"}},
                                    {{"INFO \"Board games\""}, {"200 Send it"}},
                                    {{"Openings and endings", "..dots", "."}, {"200 Info set"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    fe.answerform({1, {"Chess", "Board games"}, "Openings and endings\n.dots\n"});
    fe.answerconfirm(true);
    EXPECT_EQ(run(op::create, "Chess"), m);
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Topic Creation From \"Bellvar\""});
    EXPECT_EQ(fe.questions, std::vector<std::string>{"Create the new topic?"});
    // The new row is added without asking for the list again: the script holds a single LIST
    // PUBLIC. It is also selected, and rows count from 1.
    EXPECT_EQ(window->rows, (std::vector<std::string>{" Chat  (3 notes)...", " Chess  (no notes)..."}));
    EXPECT_EQ(window->selected, 2);
    EXPECT_EQ(messagetext().str(), "Topic created");
    EXPECT_EQ(tempfiles(), std::vector<std::string>{});
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

TEST_F(BellTest, CreatingATopicCanBeRefusedOrAbandoned)
{
    // An empty form or confirm means that the case ends before that question is put, so no answer
    // is queued.
    struct Case {
        const char* name;
        std::vector<Exchange> exchanges;
        std::optional<ScriptedFrontEnd::FormAnswer> form;
        std::optional<bool> confirm;
        std::string error;
    };
    // The cases fail at later and later steps. Button 0 cancels, and button 1 with an empty name
    // counts as cancelling as well. In the last two the server has already made topic 44, so the
    // error tells what could not be done with it afterwards.
    const std::vector<Case> cases = {
        {"NoPermission", {{{"OKAY MAKE"}, {"403 No"}}}, std::nullopt, std::nullopt,
         "You do not have permission to create topics"},
        {"Cancelled", {{{"OKAY MAKE"}, {"200 ok"}}}, ScriptedFrontEnd::FormAnswer{0, {}, std::nullopt}, std::nullopt,
         "Topic creation aborted"},
        {"NoName", {{{"OKAY MAKE"}, {"200 ok"}}}, ScriptedFrontEnd::FormAnswer{1, {"", "d"}, std::nullopt},
         std::nullopt, "Topic creation aborted"},
        {"NotConfirmed", {{{"OKAY MAKE"}, {"200 ok"}}}, ScriptedFrontEnd::FormAnswer{1, {"Chess", "d"}, "x\n"}, false,
         "Topic creation aborted"},
        {"MakeRefused", {{{"OKAY MAKE"}, {"200 ok"}}, {{"MAKE \"Chess\""}, {"500 Exists"}}},
         ScriptedFrontEnd::FormAnswer{1, {"Chess", "d"}, "x\n"}, true, "Cannot create new topic"},
        {"NewTopicOutOfReach",
         {{{"OKAY MAKE"}, {"200 ok"}}, {{"MAKE \"Chess\""}, {"201 44"}}, {{"TOPC 44"}, {"402 No"}}},
         ScriptedFrontEnd::FormAnswer{1, {"Chess", "d"}, "x\n"}, true,
         "Topic created, but couldn't get to it; no info set"},
        {"InfoRefused",
         {{{"OKAY MAKE"}, {"200 ok"}}, {{"MAKE \"Chess\""}, {"201 44"}}, {{"TOPC 44"}, {"200 ok"}},
          {{"INFO \"d\""}, {"500 No"}}},
         ScriptedFrontEnd::FormAnswer{1, {"Chess", "d"}, "x\n"}, true, "Could not set information on new topic"},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeServer server(session(c.exchanges));
        auto* m = new BellMenu(nullptr, "Bellvar\t*" + address(server));
        window = fe.show(m);
        setcurrentobject(m);
        if (c.form)
            fe.answerform(*c.form);
        if (c.confirm)
            fe.answerconfirm(*c.confirm);
        EXPECT_EQ(m->create(Command(op::create)), m) << c.name;
        EXPECT_EQ(messagetext().str(), c.error) << c.name;
        EXPECT_TRUE(errorpending()) << c.name;
        // The menu was not opened, so it starts empty, and a failed creation adds no row, even
        // where the server did make the topic.
        EXPECT_EQ(m->count(), 0) << c.name;
        EXPECT_EQ(tempfiles(), std::vector<std::string>{}) << c.name;
        finish(server);
        EXPECT_EQ(server.received(), wire(c.exchanges)) << c.name;
    }
}
