#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "gopher/gophermenu.h"
#include "gopher/phonebook.h"
#include "menus/leaf.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;

namespace {

using Answer = ScriptedFrontEnd::FormAnswer;

// A single item of type "2" with an empty selector, then the closing "." line. The mark gives way
// to the server's own port, so the query comes back to the script that served the menu.
const std::string listing = "2Phone Book\t\t127.0.0.1\t@PORT@\r\n.\r\n";

class PhoneBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
    }

    // Uses up the server's first script for the listing and leaves the menu current, so that
    // menu->choose then opens the phone book. Gives null when the first item is of another class.
    PhoneBook* open(const FakeServer& server)
    {
        menu = new GopherMenu(nullptr, "Main Menu\t/" + at(server), true);
        window = fe.show(menu);
        setcurrentobject(menu->current(nocommand()));
        return dynamic_cast<PhoneBook*>(menu->item(0));
    }

    static int tempfiles()
    {
        // Counts names that begin with "tmp": rfind with position 0 can match only at the start,
        // so "tmpa1" counts and "mytmp" does not.
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            n += entry.path().filename().string().rfind("tmp", 0) == 0;
        return n;
    }

    // Declared before the front end, so it is destroyed after it.
    TempDir dir;
    ScriptedFrontEnd fe;
    GopherMenu* menu = nullptr;
    ScriptedWindow* window = nullptr;
};

}

TEST_F(PhoneBookTest, MatchesBecomeTheSearchResultsDocument)
{
    // The first number of a record line is the reply code and the second the match it belongs to;
    // the line starting with a bare 200 ends the reply.
    FakeServer server({answer(listing),
                       answer("102:2 matches\r\n-200:1:name: Ada\r\n-200:1:phone: 0142\r\n-200:1:email: ada@c\r\n"
                              "-200:2:name: Bob\r\n-200:2:phone: 0143\r\n-200:2:email: bob@c\r\n200:Ok.\r\n")},
                      split());
    PhoneBook* book = open(server);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(window->rows, std::vector<std::string>{" Phone Book <Phonebook>"});
    // Button 1 submits. The values follow the form's fields: name, phone, e-mail, address.
    fe.answerform(Answer{1, {"Ada", "", "", "Main St"}, std::nullopt});
    Node* result = menu->choose(nocommand());

    ASSERT_EQ(fe.formtitles, std::vector<std::string>{"Phone Book"});
    const Form& form = fe.formsasked[0];
    EXPECT_EQ(form.lines, std::vector<String>{"Please enter search critera for phone book lookup"});
    ASSERT_EQ(form.fields.size(), 4u);
    EXPECT_EQ(form.fields[0].label, "   Name: ");
    EXPECT_EQ(form.fields[1].label, "  Phone: ");
    EXPECT_EQ(form.fields[2].label, " E-Mail: ");
    EXPECT_EQ(form.fields[3].label, "Address: ");

    // Empty fields are left out, and a value with a blank in it goes without quotes.
    EXPECT_EQ(server.received(1), "query name=Ada address=Main St return all\r\n");
    auto* doc = dynamic_cast<LeafFile*>(result);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->name(), "Search results");
    // The results hang below the phone book and not the menu, so going up from them leads back to
    // the form.
    EXPECT_EQ(doc->parent(), book);
    // The text after "102:" heads the document. Each new match number starts a "Match" block, with
    // a form feed line between blocks, and the codes are stripped from the records.
    EXPECT_EQ(readfile(doc->filename().str()),
              "2 matches\n\nMatch 1:\nname: Ada\nphone: 0142\nemail: ada@c\n\f\nMatch 2:\nname: Bob\nphone: "
              "0143\nemail: bob@c\n");
    EXPECT_TRUE(book->searched());
    EXPECT_TRUE(fe.messages.empty());
}

// Coming up from the results shows the form again, emptied by the search;
// once a search has been made, cancelling the form says nothing.
TEST_F(PhoneBookTest, AfterASearchTheFormComesBackEmptyAndCancelIsQuiet)
{
    FakeServer server({answer(listing), answer("102:1 match\r\n-200:1:name: Ada\r\n200:Ok.\r\n"),
                       answer("501:No matches to your query\r\n")},
                      split());
    PhoneBook* book = open(server);
    ASSERT_NE(book, nullptr);
    fe.answerform(Answer{1, {"Ada", "", "", "Main St"}, std::nullopt});
    Node* results = menu->choose(nocommand());
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->name(), "Search results");

    // Fills in the phone only, so a name or address left over from the first search would show in
    // the query below.
    fe.answerform(Answer{1, {"", "0142"}, std::nullopt});
    fe.answerform(Answer{0, {}, std::nullopt});
    EXPECT_EQ(results->up(nocommand()), menu);
    // One form came from choose and two from up(): the first of those was refused with 501, the
    // second cancelled.
    EXPECT_EQ(fe.formtitles.size(), 3u);
    EXPECT_EQ(server.received(2), "query phone=0142 return all\r\n");
    EXPECT_EQ(fe.messages, std::vector<std::string>{"501:No matches to your query"});
    EXPECT_TRUE(book->searched());
}

TEST_F(PhoneBookTest, CriteriaAreCheckedAndRefusalsBringTheFormBack)
{
    // Holds one query script only, since criteria without name, phone or e-mail are turned down
    // before any connection is made.
    FakeServer server({answer(listing), answer("501:No matches to your query\r\n")}, split());
    PhoneBook* book = open(server);
    ASSERT_NE(book, nullptr);
    // The address alone is not enough; it stays filled in for the next try.
    fe.answerform(Answer{1, {"", "", "", "Main St"}, std::nullopt});
    // Gives two values, leaving the address as the form kept it; the query below therefore carries
    // "Main St" too.
    fe.answerform(Answer{1, {"", "0142"}, std::nullopt});
    fe.answerform(Answer{0, {}, std::nullopt});
    EXPECT_EQ(menu->choose(nocommand()), menu);
    EXPECT_EQ(fe.messages, (std::vector<std::string>{"Name, Phone, or E-Mail are required",
                                                     "501:No matches to your query", "Search aborted by user."}));
    EXPECT_EQ(server.received(1), "query phone=0142 address=Main St return all\r\n");
    // A search the server refused does not count, so the cancel that followed was still announced.
    EXPECT_FALSE(book->searched());
    EXPECT_EQ(tempfiles(), 0);
}

TEST_F(PhoneBookTest, ALineBreakTypedInACriterionCannotStartALineOfItsOwn)
{
    FakeServer server({answer(listing), answer("501:No matches to your query\r\n")}, split());
    ASSERT_NE(open(server), nullptr);
    fe.answerform(Answer{1, {"Ada\r\nquit"}, std::nullopt});
    fe.answerform(Answer{0, {}, std::nullopt});
    EXPECT_EQ(menu->choose(nocommand()), menu);
    // The CR and LF are taken out, not turned into blanks, so "quit" joins the name instead of
    // reaching the server as a second command.
    EXPECT_EQ(server.received(1), "query name=Adaquit return all\r\n");
}

TEST_F(PhoneBookTest, BrokenServersAndCancelGoBack)
{
    struct Case {
        const char* name;
        FakeScript reply;
        bool hangs;
        const char* message;
    };
    const Case cases[] = {
        {"records interrupted", answerandhang("102:3\r\n-200:1:name: Ada\r\n"), true, "Search interrupted by user"},
        {"never answers", answerandhang(""), true, "Search interrupted by user"},
        {"closes without a word", answer(""), false, "The phone book server did not answer"},
    };
    for (const Case& c : cases) {
        clearmessages();
        fe.messages.clear();
        FakeServer server({answer(listing), c.reply}, split());
        open(server);
        cancelwhenwaiting(fe, server);
        fe.answerform(Answer{1, {"Ada"}, std::nullopt});
        if (!c.hangs)
            fe.answerform(Answer{0, {}, std::nullopt});
        EXPECT_EQ(menu->choose(nocommand()), menu) << c.name;
        ASSERT_FALSE(fe.messages.empty()) << c.name;
        EXPECT_EQ(fe.messages.front(), c.message) << c.name;
        EXPECT_EQ(tempfiles(), 0) << c.name;
        fe.onevents = nullptr;
        cancel::reset();
        fe.closewindow(window);
    }
}

TEST_F(PhoneBookTest, ARefusedConnectionIsReported)
{
    FakeServer server({answer("2Phone Book\t\t127.0.0.1\t" + std::to_string(FakeServer::closedport()) + "\r\n")},
                      split());
    PhoneBook* book = open(server);
    ASSERT_NE(book, nullptr);
    // One answer is enough here: a failed connection returns to the menu without showing the form
    // again.
    fe.answerform(Answer{1, {"Ada"}, std::nullopt});
    EXPECT_EQ(menu->choose(nocommand()), menu);
    // Pending, for the engine to show before the next command.
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext().str().rfind("Could not connect to 127.0.0.1 (", 0), 0u) << messagetext().str();
}
