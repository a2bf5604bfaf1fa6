/*
 * Checks String, which holds bytes, and the free function controllength. Positions and lengths are
 * signed: a failed search gives -1, and a place outside the text gives an empty slice or a zero
 * byte. cuthead and cutnumber shorten the String they are called on, so a line is used up field by
 * field. readline reports both the end and an overlong line as false, and overlong then tells from
 * the stream which it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

#include <sstream>

#include "engine/string.h"

TEST(String, CutHeadAtSeparator)
{
    struct Case {
        const char* text;
        char sep;
        const char* head;
        const char* rest;
    } cases[] = {
        {"abc", 'c', "ab", ""},
        {"\tx", '\t', "", "x"},
        {"", '\t', "", ""},
        {"name\tsel\thost", '\t', "name", "sel\thost"},
        {"nosep", ',', "nosep", ""},
    };
    for (const auto& c : cases) {
        String s(c.text);
        // The separator belongs to neither part. Without one the whole text is the head and the
        // rest is empty, which looks the same as a separator at the very end.
        String head = s.cuthead(c.sep);
        EXPECT_EQ(head.str(), c.head) << c.text;
        EXPECT_EQ(s.str(), c.rest) << c.text;
    }
}

TEST(String, ToNumberReadsTheLeadingDecimal)
{
    // Leading blanks and a sign are accepted and reading stops at the first other character. Text
    // without digits gives 0, so a result of 0 does not prove that a number was there.
    struct Case {
        const char* text;
        long value;
    } cases[] = {{"42", 42}, {"  7070 rest", 7070}, {"-12", -12}, {"+3", 3}, {"x1", 0}, {"", 0}, {"12ab", 12},
                 // Beyond the range the value stops at its end instead of wrapping.
                 {"9223372036854775807", LONG_MAX}, {"9223372036854775808", LONG_MAX},
                 {"-9223372036854775808", LONG_MIN}, {"-9223372036854775809", LONG_MIN},
                 {"99999999999999999999999999", LONG_MAX}, {"-99999999999999999999999999", LONG_MIN},
                 {"18446744073709551617", LONG_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(String(c.text).tonumber(), c.value) << c.text;

    String s("host 7070");
    // The first field is "host", which reads as 0 but is still cut off, so the second call finds
    // 7070.
    EXPECT_EQ(s.cutnumber(' '), 0);
    EXPECT_EQ(s.cutnumber(' '), 7070);
}

TEST(String, SearchesAndComparisons)
{
    String s("gopher+gopher");
    EXPECT_EQ(s.find('p'), 2);
    EXPECT_EQ(s.find('p', 3), 9);
    EXPECT_EQ(s.rfind('g'), 7);
    EXPECT_EQ(s.find("her"), 3);
    EXPECT_EQ(s.rfind("her"), 10);
    EXPECT_EQ(s.find('z'), -1);
    // at returns the length matched, or -1 for no match. Used as a plain condition, a mismatch
    // would count as true.
    EXPECT_EQ(s.at(0, "gop"), 3);
    EXPECT_EQ(s.at(7, "gopher"), 6);
    EXPECT_EQ(s.at(8, "gopher"), -1);
    EXPECT_TRUE(s.startswith("gopher+"));
    // equals orders like strcmp: 0 means equal, and the sign tells which text comes first.
    EXPECT_EQ(String("abc").equals("abc"), 0);
    EXPECT_LT(String("abc").equals("abd"), 0);
    EXPECT_GT(String("abd").equals("ab"), 0);
    EXPECT_EQ(s.sub(7, 6).equals("gopher"), 0);
    EXPECT_NE(s.sub(7, 3).equals("gopher"), 0);
}

TEST(String, SubStringOutsideTheStringIsEmpty)
{
    String s("hello");
    EXPECT_EQ(s.sub(-1, 2).length(), 0);
    // A slice that runs past the end is empty, not shortened: 3 plus 5 exceeds the length of 5.
    EXPECT_EQ(s.sub(3, 5).length(), 0);
    EXPECT_EQ(String(s.sub(1, 3)).str(), "ell");
    EXPECT_EQ(s[5], '\0');
    EXPECT_EQ(s[99], '\0');
}

TEST(String, CaseRepeatAndCarriageReturn)
{
    EXPECT_EQ(String("Library 42").lower().str(), "library 42");
    EXPECT_EQ(String("ftp.Site").upper().str(), "FTP.SITE");
    EXPECT_EQ(String::repeat('-', 3).str(), "---");
    EXPECT_EQ(String::repeat(String("ab"), 2).str(), "abab");
    String line("reply\r");
    line.stripcr();
    EXPECT_EQ(line.str(), "reply");
    // Without a trailing carriage return the text stays as it is.
    line.stripcr();
    EXPECT_EQ(line.str(), "reply");
}

TEST(String, ReadLineConsumesTheDelimiter)
{
    std::istringstream in("one\r\ntwo\nlast");
    String line;
    ASSERT_TRUE(String::readline(in, line));
    // Only the newline is taken off; a carriage return before it is left for stripcr.
    EXPECT_EQ(line.str(), "one\r");
    ASSERT_TRUE(String::readline(in, line));
    EXPECT_EQ(line.str(), "two");
    ASSERT_TRUE(String::readline(in, line));
    // The last line counts even without a newline; only the next read reports the end.
    EXPECT_EQ(line.str(), "last");
    EXPECT_FALSE(String::readline(in, line));
}

TEST(String, ReadLineRefusesALineBeyondTheLimit)
{
    std::string longest(String::linelimit, 'x');
    // The first line has exactly the permitted length and passes; the second is one byte longer
    // and is refused.
    std::istringstream in(longest + "\n" + longest + "y\nnext\n");
    String line;
    ASSERT_TRUE(String::readline(in, line));
    EXPECT_EQ(line.length(), static_cast<long>(String::linelimit));
    EXPECT_FALSE(String::overlong(in));

    EXPECT_FALSE(String::readline(in, line));
    // No part of the refused line is handed out, so it cannot be mistaken for a short one.
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(String::overlong(in));
    EXPECT_FALSE(String::readline(in, line)) << "the stream stays refused";

    // An orderly end or a broken connection is no refusal.
    std::istringstream ended("last");
    ASSERT_TRUE(String::readline(ended, line));
    EXPECT_FALSE(String::readline(ended, line));
    EXPECT_FALSE(String::overlong(ended));
}

TEST(String, ControlCharactersInBothEncodings)
{
    struct Case {
        const char* name;
        std::string text;
        // controllength at each position.
        std::vector<std::size_t> lengths;
    } cases[] = {
        {"plain", "a ~", {0, 0, 0}},
        {"C0 and DEL", "\x1b\t\x7f", {1, 1, 1}},
        {"C1 byte", "\x9b\x80\x9f", {1, 1, 1}},
        {"C1 in UTF-8", "\xc2\x9b\xc2\x9d", {2, 0, 2, 0}},
        {"Latin-1 and UTF-8 letters", "\xe9\xc3\xa9\xc2\xa0", {0, 0, 0, 0, 0}},
        // The euro sign's bytes E2 82 AC continue one character: no control among them.
        {"continuation bytes", "\xe2\x82\xac\xf0\x9f\x98\x80", {0, 0, 0, 0, 0, 0, 0}},
        {"cut-off character", "\xe2\x82x", {0, 1, 0}},
    };
    // The result is how many bytes the control character starting here takes, or 0. C2 9B gives 2
    // at its first byte and 0 at its second, so nothing is counted twice. In the cut-off E2 82 x
    // the 82 completes no character and therefore counts as a control byte of its own.
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.text.size(); ++i)
            EXPECT_EQ(controllength(c.text, i), c.lengths[i]) << c.name << " at " << i;
}

TEST(String, HasNoSizeLimit)
{
    // More than 65535 bytes, so a length or position kept in 16 bits would fail here.
    String big = String::repeat('x', 100000);
    big += "end";
    EXPECT_EQ(big.length(), 100003);
    EXPECT_EQ(big.find("end"), 100000);
}
