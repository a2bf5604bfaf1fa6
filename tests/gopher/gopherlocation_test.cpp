#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "gopher/gophermenu.h"
#include "menus/leaf.h"
#include "menus/location.h"
#include "gopher/gopherlocation.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;

namespace {

class GopherLocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
        saved = settings();
    }
    void TearDown() override
    {
        fe.onevents = nullptr;
        settings() = saved;
    }

    TempDir dir;
    ScriptedFrontEnd fe;
    Settings saved;
};

}

TEST_F(GopherLocation, GopherOpensTheRootOfTheHostTyped)
{
    FakeServer server({answer("0About\t/about\th\t70\r\n0News\t/news\th\t70\r\n.\r\n")}, split());
    // The port follows the host after a space. It is used for the connection but left out of the
    // window's caption and the node's name.
    fe.answerline("127.0.0.1 " + std::to_string(server.port()));
    Node* result = location::gopher(nocommand());
    ASSERT_NE(result, nullptr) << messagetext().str();
    EXPECT_EQ(fe.prompts, std::vector<std::string>{"Gopher Host: "});
    EXPECT_EQ(server.receivedall(), std::vector<std::string>{"/\r\n"});
    auto* w = fe.active();
    EXPECT_EQ(w->caption, "Gopher -- 127.0.0.1");
    EXPECT_EQ(w->rows, (std::vector<std::string>{" About", " News"}));
    EXPECT_EQ(result->name(), "Gopher -- 127.0.0.1");
}

TEST_F(GopherLocation, GopherWithoutAHostIsAborted)
{
    // No answer at all and an empty answer must both abort without opening a window.
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Without this the second pass would also see the first pass's message and the exact
        // comparison would fail.
        fe.messages.clear();
        fe.answerline(answer);
        EXPECT_EQ(location::gopher(nocommand()), nullptr);
        EXPECT_EQ(fe.messages, std::vector<std::string>{"Gopher command aborted"});
        EXPECT_TRUE(fe.windows.empty());
    }
}

TEST_F(GopherLocation, CancelWhileTheMenuArrivesClosesTheWindow)
{
    // The reply holds just an information line, which gets no item number, so there is no partial
    // menu worth keeping when the cancel comes.
    FakeServer server({answerandhang("iWelcome\t\th\t1\r\n")}, split());
    cancelwhenwaiting(fe, server);
    Node* result = location::gopher(Command(op::none, "1Main Menu\t/" + at(server)));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(fe.windowsclosed, 1);
    EXPECT_TRUE(fe.windows.empty());
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Retrieval aborted by user."});
}

TEST_F(GopherLocation, CancelAfterNumberedItemsKeepsThePartialMenu)
{
    FakeServer server({answerandhang("0One\t/1\th\t70\r\n0Two\t/2\th\t70\r\n")}, split());
    cancelwhenwaiting(fe, server);
    Node* result = location::gopher(Command(op::none, "1Main Menu\t/" + at(server)));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(fe.active()->rows, (std::vector<std::string>{" One", " Two"}));
    // The rows kept make their objects as a whole menu's do.
    auto* menu = dynamic_cast<Menu*>(result);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->item(1)->name().str(), "Two");
    EXPECT_EQ(menu->item(1)->number(), 2);
    EXPECT_EQ(menu->item(1)->descriptor().str(), "0Two\t/2\th\t70");
    EXPECT_EQ(messagetext().str(), "Not all menu items retrieved");
    EXPECT_TRUE(errorpending());
    EXPECT_TRUE(cancel::pressed()) << "Cancel stands until the next command";
}

TEST_F(GopherLocation, ARefusedConnectionClosesTheWindow)
{
    std::string port = std::to_string(FakeServer::closedport());
    EXPECT_EQ(location::gopher(Command(op::none, "1Main Menu\t/\t127.0.0.1\t" + port)), nullptr);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not connect to 127.0.0.1 (" + port + ")"});
    EXPECT_TRUE(fe.windows.empty());
}

TEST_F(GopherLocation, GoAsksTheAliasServerAndOpensASingleAnswerDirectly)
{
    // The alias reply lists one item that leads back to this same server, so the second script
    // serves the document. With a single match, go opens it at once and shows no one-row menu.
    FakeServer server({answer("0Library hours\t/hours\t127.0.0.1\t@PORT@\r\n.\r\n"), answer("Open 9 to 5\r\n.\r\n")},
                      split());
    settings().aliashost = "127.0.0.1";
    settings().aliasport = server.port();
    fe.answerline("Library");
    Node* result = location::go(nocommand());
    EXPECT_EQ(fe.prompts, std::vector<std::string>{"Destination"});
    // The alias request is the letter a followed by the typed word in lower case: "Library" is
    // sent as "alibrary".
    EXPECT_EQ(server.receivedall(), (std::vector<std::string>{"alibrary\r\n", "/hours\r\n"}));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->name(), "Library hours");
    // The line with the lone dot ends the document and is not part of the text shown.
    EXPECT_EQ(fe.active()->panel, "Open 9 to 5");
    EXPECT_EQ(fe.active()->document(), result);
}

TEST_F(GopherLocation, HelpOpensTheHelpTree)
{
    FakeServer server({answer("0Menus\t/doc/menus\th\t70\r\n0Keys\t/doc/keys\th\t70\r\n.\r\n")}, split());
    settings().helphost = "127.0.0.1";
    settings().helpport = server.port();
    Node* result = location::help(Command(op::help));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(server.receivedall(), std::vector<std::string>{"1/doc/usersman.curses\r\n"});
    EXPECT_EQ(fe.active()->caption, "Morlo Online Help");
}

TEST_F(GopherLocation, InfoShowsWhereAnItemLives)
{
    FakeServer server({answer("1Library\t/lib\tlib.campus\t7070\r\n9Tool\t/bin/tool\ttools.campus\t70\r\n"
                              "8Terminal\t\tterm.campus\t23\r\n.\r\n"),
                       answer("")},
                      split());
    auto* menu = new GopherMenu(nullptr, "Main Menu\t/" + at(server), true);
    ScriptedWindow* w = fe.show(menu);
    ASSERT_EQ(menu->current(nocommand()), menu);
    EXPECT_EQ(w->rows, (std::vector<std::string>{" Library...", " Tool <Unix Binary>", " Terminal  <Telnet>"}));
    setcurrentobject(menu);

    struct Case {
        int row;
        const char* title;
        const char* what;
        const char* where;
    };
    const Case cases[] = {
        {0, "Information on a Menu", "This item is a menu of resources or data, and is located at:\n",
         "     Item name   : Library\n     Machine name: lib.campus\n     Port number : 7070\n"
         "     Path name   : /lib\n"},
        {1, "Information on an Item", "This item is a Unix binary file, at:\n",
         "     Item name   : Tool\n     Machine name: tools.campus\n     Port number : 70\n"
         "     Path name   : /bin/tool\n"},
    };
    for (const Case& c : cases) {
        menu->setcurrentrow(c.row);
        Node* shown = menu->info(nocommand());
        auto* text = dynamic_cast<LeafRAM*>(menu->child());
        ASSERT_NE(text, nullptr) << c.title;
        EXPECT_EQ(text->name(), c.title);
        std::string panel = w->panel;
        EXPECT_EQ(panel.rfind("\n    This is an item located on a document retrieval server", 0), 0u) << panel;
        EXPECT_NE(panel.find("can no longer be accessed.\n\n" + std::string(c.what) + c.where), std::string::npos)
            << panel;
        (void)shown;
        setcurrentobject(menu->current(nocommand()));
    }

    // A telnet item opens nothing and leads back to its menu; a second
    // connection stands ready so a request it should not make would show.
    menu->setcurrentrow(2);
    EXPECT_EQ(menu->choose(nocommand()), menu);
    EXPECT_EQ(server.receivedall().size(), 1u);
}
