#include "news/newsgroup.h"
#include "news/newsmenu.h"
#include "tests/news/newsfixture.h"

using namespace newsscript;

namespace {

// Something the user is looking at, which shows itself again when made current.
struct Shown : Node {
    Shown() : Node(nullptr, "here", "", ' ') {}
    Node* current(const Command&) override { return this; }
};

}

TEST_F(NewsTest, NewsgroupCommandWithoutAGroupKeepsTheCurrentObject)
{
    Shown here;
    struct Case {
        std::optional<std::string> answer;
        const char* error;
    } cases[] = {
        {std::nullopt, "Newsgroup command aborted by user"},
        {"", "You must specify a newsgroup"},
    };
    for (const auto& c : cases) {
        clearmessages();
        fe.prompts.clear();
        setcurrentobject(&here);
        fe.answerline(c.answer);
        EXPECT_EQ(dispatch(Command(op::newsgroup)), &here);
        EXPECT_EQ(fe.prompts, std::vector<std::string>{"Newsgroup: "});
        EXPECT_TRUE(errorpending()) << "pending, shown before the next command";
        EXPECT_EQ(messagetext(), c.error);
        EXPECT_TRUE(fe.messages.empty());
        EXPECT_TRUE(fe.windows.empty());
    }
}

TEST_F(NewsTest, NewsgroupCommandOpensTheGroupInANewWindow)
{
    struct Case {
        std::string argument;
        std::optional<std::string> typed;
    } cases[] = {{"local.talk", std::nullopt}, {"", "local.talk"}};
    for (const auto& c : cases) {
        resetnews();
        FakeServer server(script({ask("GROUP local.talk", {"211 2 1 2 local.talk"}),
                                  ask("XHDR Subject 1-2", {"221 ok", "1 Tea", "2 Re: Tea", "."})}));
        use(server);
        if (c.typed)
            fe.answerline(c.typed);
        fe.answerconfirm(false);
        auto* group = dynamic_cast<NewsGroup*>(dispatch(Command(op::newsgroup, c.argument)));
        ASSERT_NE(group, nullptr) << c.argument;
        EXPECT_EQ(fe.questions.back(), "You are not subscribed.  Subscribe?");
        EXPECT_EQ(fe.active()->caption, "local.talk (unsubscribed)");
        EXPECT_EQ(fe.active()->rows.size(), 1u);
        auto* menu = dynamic_cast<NewsMenu*>(group->parent());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->name(), c.argument);
        while (!fe.windows.empty())
            fe.closewindow(fe.windows.front().get());
        EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP local.talk\r\nXHDR Subject 1-2\r\nQUIT\r\n");
    }
}
