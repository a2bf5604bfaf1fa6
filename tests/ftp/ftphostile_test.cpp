#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/cancel.h"
#include "engine/messages.h"
#include "ftp/ftpmenu.h"
#include "menus/menu.h"
#include "net/sockstream.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/hostile.h"

using namespace ftpscript;
using hostile::Clock;
using hostile::written;

namespace {

struct ListingFlood {
    const char* name;
    // What the data connection repeats without end.
    std::string flood;
    // Cancel once this much was sent; 0: no Cancel.
    std::uint64_t pressat;
    bool fetched;
    // The message left pending, and the one shown at once.
    std::string error;
    std::string shown;
    // At least this many items, or exactly maxitems when full.
    int items;
};

class FTPListingFlood : public FTPTest, public ::testing::WithParamInterface<ListingFlood> {};

}

// A listing without end stops at Cancel, a full menu or an overlong line,
// keeps what arrived, and never waits for the server's verdict: the next
// fetch logs in on a fresh connection.
TEST_P(FTPListingFlood, StopsKeepsWhatArrivedAndTheNextFetchWorks)
{
    const ListingFlood& c = GetParam();
    FakeScript endless = login() + FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"),
                                              fake::expect("NLST -LF /pub/"), fake::send("150 Here it comes\r\n"),
                                              fake::flooddata(c.flood)};
    FakeServer server({endless, login() + listing("/pub/", "again\r\n")}, {});
    std::unique_ptr<FTP> menu = directory(server, "/pub/");
    auto start = Clock::now();
    bool fetched = hostile::fetchwithcancel(server, c.pressat, [&menu] { return menu->fetch(); });
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(fetched, c.fetched);
    EXPECT_EQ(errorpending() ? messagetext().str() : std::string(), c.error);
    EXPECT_EQ(fe.messages, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    if (c.items == Menu::maxitems)
        EXPECT_EQ(menu->count(), Menu::maxitems);
    else
        EXPECT_GE(menu->count(), c.items);
    EXPECT_TRUE(written().empty());

    clearmessages();
    menu->release();
    ASSERT_TRUE(menu->fetch()) << messagetext().str();
    ASSERT_EQ(menu->count(), 1);
    EXPECT_EQ(menu->item(0)->name(), "again");
    menu.reset();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(transcript(server, 1), sentlogin() + lines({"PORT <port>", "NLST -LF /pub/", "QUIT"}));
    EXPECT_TRUE(written().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Endless, FTPListingFlood,
    testing::Values(ListingFlood{"CancelAfterItems", "a-file-with-a-longer-name.txt\r\n", 16u << 20, true, "Not all menu items retrieved",
                                 "", 1000},
                    ListingFlood{"OneEndlessLine", "x", 0, false, "", sockstream::overlongmessage().str(), 0},
                    ListingFlood{"FullMenu", "f\r\n", 0, true, Menu::fullmessage().str(), "", Menu::maxitems}),
    [](const auto& info) { return std::string(info.param.name); });

// The control connection's greeting without end: a continued reply stops at
// Cancel, one endless line at its cap.
TEST_F(FTPTest, AnEndlessGreetingStops)
{
    struct Case {
        const char* name;
        std::string flood;
        bool cancel;
        std::string error;
        std::vector<std::string> shown;
    };
    for (const Case& c : {Case{"ContinuedWithoutEnd", "220-still greeting\r\n", true, "Connection aborted by user", {}},
                          Case{"OneEndlessLine", "220 x", false, "Could not connect: bad connect message from FTP server",
                               {sockstream::overlongmessage().str()}}}) {
        clearmessages();
        fe.messages.clear();
        FakeServer server({{fake::flood(c.flood)}}, {});
        std::unique_ptr<FTP> menu = directory(server, "/pub/");
        SCOPED_TRACE(c.name);
        bool fetched =
            hostile::fetchwithcancel(server, c.cancel ? hostile::floodbytes : 0, [&menu] { return menu->fetch(); });
        EXPECT_FALSE(fetched) << c.name;
        EXPECT_EQ(messagetext().str(), c.error) << c.name;
        EXPECT_EQ(fe.messages, c.shown) << c.name;
        EXPECT_EQ(server.received(), "") << c.name;
        EXPECT_TRUE(written().empty()) << c.name;
    }
}
