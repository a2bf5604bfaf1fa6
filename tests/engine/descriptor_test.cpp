/*
 * Checks how one tab-separated menu line is taken apart and turned into an object. The first test
 * reads only the address fields behind the name, and the second passes whole lines to makeobject,
 * where the first character selects the type. Lines that yield no object must return null, and for
 * an unknown type the debug log must name it.
 */
#include <gtest/gtest.h>

#include "engine/debuglog.h"
#include "engine/descriptor.h"
#include "engine/factory.h"
#include "engine/node.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

TEST(Descriptor, AddressFields)
{
    struct Case {
        const char* descriptor;
        const char* selector;
        const char* host;
        int port;
        int plus;
        // A trailing "?" sets this and gopherplus together, while "+" sets gopherplus alone.
        // Missing fields read as empty text or 0.
        int query;
    } cases[] = {
        {"Main Menu\t/\thost.example\t8337", "/", "host.example", 8337, 0, 0},
        {"Doc\t0/doc\th\t70\t+", "0/doc", "h", 70, 1, 0},
        {"Ask\tq\th\t70\t?", "q", "h", 70, 1, 1},
        {"Only a name", "", "", 0, 0, 0},
        {"N\tsel", "sel", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        ItemAddress a = ItemAddress::read(c.descriptor);
        EXPECT_EQ(a.selector.str(), c.selector) << c.descriptor;
        EXPECT_EQ(a.host.str(), c.host) << c.descriptor;
        EXPECT_EQ(a.port, c.port) << c.descriptor;
        EXPECT_EQ(a.gopherplus, c.plus) << c.descriptor;
        EXPECT_EQ(a.query, c.query) << c.descriptor;
    }
}

TEST(Factory, InformationLinesAndUnknownTypes)
{
    TempDir dir;
    opendebuglog();
    auto info = makeobject(Command(op::none, "iWelcome to campus\t\terror.host\t1"), nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name().str(), "Welcome to campus");
    EXPECT_FALSE(info->selectable());
    EXPECT_EQ(info->number(), 0);

    // An unknown type returns null and leaves a log line, which is checked at the end.
    EXPECT_EQ(makeobject(Command(op::none, "Zstrange\tx\th\t70"), nullptr), nullptr);
    // The prefix tests are on the exact bytes.
    auto menu = makeobject(Command(op::none, "1Upper\tFTP:site\th\t70"), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->name().str(), "Upper");
    EXPECT_EQ(makeobject(Command(op::none, ""), nullptr), nullptr);
    // Closed before the file is read back, so that everything logged is in it.
    closedebuglog();
    std::string log = readfile("debug.out");
    EXPECT_NE(log.find("Cannot create object of type Z\n"), std::string::npos);
}
