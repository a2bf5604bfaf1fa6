#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "gopher/gopherleaf.h"
#include "gopher/gophermenu.h"
#include "gopher/gopherquery.h"
#include "gopher/phonebook.h"
#include "gopher/gopherlocation.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;

namespace {

class GopherLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DEBUGWIN");
        opendebuglog();
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
    }
    void TearDown() override
    {
        closedebuglog();
        cancel::reset();
    }

    // The first entry of the log, searched from the start, that does not
    // hold every one of lines as whole lines in that order; empty when all are there.
    static std::string missing(const std::vector<std::string>& lines)
    {
        // The added line break lets the first line of the file match the same pattern as later
        // ones, which looks for a break on both sides.
        std::string log = "\n" + readfile("debug.out");
        std::size_t from = 0;
        for (const std::string& line : lines) {
            std::size_t at = log.find("\n" + line + "\n", from);
            if (at == std::string::npos)
                return line;
            // Stops on the break that ends the match, because that break also begins the next
            // line. With a log of A and B, A is found at 0 and the search goes on from 2, the
            // break before B. One position further and B would be missed.
            from = at + line.size() + 1;
        }
        return "";
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

std::string number(std::uint16_t port)
{
    return std::to_string(port);
}

}

// Each fetch leaves its steps in the debug log, in the order it takes them,
// so a failure in the field can be followed afterwards.
TEST_F(GopherLog, EachFetchLogsItsStepsInOrder)
{
    struct Case {
        const char* name;
        FakeScript script;
        // Runs the fetch against the server at the given host and port fields.
        std::function<void(const std::string& at)> run;
        // The lines expected, with "@" for the server's port.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a query-typed menu is fetched as a menu", answer("0A\t/a\th\t70\r\n.\r\n"),
         [](const std::string& at) {
             // The question mark in the fifth field makes this a query item, yet no form is
             // answered here: the fetch logs the odd type and goes on as for a plain menu.
             GopherMenu menu(nullptr, "Menu\t/m" + at + "\t?", true);
             EXPECT_TRUE(menu.fetch());
         },
         {"This type is a Gopher+ type!", "And it's a Query type!", "A query type for a menu was encountered!",
          "Trying to make a stream...", "Trying to connect to host 127.0.0.1 port @", "Done trying to make a stream"}},
        {"a document copied as binary", answer("bytes"),
         [](const std::string& at) {
             GopherLeaf doc(nullptr, "Doc\t/d" + at, '9');
             EXPECT_TRUE(doc.fetch(true));
         },
         {"Done building output file"}},
        // Line feeds alone: the loop logs each line before a CR would be removed.
        {"a query asked and answered",
         answer("+-1\n+QUERY:\n Ask: Name?\n.\n"),
         [this](const std::string& at) {
             // Calls process_query directly instead of fetching the item, so the log holds the
             // question exchange without a document fetch after it.
             ItemAddress address = ItemAddress::read("Form\t/form" + at + "\t?");
             String request = address.selector;
             // The answer has to be queued first, since the form is asked while process_query
             // runs.
             fe.answerform({1, {"Ada"}, std::nullopt});
             EXPECT_TRUE(process_query(address, request));
         },
         {"Inside process_query...", "About to get query...", "Inside loop; in_line is +-1",
          "Inside loop; in_line is +QUERY:", "Inside loop; in_line is  Ask: Name?", "About to read the query...",
          "Output_val is /form\t+\t1\r\n+-1\r\nAda\r\n."}},
        {"the gopher command", answer("0A\t/a\th\t70\r\n.\r\n"),
         [](const std::string& at) { EXPECT_NE(location::gopher(Command(op::none, "1Menu\t/" + at)), nullptr); },
         {"Trying to make a stream...", "Done trying to make a stream", "Here int_flag = 0"}},
    };
    for (const Case& c : cases) {
        opendebuglog();
        FakeServer server({c.script}, split());
        c.run(at(server));
        std::vector<std::string> lines;
        // Taken by copy, as the port is filled in here and the table is const.
        for (std::string line : c.lines) {
            // The port is known only once the server exists. The first "@" in a line is replaced,
            // and lines without one stay as they are.
            if (std::size_t mark = line.find('@'); mark != std::string::npos)
                line.replace(mark, 1, number(server.port()));
            lines.push_back(line);
        }
        // Comparing with an empty string makes a failure print the expected line that was not
        // found.
        EXPECT_EQ(missing(lines), "") << c.name;
    }
}

TEST_F(GopherLog, AMenuServerOutOfReachIsLoggedBeforeItIsReported)
{
    std::uint16_t port = FakeServer::closedport();
    GopherMenu menu(nullptr, "Menu\t/\t127.0.0.1\t" + number(port), true);
    EXPECT_FALSE(menu.fetch());
    // The attempt, the failed connection and the bad stream must appear in this order, with the
    // error line after the stream step has finished.
    EXPECT_EQ(missing({"Trying to make a stream...", "Trying to connect to host 127.0.0.1 port " + number(port),
                       "Cannot open connection to the other server", "Stream is *not* good",
                       "Done trying to make a stream", "Could not connect error..."}),
              "");
    EXPECT_EQ(messagetext().str(), "Could not connect to 127.0.0.1 (" + number(port) + ")");
}

// A password typed into a query form goes to the server but never into the log.
TEST_F(GopherLog, AHiddenAnswerStaysOutOfTheLog)
{
    // The first reply asks one open and one hidden question; the second is the document sent in
    // return for the request with both answers.
    FakeServer server({answer("+-1\r\n+QUERY:\r\n Ask: User?\r\n AskP: Password?\r\n.\r\n"),
                       answerblock("+-1\r\nWelcome\r\n.\r\n")},
                      split());
    GopherLeaf doc(nullptr, "Login\t/login" + at(server) + "\t?", '0');
    fe.answerform({1, {"ada", "s3cret"}, std::nullopt});
    ASSERT_TRUE(doc.fetch(true)) << messagetext().str();
    ASSERT_EQ(fe.formsasked.size(), 1u);
    // Fields follow the order of the question lines, so index 1 is the AskP line.
    EXPECT_TRUE(fe.formsasked[0].fields[1].hidden);
    // The server gets the password in full, on a line of its own after the user name.
    EXPECT_EQ(server.received(1), "/login\t+\t1\r\n+-1\r\nada\r\ns3cret\r\n.\r\n");
    std::string log = readfile("debug.out");
    // Looks through the whole log, since the password could also slip out in a line other than the
    // one checked next.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    // One star stands for the six letters typed, so the log does not give away the length either.
    EXPECT_EQ(missing({"Output_val is /login\t+\t1\r\n+-1\r\nada\r\n*\r\n."}), "");
}

// The status line follows each fetch step by step and is cleared at its end.
TEST_F(GopherLog, EachFetchShowsItsProgressInTheStatusLine)
{
    struct Case {
        const char* name;
        // One script for each connection: a query item needs one for its questions and one for its
        // document, a phone book one for the menu and one for the search.
        std::vector<FakeScript> scripts;
        std::function<void(const std::string& at)> run;
        std::vector<std::string> statuses;
    };
    const Case cases[] = {
        {"menu", {answer("0A\t/a\th\t70\r\n.\r\n")},
         [](const std::string& at) {
             GopherMenu menu(nullptr, "Menu\t/m" + at, true);
             EXPECT_TRUE(menu.fetch());
         },
         {"Opening connection...", "Requesting menu...", "Receiving menu...", ""}},
        {"document", {answer("text\r\n.\r\n")},
         [](const std::string& at) {
             GopherLeaf doc(nullptr, "Doc\t/d" + at, '0');
             EXPECT_TRUE(doc.fetch(true));
         },
         {"Opening connection...", "Sending request...", "Receiving file...", ""}},
        {"query item", {answer("+QUERY:\r\n Ask: Name?\r\n"), answerblock("+-1\r\nHello\r\n.\r\n")},
         [this](const std::string& at) {
             // The questions are fetched before the document, and the status line is not cleared
             // between the two: the one empty text comes at the very end.
             GopherLeaf doc(nullptr, "Form\t/f" + at + "\t?", '0');
             fe.answerform({1, {"Ada"}, std::nullopt});
             EXPECT_TRUE(doc.fetch(true));
         },
         {"Requesting query...", "Receiving query...", "Opening connection...", "Sending request...",
          "Receiving file...", ""}},
        {"phone book",
         {answer("2Phones\t\t127.0.0.1\t@PORT@\r\n"), answer("102:1\r\n-200:1:name: Ada\r\n")},
         [this](const std::string& at) {
             // The phone book is opened by choosing it in a menu, so that menu has to be fetched
             // and shown first.
             auto* menu = new GopherMenu(nullptr, "Menu\t/" + at, true);
             ScriptedWindow* w = fe.show(menu);
             ASSERT_EQ(menu->current(nocommand()), menu);
             // Drops the texts from fetching the menu, so the expected list covers the phone book
             // alone. It begins with two empty texts because the line is cleared twice before the
             // connection is tried.
             fe.statuses.clear();
             fe.answerform({1, {"Ada"}, std::nullopt});
             EXPECT_NE(menu->choose(nocommand()), menu);
             fe.closewindow(w);
         },
         {"", "", "Connecting to phonebook...", "Searching...", "Receiving file...", ""}},
    };
    for (const Case& c : cases) {
        clearmessages();
        // The front end is shared by all cases, and texts from the previous one would spoil the
        // exact comparison.
        fe.statuses.clear();
        FakeServer server(c.scripts, split());
        c.run(at(server));
        EXPECT_EQ(fe.statuses, c.statuses) << c.name;
    }
}
