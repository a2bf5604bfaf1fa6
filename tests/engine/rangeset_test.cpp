/*
 * Checks RangeSet, a set of non-negative integers kept as ordered ranges and written like "1-5,7".
 * Ranges do not overlap, but touching ones may stay apart depending on how they went in, so equal
 * members do not guarantee equal text. Parsing and insert with two bounds behave alike here, while
 * insert with one value joins both neighbours. The queries count members or step from one to the
 * next.
 */
#include <gtest/gtest.h>

#include "engine/rangeset.h"

TEST(RangeSet, ParseAndWriteRoundTrip)
{
    for (const char* text : {"1-5,7,9-12", "3", "", "1-2,4-5"})
        EXPECT_EQ(RangeSet(String(text)).write().str(), text);
    // Parsing inserts range by range, so a value touching only the range before stays apart.
    EXPECT_EQ(RangeSet(String("5,3,4")).write().str(), "3,4-5");
    // An empty number reads as 0, so the leading comma adds a member.
    EXPECT_EQ(RangeSet(String(",2")).write().str(), "0,2");
}

TEST(RangeSet, InsertValue)
{
    // A single value joins whatever it touches on either side: 6 closes the gap between 1-5 and
    // 7-9 and gives 1-9.
    struct Case {
        const char* before;
        int value;
        const char* after;
    } cases[] = {
        {"1-5", 6, "1-6"},         {"1-5,7-9", 6, "1-9"},   {"", 4, "4"},
        {"3-5", 2, "2-5"},         {"3-5", 1, "1,3-5"},     {"1-5", 8, "1-5,8"},
        {"1-3,8-9", 5, "1-3,5,8-9"}, {"1-3,8-9", 7, "1-3,7-9"}, {"1-3,8-9", 4, "1-4,8-9"},
        {"1-5", 3, "1-5"},
    };
    for (const auto& c : cases) {
        RangeSet set{String(c.before)};
        set.insert(c.value);
        EXPECT_EQ(set.write().str(), c.after) << c.before << " + " << c.value;
    }
}

TEST(RangeSet, InsertRange)
{
    // A range put in behind others joins the following one it touches, but not the one before: 4-9
    // between 1-3 and 10-20 gives 1-3,4-20. Overlaps always merge, so 2-8 swallows three ranges
    // into 1-9.
    struct Case {
        const char* before;
        int lower, upper;
        const char* after;
        std::size_t ranges;
    } cases[] = {
        {"1-5,10-12", 6, 7, "1-5,6-7,10-12", 3},  // touching only the range before stays apart
        {"", 2, 4, "2-4", 1},
        {"5-6", 1, 3, "1-3,5-6", 2},
        {"5-6", 1, 4, "1-4,5-6", 2},               // a new front range that touches stays apart
        {"5-6", 1, 5, "1-6", 1},
        {"1-3,5-6,8-9", 2, 8, "1-9", 1},
        {"1-3", 2, 10, "1-10", 1},
        {"1-3", 5, 9, "1-3,5-9", 2},
        {"1-3,10-20", 4, 9, "1-3,4-20", 2},
        {"1-10", 3, 4, "1-10", 1},
    };
    for (const auto& c : cases) {
        RangeSet set{String(c.before)};
        set.insert(c.lower, c.upper);
        EXPECT_EQ(set.write().str(), c.after) << c.before << " + " << c.lower << "-" << c.upper;
        EXPECT_EQ(set.ranges().size(), c.ranges) << c.before;
    }
}

TEST(RangeSet, InsertSetAndContains)
{
    RangeSet a{String("1-3")};
    // Inserting a whole set does join 4-5 to 1-3, unlike inserting a range that touches only the
    // one before.
    a.insert(RangeSet{String("7,4-5")});
    EXPECT_EQ(a.write().str(), "1-5,7");
    EXPECT_TRUE(a.contains(5));
    EXPECT_FALSE(a.contains(6));
    a.clear();
    EXPECT_TRUE(a.empty());
}

TEST(RangeSet, CountingQueries)
{
    RangeSet marks{String("3-4,8")};
    // Ten numbers less the members 3, 4 and 8 leave 7.
    EXPECT_EQ(marks.missing(1, 10), 7);
    EXPECT_EQ(RangeSet().missing(1, 10), 10);

    RangeSet set{String("1-5,8-9")};
    // The bound itself is not counted: above 3 lie 4, 5, 8 and 9.
    EXPECT_EQ(set.countabove(3), 4);
    EXPECT_EQ(set.countabove(5), 2);
    EXPECT_EQ(set.countabove(0), 7);
    EXPECT_EQ(set.countabove(9), 0);
}

TEST(RangeSet, NextAndPreviousMember)
{
    RangeSet set{String("1-5,8-9")};
    EXPECT_EQ(set.nextmember(4), 5);
    EXPECT_EQ(set.nextmember(5), 8);
    // Past the last member the answer is that member again, so a caller stepping forward must
    // notice that the value no longer changes.
    EXPECT_EQ(set.nextmember(9), 9);
    EXPECT_EQ(set.nextmember(-3), 1);
    EXPECT_EQ(set.previousmember(8), 5);
    EXPECT_EQ(set.previousmember(9), 8);
    EXPECT_EQ(set.previousmember(1), 1);
    EXPECT_EQ(set.previousmember(20), 9);
    // An empty set answers 0, which can also be a real member; empty() tells them apart.
    EXPECT_EQ(RangeSet().nextmember(3), 0);
    EXPECT_EQ(RangeSet().previousmember(3), 0);
}

TEST(RangeSet, KeepsItsInvariantsWhateverItParses)
{
    // Inverted ranges are dropped while their neighbours stay, and numbers too large for an int
    // stop at 2147483647. In "-3-5" the upper end is the 3, and the rest is ignored.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"5-3", ""},
        {"0--10", ""},
        // A leading "-" is the range's dash: "-1" is the range from -1 to 1.
        {"-1", "0-1"},
        {"-3-5", "0-3"},
        {"7,5-3,9", "7,9"},
        {"4294967297", "2147483647"},
        {"1-99999999999999", "1-2147483647"},
        {"-9223372036854775808-2", "0-2147483647"},
        {"2147483647,2147483646", "2147483646,2147483647"},
    };
    for (const Case& c : cases) {
        RangeSet set{String(c.text)};
        EXPECT_EQ(set.write().str(), c.written) << c.text;
        set.insert(-1);
        set.insert(-5, -2);
        set.insert(9, 8);
        EXPECT_EQ(set.write().str(), c.written) << c.text << ": nothing negative or inverted goes in";
        EXPECT_FALSE(set.contains(-1));
    }
    EXPECT_TRUE(RangeSet(-4).empty());
    RangeSet straddling;
    // A range that is only partly negative is trimmed to start at 0, not refused.
    straddling.insert(-3, 2);
    EXPECT_EQ(straddling.write().str(), "0-2");
}
