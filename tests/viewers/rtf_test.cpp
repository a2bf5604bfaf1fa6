#include <gtest/gtest.h>

#include <sstream>

#include "viewers/rtf.h"

namespace {

std::vector<std::string> lines(const std::string& source, int* depth = nullptr)
{
    std::istringstream in(source);
    RtfReader reader(in);
    std::vector<std::string> out;
    // The stream is tested before the read, so the call that reaches the end of input still adds
    // its line. That is why a closing brace after the last \par gives a final empty string.
    while (in)
        out.push_back(reader.nextline().str());
    if (depth)
        *depth = reader.depth();
    return out;
}

// The numbers (0-based) of the lines the reader calls centred.
std::vector<std::size_t> centredlines(const std::string& source)
{
    std::istringstream in(source);
    RtfReader reader(in);
    std::vector<std::size_t> out;
    for (std::size_t line = 0; in; ++line) {
        reader.nextline();
        if (reader.centredline())
            out.push_back(line);
    }
    return out;
}

std::string first(const std::string& source)
{
    return lines(source).at(0);
}

}

TEST(RtfReader, ParagraphsAndDroppedGroups)
{
    EXPECT_EQ(lines("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Hello\\par World\\par }"),
              (std::vector<std::string>{"Hello", "World", ""}));
    // The dropped group holds an inner group and an escaped brace, so the reader has to find the
    // matching closing brace; stopping early would leave y or z in the result.
    for (const char* group : {"fonttbl", "stylesheet", "colortbl", "info", "bkmkend", "*"})
        EXPECT_EQ(first(std::string("a{\\") + group + " x{nested \\} y}z}b\\par"), "ab") << group;
}

TEST(RtfReader, TextOfControlWordsAndSymbols)
{
    // A raw tab is padded to the next multiple of five columns: abc gets two spaces and abcde gets
    // five. The control word \tab gives a real tab character instead.
    struct Case {
        const char* source;
        const char* line;
    } cases[] = {
        {"abc\tx\\par", "abc  x"},
        {"abcde\tx\\par", "abcde     x"},
        {"a\\tab b\\par", "a\tb"},
        {"\\{\\}\\\\\\par", "{}\\"},
        {"{\\v hidden}shown\\par", "shown"},
        {"{\\pict 0a0b{\\x}ff}after\\par", "  << Picture >> after"},
        {"one\\line two", "one"},
        {"x\\pard y", "x"},
        {"one\\\ntwo", "one"},
        {"\\unknownword kept\\par", "kept"},
        {"\\abcdefghijklmnopqrstuvwxyz text\\par", "text"},
        {"a\\qc b\\par", "ab"},
        {"crlf\r\nignored\\par", "crlfignored"},
        {"no end", "no end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first(c.source), c.line) << c.source;
}

namespace {

// The bold runs of the first line.
BoldRuns firstbold(const std::string& source)
{
    std::istringstream in(source);
    RtfReader reader(in);
    reader.nextline();
    return reader.boldruns();
}

}

TEST(RtfReader, BoldHiddenAndPlainFollowTheGroups)
{
    EXPECT_EQ(first("{\\b AB}C\\b0 D\\par"), "ABCD");
    EXPECT_EQ(firstbold("{\\b AB}C\\b0 D\\par"), (BoldRuns{{0, 2}}));
    EXPECT_EQ(firstbold("x\\b y\\b0 z\\b w\\par"), (BoldRuns{{1, 1}, {3, 1}}));
    EXPECT_EQ(first("\\b\\plain x\\v y\\v0 z\\par"), "xz");
    EXPECT_TRUE(firstbold("\\b\\plain x\\par").empty());
    // Bytes of a character of several bytes stay as they are.
    EXPECT_EQ(first("\\b caf\xc3\xa9\\par"), "caf\xc3\xa9");
}

TEST(RtfReader, CentredParagraphsAreToldBesideTheText)
{
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::size_t> centred;
    } cases[] = {
        {"centring lasts to the next pard", "\\qc Title\\par Body\\pard Plain\\par", {0, 1}},
        {"a group's centring ends with it", "{\\qc Title}\\par Body\\par", {0}},
        {"plain clears it", "\\qc\\plain x\\par", {}},
        {"a title as documents write it", "\\pard\\qc\\b Title\\b0\\par\n\\pard\\par\n\\pard Text\\par", {1}},
        {"centred up to the end of input", "x\\par\\qc y", {1}},
        {"hidden text alone centres nothing", "{\\qc{\\v x}}y\\par", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredlines(c.source), c.centred) << c.name;
}

TEST(RtfReader, GroupLevels)
{
    int depth = -1;
    EXPECT_EQ(lines("{\\*\\bkmkstart x}text", &depth).at(0), "text");
    EXPECT_EQ(depth, 0);

    // Twelve levels deep: the levels beyond the format stack share its last entry.
    std::string deep = std::string(12, '{') + "\\b x" + std::string(12, '}') + "y";
    EXPECT_EQ(first(deep), "xy");
    EXPECT_EQ(firstbold(deep), (BoldRuns{{0, 1}}));
}
