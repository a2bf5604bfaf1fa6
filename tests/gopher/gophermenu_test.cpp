#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "gopher/gophermenu.h"
#include "gopher/gopherlocation.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/casenames.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;

namespace {

constexpr unsigned seeds[] = {1, 7, 1994};

struct MenuCase {
    const char* name;
    // The reply; "@" stands for the host and port fields of an item.
    std::string reply;
    std::vector<std::string> rows;
    std::string panel;
    std::vector<int> numbers;
    std::string error;
};

using casenames::PrintTo;

std::string expand(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '@' ? std::string("\tgopher.campus\t70") : std::string(1, c);
    return out;
}

class GopherMenuFetch : public ::testing::TestWithParam<MenuCase> {
protected:
    void SetUp() override { clearmessages(); cancel::reset(); }
    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_P(GopherMenuFetch, TurnsReplyLinesIntoNumberedItems)
{
    const MenuCase& c = GetParam();
    for (unsigned seed : seeds) {
        clearmessages();
        fe.messages.clear();
        FakeServer server({answer(expand(c.reply))}, split(seed));
        auto* menu = new GopherMenu(nullptr, "Main Menu\t/campus" + at(server), true);
        ScriptedWindow* w = fe.show(menu);
        Node* result = menu->current(nocommand());
        EXPECT_EQ(server.receivedall(), std::vector<std::string>{"/campus\r\n"}) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(result, menu) << c.name;
            EXPECT_EQ(w->rows, c.rows) << c.name << " seed " << seed;
            EXPECT_EQ(w->panel, c.panel) << c.name;
            std::vector<int> numbers;
            for (int i = 0; i < menu->count(); ++i)
                numbers.push_back(menu->item(i)->number());
            EXPECT_EQ(numbers, c.numbers) << c.name;
            EXPECT_TRUE(fe.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(result, nullptr) << c.name;
            EXPECT_EQ(fe.messages, std::vector<std::string>{c.error}) << c.name;
            EXPECT_EQ(menu->count(), 0) << c.name;
        }
        fe.closewindow(w);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GopherMenuFetch,
    ::testing::Values(
        MenuCase{"ItemsAndAnInformationLine",
                 "0About\t/about@\r\niWelcome\t\terror.host\t1\r\n1Library\t/lib@\r\n9Tool\t/tool@\r\n.\r\n",
                 {" About", " Library...", " Tool <Unix Binary>"}, "\nWelcome", {1, 0, 2, 3}, ""},
        MenuCase{"DotEndsTheMenuEvenWhenMoreFollows", "0A\t/a@\r\n.\r\n0B\t/b@\r\n", {" A"}, "", {1}, ""},
        MenuCase{"EmptyLinesAndUnknownTypesAreSkipped", "0A\t/a@\r\n\r\n\r\nxOdd\t/x@\r\n0B\t/b@\r\n.\r\n",
                 {" A", " B"}, "", {1, 2}, ""},
        MenuCase{"EndOfConnectionWithoutDot", "0A\t/a@\n0B\t/b@", {" A", " B"}, "", {1, 2}, ""},
        MenuCase{"LeadingDotIsRemoved", ".0Dotted\t/d@\r\n.\r\n", {" Dotted"}, "", {1}, ""},
        MenuCase{"GopherPlusHeaderIsNoItem", "+-2\r\n0A\t/a@\t+\r\n", {" A"}, "", {1}, ""},
        MenuCase{"ErrorAmongInformationLines", "iCampus\t\th\t1\r\n3Not found\t\terror.host\t1\r\n.\r\n", {}, "",
                 {}, "Could not retrieve menu Not found"},
        MenuCase{"ClosedMidLine", "0A\t/a@\r\n0Broken\t/b", {" A", " Broken"}, "", {1, 2}, ""},
        MenuCase{"NulBytesStayInTheName", std::string("0A\0B\t/a@\r\n.\r\n", 13), {std::string(" A\0B", 4)}, "",
                 {1}, ""},
        MenuCase{"AMegabyteInformationLine", "i" + std::string(1 << 20, 'x') + "\t\th\t1\r\n0A\t/a@\r\n.\r\n",
                 {" A"}, "\n" + std::string(1 << 20, 'x'), {0, 1}, ""},
        MenuCase{"NoItemsAtAll", ".\r\n", {}, "", {}, "No items available"},
        MenuCase{"EmptyReply", "", {}, "", {}, "No items available"},
        MenuCase{"ErrorReply", "-Access denied\r\n", {}, "", {}, "Could not retrieve menu -Access denied"},
        MenuCase{"ServerErrorLine", "3'/campus' does not exist\t\terror.host\t1\r\n.\r\n", {}, "", {},
                 "Could not retrieve menu '/campus' does not exist"}),
    CaseName());
