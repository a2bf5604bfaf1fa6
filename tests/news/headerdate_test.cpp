#include <gtest/gtest.h>

#include <cstdint>

#include "news/headerdate.h"
#include "tests/support/zone.h"

namespace {

struct DateCase {
    const char* text;
    std::int64_t seconds;
};

// 1993-09-06 12:00:00 UTC, as servers old and new have written it.
constexpr std::int64_t noon = 747316800;

const DateCase datecases[] = {
    {"Mon, 6 Sep 1993 08:00:00 -0400", noon},
    {"Mon, 06 Sep 1993 13:30:00 +0130", noon},
    {"6 Sep 1993 12:00 GMT", noon},
    {"  Monday, 6 September 1993 12:00:00 UT", noon},
    {"Mon, 6 Sep 93 05:00:00 PDT", noon},
    {"mon, 6 sep 1993 07:00:00 est (Eastern)", noon},
    {"Mon, 6 Sep 1993 12:00:00 XYZ", noon},
    {"Mon, 6 Sep 1993 12:00:00", noon},
    {"Sun, 5 Sep 1993 23:00:00 +0100", noon - 14 * 3600},
    {"Fri, 31 Dec 49 23:59:59 +0000", 2524607999},
    {"Tue, 29 Feb 2000 00:00:60 +0000", 951782460},
    // A year of three digits counts from 1900, as old software wrote it.
    {"Mon, 6 Sep 093 12:00:00 +0000", noon},
    // No date, or none this reader can place.
    {"", 0},
    {"yesterday", 0},
    {"Mon, 6 Sep 1993", 0},
    {"Mon, 6 Sep 1993 12", 0},
    {"Mon, 32 Sep 1993 12:00:00 +0000", 0},
    {"Mon, 6 Sepx 1993 25:00:00 +0000", 0},
    {"Mon, 6 Foo 1993 12:00:00 +0000", 0},
    {"Mon, 6 Sep 1993 12:61:00 +0000", 0},
    {"Thu, 1 Jan 1970 00:00:00 +0100", 0},
    {"Wed, 31 Dec 50 12:00:00 +0000", 0},
};

}

TEST(HeaderDateTest, DatesAsServersWriteThemAndWhatIsNone)
{
    for (const DateCase& c : datecases)
        EXPECT_EQ(headerdate(c.text), c.seconds) << c.text;
}

TEST(HeaderDateTest, TheShortDateIsLocalTime)
{
    Zone zone("EST5");
    EXPECT_EQ(shortdate(noon).str(), "1993-09-06 07:00");
    EXPECT_EQ(shortdate(noon - 13 * 3600).str(), "1993-09-05 18:00");
}
