#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/messages.h"
#include "gopher/gopherleaf.h"
#include "gopher/gophermenu.h"
#include "gopher/gophersearch.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;

namespace {

class GopherInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
    }

    // A menu on server whose reply lists the given lines, shown in a window and made current.
    GopherMenu* open(const FakeServer& server)
    {
        auto* menu = new GopherMenu(nullptr, "Main Menu\t/" + at(server), true);
        window = fe.show(menu);
        // What current() returns becomes the current object, and it is asked only once the menu
        // has its window.
        setcurrentobject(menu->current(nocommand()));
        return menu;
    }

    // Members are destroyed in reverse order, so the directory outlasts the front end.
    TempDir dir;
    ScriptedFrontEnd fe;
    // Set by open(); it stays null in the tests that call fetch() directly and show no window.
    ScriptedWindow* window = nullptr;
};

// Builds a query block of n questions, each with its default after a tab: question 2 is "Q2?" with
// the default "d2". The numbers let a test tell from the request which default went to which
// place.
std::string questions(int n)
{
    std::string block = "+-1\r\n+INFO: 0Form\t/form\th\t70\t?\r\n+QUERY:\r\n";
    for (int i = 1; i <= n; ++i)
        block += " Ask: Q" + std::to_string(i) + "?\td" + std::to_string(i) + "\r\n";
    return block + ".\r\n";
}

}

// Each fetch makes two requests: "!" with "query" gets the questions, then "+" sends the selector
// with the answers, one to a line and closed by a dot line.
TEST_F(GopherInput, AQueryItemSendsTheAnswersWithItsRequest)
{
    FakeServer server({answer(questions(3)), answerblock("+-1\r\nThank you\r\n.\r\n"), answer(questions(1)),
                       answerblock("+-1\r\nAgain\r\n.\r\n")},
                      split());
    auto doc = std::make_unique<GopherLeaf>(nullptr, "Form\t/form" + at(server) + "\t?", '0');
    // Two answers for three questions, so the third goes out as its default, d3. The line end
    // inside the second answer has to vanish, giving "DeptX": sent as typed it would make two
    // lines and push the later answers out of place.
    fe.answerform({1, {"Ada", "Dept\r\nX"}, std::nullopt});
    ASSERT_TRUE(doc->fetch(true)) << messagetext().str();
    ASSERT_EQ(fe.formtitles, std::vector<std::string>{"Query"});
    const Form& form = fe.formsasked[0];
    ASSERT_EQ(form.fields.size(), 3u);
    EXPECT_EQ(form.fields[0].label, " Q1? ");
    EXPECT_EQ(form.fields[2].label, " Q3? ");
    EXPECT_TRUE(form.lines.empty());
    EXPECT_EQ(readfile(doc->filename().str()), "Thank you\n");

    // Releasing a query item drops its copy, so the next view asks again.
    std::string first = doc->filename().str();
    doc->release();
    EXPECT_FALSE(std::filesystem::exists(first));
    // Accepting the form without typing anything sends the default, d1.
    fe.answerform({1, {}, std::nullopt});
    ASSERT_TRUE(doc->fetch(true));
    EXPECT_EQ(readfile(doc->filename().str()), "Again\n");

    EXPECT_EQ(server.receivedall(),
              (std::vector<std::string>{"/form\t!\tquery\r\n", "/form\t+\t1\r\n+-1\r\nAda\r\nDeptX\r\nd3\r\n.\r\n",
                                        "/form\t!\tquery\r\n", "/form\t+\t1\r\n+-1\r\nd1\r\n.\r\n"}));
}

// What the server says about its questions heads the form; it sends nothing back.
TEST_F(GopherInput, TheFormShowsWhatTheServerSaysAboutItsQuestions)
{
    FakeServer server({answer("+-1\r\n+INFO: 0Book a room\t/room\th\t70\t?\r\n+QUERY:\r\n"
                              " Say: The Library has three study rooms, A, B and C, for up to six people.\r\n"
                              " Ask: Your name?\r\n Ask: Which study room would you like (A, B or C)?\r\n"
                              " Say: Rooms are booked by the hour.\r\n Ask: For how many hours?\t2\r\n.\r\n"),
                       answerblock("+-1\r\nBooked\r\n.\r\n")},
                      split());
    auto doc = std::make_unique<GopherLeaf>(nullptr, "Book a room\t/room" + at(server) + "\t?", '0');
    // The last question is left unanswered, so its default, 2, is what the server gets.
    fe.answerform({1, {"Ada", "B"}, std::nullopt});
    ASSERT_TRUE(doc->fetch(true)) << messagetext().str();
    ASSERT_EQ(fe.formsasked.size(), 1u);
    const Form& form = fe.formsasked[0];
    // Say lines from before and between the questions are gathered in their order, apart from the
    // fields, so they take no place among the answers.
    EXPECT_EQ(form.lines, (std::vector<String>{"The Library has three study rooms, A, B and C, for up to six people.",
                                               "Rooms are booked by the hour."}));
    ASSERT_EQ(form.fields.size(), 3u);
    EXPECT_EQ(form.fields[1].label, " Which study room would you like (A, B or C)? ");
    EXPECT_EQ(server.received(1), "/room\t+\t1\r\n+-1\r\nAda\r\nB\r\n2\r\n.\r\n");
}

// The form stops at ten fields, but the server still gets one line for each of its twelve
// questions: a1 as typed, d2 to d10 from untouched fields, and d11 and d12 for questions the user
// was not shown.
TEST_F(GopherInput, MoreThanTenQuestionsSendTheRestWithTheirDefaults)
{
    FakeServer server({answer(questions(12)), answerblock("+-1\r\nok\r\n.\r\n")}, split());
    auto doc = std::make_unique<GopherLeaf>(nullptr, "Form\t/form" + at(server) + "\t?", '0');
    fe.answerform({1, {"a1"}, std::nullopt});
    ASSERT_TRUE(doc->fetch(true));
    EXPECT_EQ(fe.formsasked[0].fields.size(), 10u);
    ASSERT_EQ(server.receivedall().size(), 2u);
    EXPECT_EQ(server.received(1), "/form\t+\t1\r\n+-1\r\na1\r\nd2\r\nd3\r\nd4\r\nd5\r\nd6\r\nd7\r\nd8\r\nd9\r\nd10\r\n"
                                    "d11\r\nd12\r\n.\r\n");
}

// The fetch has to fail after the first connection, whether the server gives no questions or the
// user declines to answer them. An error reply is quoted with its minus sign; an empty reply adds
// nothing, so that expected text ends in a space.
TEST_F(GopherInput, AQueryThatCannotBeAskedFailsTheFetch)
{
    struct Case {
        const char* name;
        FakeScript script;
        bool answer;
        const char* error;
    };
    const Case cases[] = {
        {"error reply", answer("-No questions today\r\n"), false, "Could not retrieve query -No questions today"},
        {"empty reply", answer(""), false, "Could not retrieve query "},
        {"form cancelled", answer(questions(2)), true, "Input cancelled"},
    };
    for (const Case& c : cases) {
        clearmessages();
        fe.messages.clear();
        // A second connection stands ready, so a request that should not follow would be seen.
        FakeServer server({c.script, answerblock("+-1\r\nunexpected\r\n.\r\n")}, split());
        auto doc = std::make_unique<GopherLeaf>(nullptr, "Form\t/form" + at(server) + "\t?", '0');
        // A first value of 0 cancels the form, where 1 accepts it in the other tests. The other
        // two cases should fail before a form is shown, so they queue no answer.
        if (c.answer)
            fe.answerform({0, {}, std::nullopt});
        EXPECT_FALSE(doc->fetch(true)) << c.name;
        // The error may have been shown already or still be waiting in the message buffer; either
        // place will do.
        std::string shown = fe.messages.empty() ? messagetext().str() : fe.messages.front();
        EXPECT_EQ(shown, c.error) << c.name;
        EXPECT_EQ(server.receivedall().size(), 1u) << c.name << ": no document request follows";
    }
}

// The words follow the selector after a tab, as in "/find\tcats dogs", but an empty selector sends
// the words alone with no tab before them. The results replace the menu's rows in the same window,
// and choose() returns the search item itself.
TEST_F(GopherInput, ASearchAsksForWordsAndShowsTheResults)
{
    struct Case {
        const char* selector;
        const char* request;
    };
    for (const Case& c : {Case{"/find", "/find\tcats dogs\r\n"}, Case{"", "cats dogs\r\n"}}) {
        FakeServer server({answer("7Index\t" + std::string(c.selector) + "\t127.0.0.1\t@PORT@\r\n.\r\n"),
                           answer("0Cats\t/c\th\t70\r\n0Dogs\t/d\th\t70\r\n.\r\n"),
                           answer("0Birds\t/b\th\t70\r\n.\r\n")},
                          split());
        GopherMenu* menu = open(server);
        auto* search = dynamic_cast<GopherSearch*>(menu->item(0));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(window->rows, std::vector<std::string>{" Index  <?>"});
        fe.answerline("cats dogs");
        Node* shown = menu->choose(nocommand());
        EXPECT_EQ(shown, search);
        EXPECT_EQ(fe.prompts, std::vector<std::string>{"Search for: "});
        EXPECT_EQ(window->caption, "Search Results for cats dogs");
        EXPECT_EQ(window->rows, (std::vector<std::string>{" Cats", " Dogs"}));

        // Up forgets the words: the next visit asks again and searches anew.
        EXPECT_EQ(search->up(nocommand()), menu);
        EXPECT_EQ(search->name(), "Index");
        fe.answerline("birds");
        menu->choose(nocommand());
        EXPECT_EQ(window->caption, "Search Results for birds");
        EXPECT_EQ(window->rows, std::vector<std::string>{" Birds"});
        auto sent = server.receivedall();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[1], c.request);
        fe.closewindow(window);
        // fe serves both passes, and the check after the first search expects exactly one prompt.
        fe.prompts.clear();
    }
}

// Either way choose() returns the menu, and the window has the menu's caption again. The count of
// connections tells the cases apart: two when the search ran and found nothing, one when the
// prompt was cancelled and no search was sent.
TEST_F(GopherInput, ASearchWithoutResultsOrWordsGoesBack)
{
    struct Case {
        const char* name;
        std::vector<FakeScript> script;
        // No value stands for a prompt that the user cancelled.
        std::optional<std::string> words;
        const char* message;
    };
    const std::string index = "7Index\t/find\t127.0.0.1\t@PORT@\r\n.\r\n";
    const Case cases[] = {
        {"no results", {answer(index), answer(".\r\n")}, "zebra", "No items found."},
        {"cancelled", {answer(index)}, std::nullopt, "Search aborted"},
    };
    for (const Case& c : cases) {
        FakeServer server(c.script, split());
        GopherMenu* menu = open(server);
        // Cleared after open(), so that only what the choice itself reports is compared.
        fe.messages.clear();
        fe.answerline(c.words);
        EXPECT_EQ(menu->choose(nocommand()), menu) << c.name;
        EXPECT_EQ(fe.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(window->caption, "Main Menu") << c.name;
        EXPECT_EQ(server.receivedall().size(), c.script.size()) << c.name;
        fe.closewindow(window);
    }
}
