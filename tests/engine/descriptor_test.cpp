#include <gtest/gtest.h>

#include "engine/descriptor.h"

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

