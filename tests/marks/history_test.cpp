#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "marks/history.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

String place(std::size_t n)
{
    return "1Menu " + String(std::to_string(n)) + "\t/m" + String(std::to_string(n)) + "\tlocalhost\t8337";
}

}

TEST(History, KeepsTheNewestPlacesUpToItsLimitAndMovesAPlaceOpenedAgainToTheFront)
{
    TempDir dir;
    for (std::size_t n = 0; n < history::limit + 5; ++n)
        history::record(place(n));
    std::vector<String> places = history::places();
    ASSERT_EQ(places.size(), history::limit);
    EXPECT_EQ(places.front(), place(history::limit + 4));
    EXPECT_EQ(places.back(), place(5));

    history::record(place(50));
    places = history::places();
    EXPECT_EQ(places.size(), history::limit);
    EXPECT_EQ(places[0], place(50));
    EXPECT_EQ(places[1], place(history::limit + 4));
    // What has no descriptor is no place.
    history::record(String());
    EXPECT_EQ(history::places(), places);
}

TEST(History, TheListOpensOnEveryPlaceNewestFirstAndSkipsBrokenLines)
{
    TempDir dir;
    ScriptedFrontEnd fe;
    writefile("history.CNF", "1Old\t/old\tlocalhost\t70\ncut sho\n0New\t/new.txt\tlocalhost\t70\n");
    Node* list = dispatch(Command(op::history));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name(), "History");
    EXPECT_EQ(fe.active()->rows, (std::vector<std::string>{" New", " Old..."}));
}
