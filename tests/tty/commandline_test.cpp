/*
 * Table test of parseline: each row pairs one typed line with the kind expected for it and
 * whatever else that kind carries. The single test body runs once per row and compares only the
 * members that mean something for the row's kind, so the other columns are fillers. GoogleTest
 * finds PrintTo through the namespace of LineCase and uses it to describe a row, which keeps raw
 * escape bytes out of the failure report.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>
#include <string>

#include "engine/command.h"
#include "tty/commandline.h"

#include "tests/support/casenames.h"

namespace {

// One row of the table. code counts for commands only and row for row numbers only; word and
// argument count for commands and unknown lines. The pointers refer to string literals, so copying
// a case is cheap and nothing needs freeing.
struct LineCase {
    const char* name;
    const char* line;
    LineKind kind;
    std::int16_t code;
    long row;
    const char* word;
    const char* argument;
};

// The line with its control characters spelt out, for failure messages.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << '"';
    for (const char* p = c.line; *p; ++p) {
        // Where plain char is signed, a byte from 0x80 up would be negative and pass the test
        // below 0x20. As unsigned it is compared by its real value: escape (27) prints as \x1b,
        // and 0xc3 goes out unchanged.
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch < 0x20 || ch == 0x7f)
            *out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(ch)
                 << std::dec;
        else
            *out << *p;
    }
    *out << '"';
}

class ParseLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseLine, GivesKindCodeAndArgument)
{
    const LineCase& c = GetParam();
    ParsedLine parsed = parseline(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    // An unknown line skips this check, so the 0 in its code column claims nothing about what
    // parseline leaves there.
    if (c.kind == LineKind::command) {
        EXPECT_EQ(parsed.code, c.code) << c.line;
    }
    if (c.kind == LineKind::row) {
        EXPECT_EQ(parsed.row, c.row) << c.line;
    }
    // Both strings are compared for unknown lines too, so a mistyped word must come back with its
    // argument split off: "frobnicate now" gives "frobnicate" and "now".
    if (c.kind == LineKind::command || c.kind == LineKind::unknown) {
        EXPECT_EQ(parsed.word, c.word) << c.line;
        EXPECT_EQ(parsed.argument, c.argument) << c.line;
    }
}

// Some rows fix less obvious rules. Eleven digits still make a row, but with number -1. The word
// is expected in lower case, even in a key sequence (escape [Z gives escape [z), while the
// argument keeps its capitals. Arrow keys give a command with an empty word.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLine,
    ::testing::Values(
        LineCase{"EmptyLine", "", LineKind::choose, 0, 0, "", ""},
        LineCase{"OnlyBlanks", "  \t\r", LineKind::choose, 0, 0, "", ""},
        LineCase{"RowNumber", "3", LineKind::row, 0, 3, "", ""},
        LineCase{"RowNumberWithBlanks", " 12 \r", LineKind::row, 0, 12, "", ""},
        LineCase{"RowZero", "0", LineKind::row, 0, 0, "", ""},
        LineCase{"RowTooLong", "12345678901", LineKind::row, 0, -1, "", ""},
        LineCase{"DotMovesDown", ".", LineKind::command, op::linedown, 0, ".", ""},
        LineCase{"CommaMovesUp", ",", LineKind::command, op::lineup, 0, ",", ""},
        LineCase{"DotWithArgument", ". 3", LineKind::unknown, 0, 0, ".", "3"},
        LineCase{"GoWithArgument", "go library", LineKind::command, op::go, 0, "go", "library"},
        LineCase{"WordInCapitalsArgumentTrimmed", "GO   Campus Library  ", LineKind::command, op::go, 0, "go", "Campus Library"},
        LineCase{"JunkAll", "junk all", LineKind::command, op::junk, 0, "junk", "all"},
        LineCase{"SaveWithName", "save notes.txt", LineKind::command, op::save, 0, "save", "notes.txt"},
        LineCase{"ModifyName", "modify name", LineKind::command, op::modify, 0, "modify", "name"},
        LineCase{"QuoteWithoutBlank", "\"comp.lang.c", LineKind::command, op::newsgroup, 0, "\"", "comp.lang.c"},
        LineCase{"QuoteWithBlank", "\" alt.test", LineKind::command, op::newsgroup, 0, "\"", "alt.test"},
        LineCase{"QuestionMark", "?", LineKind::command, op::shorthelp, 0, "?", ""},
        LineCase{"BackIsUp", "back", LineKind::command, op::up, 0, "back", ""},
        LineCase{"LogoutIsQuit", "logout", LineKind::command, op::quit, 0, "logout", ""},
        LineCase{"RemoveIsDelete", "remove", LineKind::command, op::remove, 0, "remove", ""},
        LineCase{"SendIsWrite", "send", LineKind::command, op::write, 0, "send", ""},
        LineCase{"Inbox", "inbox", LineKind::command, op::inbox, 0, "inbox", ""},
        LineCase{"UnknownWord", "frobnicate now", LineKind::unknown, 0, 0, "frobnicate", "now"},
        LineCase{"OpNameIsNoWord", "linedown", LineKind::unknown, 0, 0, "linedown", ""},
        LineCase{"DigitsAndLetters", "3rd", LineKind::unknown, 0, 0, "3rd", ""},
        LineCase{"Escape", "\033", LineKind::escape, 0, 0, "", ""},
        LineCase{"EscapeWithReturn", "\033\r", LineKind::escape, 0, 0, "", ""},
        LineCase{"UpArrow", "\033[A", LineKind::command, op::lineup, 0, "", ""},
        LineCase{"DownArrowApplicationMode", "\033OB", LineKind::command, op::linedown, 0, "", ""},
        LineCase{"RightArrowChooses", "\033[C", LineKind::choose, 0, 0, "", ""},
        LineCase{"LeftArrowGoesUp", "\033[D\r", LineKind::command, op::up, 0, "", ""},
        LineCase{"OtherKeySequence", "\033[Z", LineKind::unknown, 0, 0, "\033[z", ""},
        LineCase{"Close", "close", LineKind::close, 0, 0, "", ""},
        LineCase{"QIsBack", "q", LineKind::back, 0, 0, "", ""},
        LineCase{"QWithArgument", "q now", LineKind::unknown, 0, 0, "q", "now"}),
    CaseName());

}
