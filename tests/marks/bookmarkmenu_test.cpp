#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "marks/bookmarkmenu.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

const char fixture[] =
    "# kept\n"
    "1Main Menu\t/\tlocalhost\t8337\n"
    "no tab here\n"
    "ZStrange type\tx\tlocalhost\t70\n"
    "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\n"
    "[Servers]\n"
    "1Campus FTP Archive\tftp:localhost:8021@/\tlocalhost\t8021\n";

class Bookmarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        writefile("bookmarks.CNF", fixture);
    }
    void TearDown() override { setcurrentobject(nullptr); }

    // Opens the list as the bookmarks command does and makes it current.
    Node* open()
    {
        Node* list = dispatch(Command(op::bookmarks));
        setcurrentobject(list);
        return list;
    }
    std::vector<std::string> rows() const { return fe.active()->rows; }
    static std::string file() { return readfile("bookmarks.CNF"); }

    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_F(Bookmarks, TheListShowsFoldersThenItemsAndSkipsWhatItCannotOpen)
{
    Node* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name(), "Bookmarks");
    EXPECT_EQ(rows(), (std::vector<std::string>{" Servers...", " Main Menu...", " Newsletter"}));
    ASSERT_FALSE(fe.messages.empty());
    EXPECT_NE(fe.messages.back().find("line 3: no tab here"), std::string::npos) << fe.messages.back();
    EXPECT_NE(fe.messages.back().find("ZStrange type"), std::string::npos) << fe.messages.back();
    // Showing the list rewrites nothing.
    EXPECT_EQ(file(), fixture);

    // A folder is a menu of its own items.
    list->setcurrentrow(0);
    Node* folder = dispatch(Command(op::choose));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->name(), "Servers");
    EXPECT_EQ(rows(), std::vector<std::string>{" Campus FTP Archive..."});
    EXPECT_EQ(folder->descriptor(), "1Servers\tbookmarks:Servers");
}

TEST_F(Bookmarks, MoveRenameDeleteAndCreateRewriteTheFileAndSurviveARestart)
{
    open();
    dispatch(Command(op::movedown, "2"));
    EXPECT_EQ(rows(), (std::vector<std::string>{" Servers...", " Newsletter", " Main Menu..."}));
    dispatch(Command(op::moveup, "1"));
    EXPECT_FALSE(fe.messages.empty());
    EXPECT_EQ(fe.messages.back(), "This row is at the top already.");

    fe.answerline("Home");
    dispatch(Command(op::modify, "3"));
    fe.answerconfirm(true);
    dispatch(Command(op::remove, "1"));
    fe.answerline("Later");
    dispatch(Command(op::create));
    EXPECT_EQ(fe.questions.back(), "Delete the folder Servers and the bookmarks in it?");
    EXPECT_EQ(file(), "# kept\n"
                      "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\n"
                      "no tab here\n"
                      "ZStrange type\tx\tlocalhost\t70\n"
                      "1Home\t/\tlocalhost\t8337\n"
                      "[Later]\n");

    // A declined delete changes nothing.
    fe.answerconfirm(false);
    dispatch(Command(op::remove, "2"));
    EXPECT_NE(file().find("Newsletter"), std::string::npos);

    // The next run reads the same list back.
    fe.closeallwindows();
    open();
    EXPECT_EQ(rows(), (std::vector<std::string>{" Later...", " Newsletter", " Home..."}));
}

TEST_F(Bookmarks, BookmarkAddsTheCurrentObjectOrARowWithItsDescriptor)
{
    std::unique_ptr<Node> menu = makeobject(String("1The Library\t/library/\tlocalhost\t8337"), nullptr);
    setcurrentobject(menu.get());
    EXPECT_EQ(dispatch(Command(op::bookmark)), menu.get());
    EXPECT_EQ(fe.statuses.back(), "Bookmarked: The Library");

    // Something without an address of its own is refused, and the list stays as it was.
    Node plain(nullptr, "A help text", "", ' ');
    setcurrentobject(&plain);
    std::string before = file();
    dispatch(Command(op::bookmark));
    EXPECT_EQ(fe.messages.back(), "This item cannot be bookmarked: it has no address of its own.");
    EXPECT_EQ(file(), before);

    // A row of the list is added by its number; the pointer's row by bookmarkrow.
    Node* list = open();
    dispatch(Command(op::bookmark, "3"));
    list->setcurrentrow(0);
    dispatch(Command(op::bookmarkrow));
    std::string text = file();
    EXPECT_EQ(text.substr(text.find("8337\n1The"), std::string::npos).substr(5),
              "1The Library\t/library/\tlocalhost\t8337\n"
              "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\n"
              "1Servers\tbookmarks:Servers\n"
              "[Servers]\n"
              "1Campus FTP Archive\tftp:localhost:8021@/\tlocalhost\t8021\n");
}

TEST(Descriptors, EveryFamilysObjectAnswersTheLineThatMakesItAgain)
{
    TempDir dir;
    ScriptedFrontEnd fe;
    const char* lines[] = {
        "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337",
        "0Room booking\t/room.ask\tlocalhost\t8337\t?",
        "IPicture\t/p.gif\tlocalhost\t8337\t+",
        "1Main Menu\t/\tlocalhost\t8337",
        "7Search\t/search\tlocalhost\t8337",
        "2People\t\tlocalhost\t8105",
        "8Catalogue\t\tlocalhost\t23",
        "TMainframe\t\tlocalhost\t23",
        "1Campus FTP Archive\tftp:localhost:8021@/\tlocalhost:8021\t0",
        "0readme.txt\tftp:localhost:8021@/readme.txt\tlocalhost:8021\t0",
        "1Write to the Help Desk\tmail:send:helpdesk@localhost",
        "uUseNet News: local.talk\tlocal.talk\tlocalhost\t8119",
        "CBellvar: public topics\t[pub]*\tlocalhost\t8338",
        "1Bookmarks\tbookmarks:",
    };
    for (const char* line : lines) {
        std::unique_ptr<Node> made = makeobject(String(line), nullptr);
        ASSERT_NE(made, nullptr) << line;
        EXPECT_EQ(made->descriptor(), line);
    }
}
