#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/handoff.h"
#include "tests/support/fakeprogram.h"
#include "tests/support/tempdir.h"

TEST(Handoff, OnlySafeWebAddressesAndHostsBecomeArguments)
{
    struct Case {
        const char* selector;
        const char* url;
    } web[] = {
        {"URL:https://library.example/a?b=c;d&e", "https://library.example/a?b=c;d&e"},
        {"URL:HTTP://Example.org/", "HTTP://Example.org/"},
        {"URL:https://example.org/ $(reboot)", ""},
        {"URL:-https://example.org/", ""},
        {"URL:file:///etc/passwd", ""},
        {"URL:javascript:alert(1)", ""},
        {"URL:https://example.org/\x1b[2J", ""},
        {"/about/index.html", ""},
    };
    for (const Case& c : web)
        EXPECT_EQ(handoff::weburl(c.selector), c.url) << c.selector;

    struct Host {
        char type;
        const char* host;
        std::uint16_t port;
        std::vector<std::string> command;
    } hosts[] = {
        {'8', "cat.example", 2323, {"telnet", "cat.example", "2323"}},
        {'8', "cat.example", 0, {"telnet", "cat.example", "23"}},
        {'T', "ibm.example", 23, {"tn3270", "ibm.example", "23"}},
        {'8', "-oProxyCommand=x", 23, {}},
        {'8', "cat.example -l root", 23, {}},
        {'8', "", 23, {}},
    };
    for (const Host& h : hosts)
        EXPECT_EQ(handoff::session(h.type, h.host, h.port).command, h.command) << h.host;
    EXPECT_EQ(handoff::session('8', "cat.example", 23).description(),
              "Telnet session to cat.example: telnet cat.example 23");
}

TEST(Handoff, SpawnPassesEachArgumentAsItIsWithoutAShell)
{
    TempDir dir;
    FakePrograms bin(dir.path() / "bin");
    bin.add("opener");
    ASSERT_TRUE(handoff::spawn({"opener", "a b", "$(touch pwned)", "'q'"}));
    EXPECT_EQ(bin.arguments("opener"), "a b\n$(touch pwned)\n'q'\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(handoff::spawn({"no-such-program-anywhere"}));
}
