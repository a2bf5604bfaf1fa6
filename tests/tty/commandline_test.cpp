#include <gtest/gtest.h>

#include "engine/command.h"
#include "tty/commandline.h"

namespace {

struct LineCase {
    const char* line;
    LineKind kind;
    std::int16_t code;
    long row;
    const char* word;
    const char* argument;
};

class ParseLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseLine, GivesKindCodeAndArgument)
{
    const LineCase& c = GetParam();
    ParsedLine parsed = parseline(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    if (c.kind == LineKind::command) {
        EXPECT_EQ(parsed.code, c.code) << c.line;
    }
    if (c.kind == LineKind::row) {
        EXPECT_EQ(parsed.row, c.row) << c.line;
    }
    if (c.kind == LineKind::command || c.kind == LineKind::unknown) {
        EXPECT_EQ(parsed.word, c.word) << c.line;
        EXPECT_EQ(parsed.argument, c.argument) << c.line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLine,
    ::testing::Values(
        LineCase{"", LineKind::choose, 0, 0, "", ""},
        LineCase{"  \t\r", LineKind::choose, 0, 0, "", ""},
        LineCase{"3", LineKind::row, 0, 3, "", ""},
        LineCase{" 12 \r", LineKind::row, 0, 12, "", ""},
        LineCase{"0", LineKind::row, 0, 0, "", ""},
        LineCase{"12345678901", LineKind::row, 0, -1, "", ""},
        LineCase{".", LineKind::command, op::linedown, 0, ".", ""},
        LineCase{",", LineKind::command, op::lineup, 0, ",", ""},
        LineCase{". 3", LineKind::unknown, 0, 0, ".", "3"},
        LineCase{"go library", LineKind::command, op::go, 0, "go", "library"},
        LineCase{"GO   Campus Library  ", LineKind::command, op::go, 0, "go", "Campus Library"},
        LineCase{"junk all", LineKind::command, op::junk, 0, "junk", "all"},
        LineCase{"save notes.txt", LineKind::command, op::save, 0, "save", "notes.txt"},
        LineCase{"modify name", LineKind::command, op::modify, 0, "modify", "name"},
        LineCase{"\"comp.lang.c", LineKind::command, op::newsgroup, 0, "\"", "comp.lang.c"},
        LineCase{"\" alt.test", LineKind::command, op::newsgroup, 0, "\"", "alt.test"},
        LineCase{"?", LineKind::command, op::shorthelp, 0, "?", ""},
        LineCase{"back", LineKind::command, op::up, 0, "back", ""},
        LineCase{"logout", LineKind::command, op::quit, 0, "logout", ""},
        LineCase{"remove", LineKind::command, op::remove, 0, "remove", ""},
        LineCase{"send", LineKind::command, op::write, 0, "send", ""},
        LineCase{"inbox", LineKind::command, op::inbox, 0, "inbox", ""},
        LineCase{"frobnicate now", LineKind::unknown, 0, 0, "frobnicate", "now"},
        LineCase{"linedown", LineKind::unknown, 0, 0, "linedown", ""},
        LineCase{"3rd", LineKind::unknown, 0, 0, "3rd", ""},
        LineCase{"\033", LineKind::escape, 0, 0, "", ""},
        LineCase{"\033\r", LineKind::escape, 0, 0, "", ""},
        LineCase{"close", LineKind::close, 0, 0, "", ""},
        LineCase{"q", LineKind::back, 0, 0, "", ""},
        LineCase{"q now", LineKind::unknown, 0, 0, "q", "now"}));

}
