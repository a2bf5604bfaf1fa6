/*
 * Tests the text handling behind query forms and phone book searches without a server. Replies are
 * read from string streams by readquestions and writeresults, and queryrequest is given questions
 * already answered. The helpers reduce a parsed block to plain strings that GoogleTest can compare
 * and print.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "engine/messages.h"
#include "gopher/gopherquery.h"
#include "gopher/phonebook.h"
#include "tests/support/casenames.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

struct Asked {
    std::string text;
    std::string answer;
    bool hidden;
    // Compares text, answer and hidden together, so a password question that loses its hidden mark
    // fails the test.
    bool operator==(const Asked&) const = default;
};

// Lets a failed comparison show the questions in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Asked& a)
{
    return out << "{" << a.text << "|" << a.answer << "|" << a.hidden << "}";
}

struct QuestionCase {
    const char* name;
    const char* reply;
    std::vector<Asked> expected;
    // What the block says to explain its questions.
    std::vector<std::string> says = {};
};

using casenames::PrintTo;

// readquestions expects the first line to be read already and passed beside the stream. That line
// still counts: several replies have "+QUERY:" there, and their questions would be lost if it were
// ignored.
QueryBlock parse(const std::string& reply)
{
    std::istringstream in(reply);
    String first;
    String::readline(in, first);
    return readquestions(in, first);
}

std::vector<Asked> asked(const QueryBlock& block)
{
    std::vector<Asked> out;
    for (const Question& q : block.questions)
        out.push_back({q.text.str(), q.answer.str(), q.hidden});
    return out;
}

std::vector<std::string> said(const QueryBlock& block)
{
    std::vector<std::string> out;
    for (const String& line : block.says)
        out.push_back(line.str());
    return out;
}

class QuestionBlockTest : public ::testing::TestWithParam<QuestionCase> {
protected:
    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_P(QuestionBlockTest, CollectsTheAskAndSayLinesOfTheQueryBlock)
{
    QueryBlock block = parse(GetParam().reply);
    EXPECT_EQ(asked(block), GetParam().expected);
    EXPECT_EQ(said(block), GetParam().says);
}

// A question keeps the blank after its colon and is cut at the tab, where the default begins: "
// Year?" and "1994". An explanation loses its leading blanks but keeps a tab, and an empty one
// still takes one of the ten places, so the line "11" is dropped. Questions count only between
// "+QUERY:" and the next line that starts another block, and a later "+QUERY:" opens the block
// again.
INSTANTIATE_TEST_SUITE_P(
    Replies, QuestionBlockTest,
    ::testing::Values(
        QuestionCase{"AsksSaysAndDefaults",
                     "+-1\r\n+INFO: 0Form\t/f\th\t70\t?\r\n+QUERY:\r\n Ask: Name?\r\n Ask: Dept?\r\n"
                     " Say: Thank you\r\n Ask: Year?\t1994\r\n.\r\n",
                     {{" Name?", "", false}, {" Dept?", "", false}, {" Year?", "1994", false}},
                     {"Thank you"}},
        QuestionCase{"OutsideTheBlockIsIgnored",
                     "+-1\r\n Ask: Before?\r\n Say: Before\r\n+QUERY:\r\n Ask: Inside?\r\n+ADMIN:\r\n"
                     " Ask: After?\r\n Say: After\r\n.\r\n",
                     {{" Inside?", "", false}}},
        QuestionCase{"SayLinesKeepTheirOrderAndOnlyTheFirstTen",
                     "+QUERY:\r\n Say: one\r\n Say:\r\n Say:   three\tand more\r\n Say: 4\r\n Say: 5\r\n"
                     " Say: 6\r\n Say: 7\r\n Say: 8\r\n Say: 9\r\n Say: 10\r\n Say: 11\r\n Ask: Q?\r\n",
                     {{" Q?", "", false}},
                     {"one", "", "three\tand more", "4", "5", "6", "7", "8", "9", "10"}},
        QuestionCase{"OnlyADot", ".\r\n", {}},
        QuestionCase{"EndsWithoutDot", "+QUERY:\n Ask: Last?\tx", {{" Last?", "x", false}}},
        QuestionCase{"DotEndsEvenWhenMoreFollows", "+QUERY:\r\n Ask: One?\r\n.\r\n Ask: Two?\r\n",
                     {{" One?", "", false}}},
        QuestionCase{"PasswordsAreHidden", "+QUERY:\r\n AskP: Password?\r\n Ask: User?\r\n",
                     {{" Password?", "", true}, {" User?", "", false}}},
        QuestionCase{"LinesWithoutColonAreNoQuestions", "+QUERY:\r\n Ask Name?\r\n Choose: a\tb\r\n", {}},
        QuestionCase{"ASecondBlockCountsToo", "+QUERY:\r\n Ask: A?\r\n+VIEWS:\r\n+QUERY:\r\n Ask: B?\r\n",
                     {{" A?", "", false}, {" B?", "", false}}}),
    CaseName());

// The request is the selector with its Gopher+ fields, a "+-1" line, one line for each answer and
// a closing dot. The question texts are not sent, so the order of the answers is what ties them to
// the questions.
TEST(QueryRequestTest, SendsTheAnswersAsAGopherPlusDataBlock)
{
    struct Case {
        const char* selector;
        std::vector<std::pair<std::string, std::string>> answers;
        const char* request;
    };
    // Without answers the block is still sent, holding just the dot. The expected text stops at
    // that dot, with no line end after it.
    const Case cases[] = {
        {"/form", {{" Name?", "Ada"}, {" Year?", "1994"}}, "/form\t+\t1\r\n+-1\r\nAda\r\n1994\r\n."},
        {"/form", {}, "/form\t+\t1\r\n+-1\r\n."},
        // A typed or served line break cannot start a line of its own.
        {"/fo\r\nrm", {{" Name?", "Ada\r\nQUIT"}}, "/form\t+\t1\r\n+-1\r\nAdaQUIT\r\n."},
    };
    for (const Case& c : cases) {
        std::vector<Question> questions;
        // The questions are passed on with their answers filled in, in table order.
        for (const auto& [text, answer] : c.answers)
            questions.push_back({text, answer, false});
        EXPECT_EQ(queryrequest(c.selector, questions), c.request);
    }
}

// In "-200:2:name: Bob" the code and the match number are cut off and "name: Bob" is written. When
// the number changes from 1 to 2, a form feed and a new heading come first. The line "200:Ok." has
// no minus sign and ends the results, so the record for match 3 after it is not written.
TEST(PhoneResultsTest, WritesMatchesSeparatedByFormFeeds)
{
    TempDir dir;
    ScriptedFrontEnd fe;
    struct Case {
        const char* name;
        // The reply's first line, handed over apart from the stream. Its text after the code heads
        // the file: "102:1" gives "1".
        const char* first;
        const char* records;
        const char* file;
    };
    const Case cases[] = {
        {"two matches of three fields",
         "102:2 matches found",
         "-200:1:name: Ada\r\n-200:1:phone: 0142\r\n-200:1:email: ada@campus\r\n"
         "-200:2:name: Bob\r\n-200:2:phone: 0143\r\n-200:2:email: bob@campus\r\n200:Ok.\r\n"
         "-200:3:name: never\r\n",
         "2 matches found\n\nMatch 1:\nname: Ada\nphone: 0142\nemail: ada@campus\n\f\n"
         "Match 2:\nname: Bob\nphone: 0143\nemail: bob@campus\n"},
        {"no records", "102:There were no matches", "200:Ok.\r\n", "There were no matches\n\n"},
        {"field text keeps its colons", "102:1", "-200:1:text: a:b:c\n", "1\n\nMatch 1:\ntext: a:b:c\n"},
        {"connection ends without a final line", "102:1", "-200:1:name: Ada", "1\n\nMatch 1:\nname: Ada\n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.records);
        // Binary mode keeps the line ends exactly as written, and opening for writing empties the
        // file left by the case before.
        std::FILE* out = std::fopen("results", "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(writeresults(in, c.first, out)) << c.name;
        // Closing writes out what is still buffered; reading the file earlier could find it
        // incomplete.
        std::fclose(out);
        EXPECT_EQ(readfile("results"), c.file) << c.name;
    }
}
