#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <typeinfo>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/factory.h"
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

// An empty error means the fetch should succeed, and then rows, panel and numbers are compared.
// Otherwise only the message, the null result and the empty item list count.
struct MenuCase {
    const char* name;
    // The reply; "@" stands for the host and port fields of an item.
    std::string reply;
    std::vector<std::string> rows;
    // Text of the information lines, each put after a line break, so a single "Welcome" gives
    // "\r\nWelcome".
    std::string panel;
    // Covers information lines too, which have number 0 and no row. In the first case three rows
    // go with the four numbers 1, 0, 2 and 3.
    std::vector<int> numbers;
    std::string error;
};

using casenames::PrintTo;

// Turns "/a@" into "/a", a tab, "gopher.campus", a tab and "70". Going through the text by
// character keeps zero bytes, but a reply cannot contain a literal "@".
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
        // Messages from the previous seed would otherwise be taken for messages of this one.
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
            // Items read before the error are dropped as well: one case sends an information line
            // first and still ends with none.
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

namespace {

// What a row's object says of itself, for comparing one made straight from
// a reply line with the one a menu makes again from the line it kept.
struct ItemFacts {
    std::string cls;
    std::string name;
    char type;
    std::string annotation;
    int number;
    bool selectable;
    int kind;
    std::string descriptor;
    bool operator==(const ItemFacts&) const = default;
};

void PrintTo(const ItemFacts& f, std::ostream* out)
{
    *out << f.cls << " '" << f.name << "' " << f.type << " '" << f.annotation << "' #" << f.number
               << (f.selectable ? " selectable" : "") << " kind " << f.kind << " " << f.descriptor;
}

ItemFacts facts(const Node& n)
{
    return {typeid(n).name(), n.name().str(), n.type(), std::string(n.annotation()), n.number(), n.selectable(),
            n.kind(), n.descriptor().str()};
}

}

TEST(GopherMenuRows, ARowMadeFromItsKeptLineEqualsTheObjectTheReplyLineMakes)
{
    clearmessages();
    cancel::reset();
    TempDir dir;
    ScriptedFrontEnd fe;
    const std::vector<std::string> lines = {
        "0Plain\t/p@",
        "1Sub menu\t/s@\t+",
        "7Find\t/f@",
        "0Ask\t/q@\t?",
        "hWeb\tURL:http://example.org/",
        "8Telnet\t\tcampus.example\t23",
        "2Phones\t/ph@",
        "iAn information line\t\terror.host\t1",
        "IPic ture\t/p.gif@",
        "0NoFieldsAtAll",
        "9\t/nameless@",
        "0Extra\t/e@\t+\textra\tmore",
        "sSound\t/s.au@",
        "hPage\t/page.html@",
        "hOther web\tURL:gopher://example.org/",
        "1Second menu\t/s2@",
    };
    std::string reply;
    for (const std::string& l : lines)
        reply += expand(l) + "\r\n";
    FakeServer server({answer(reply + ".\r\n")}, split());
    auto* menu = new GopherMenu(nullptr, "Main Menu\t/campus" + at(server), true);
    ScriptedWindow* w = fe.show(menu);
    ASSERT_EQ(menu->current(nocommand()), menu);
    ASSERT_EQ(menu->count(), static_cast<int>(lines.size()));
    std::vector<std::string> shown = w->rows;
    std::string panel = w->panel;

    GopherMenu other(nullptr, "Other\t/o\th\t70", true);
    std::vector<std::string> rows;
    int numbered = 0;
    for (int i = 0; i < menu->count(); ++i) {
        std::string line = expand(lines[static_cast<std::size_t>(i)]);
        std::unique_ptr<Node> direct = makeobject(line[0], String(line.substr(1)), &other);
        ASSERT_NE(direct, nullptr) << line;
        if (direct->selectable()) {
            direct->setnumber(++numbered);
            rows.push_back(direct->type() + direct->name().str() + std::string(direct->annotation()));
        }
        Node* remade = menu->item(i);
        EXPECT_EQ(facts(*remade), facts(*direct)) << line;
        EXPECT_EQ(remade->parent(), menu) << line;
        EXPECT_EQ(menu->item(i), remade) << "made once, then kept";
    }
    EXPECT_EQ(shown, rows) << "the rows shown before any object was made";
    EXPECT_EQ(panel, "\nAn information line");
    // Shown again from the objects now made, the menu looks the same.
    menu->display();
    EXPECT_EQ(w->rows, shown);
    EXPECT_EQ(w->panel, panel);
    fe.closewindow(w);
}

TEST(GopherMenuRows, NamesNotInUtf8AreShownAndMadeInUtf8)
{
    clearmessages();
    cancel::reset();
    TempDir dir;
    ScriptedFrontEnd fe;
    FakeServer server({answer(expand("0Caf\xe9\t/c@\r\niR\xe9sum\xe9\t\th\t1\r\n0Plain\t/p@\r\n.\r\n"))}, split());
    auto* menu = new GopherMenu(nullptr, "Main Menu\t/campus" + at(server), true);
    ScriptedWindow* w = fe.show(menu);
    ASSERT_EQ(menu->current(nocommand()), menu);
    EXPECT_EQ(w->rows, (std::vector<std::string>{" Caf\xc3\xa9", " Plain"}));
    EXPECT_EQ(w->panel, "\nR\xc3\xa9sum\xc3\xa9");
    EXPECT_EQ(menu->item(0)->name().str(), "Caf\xc3\xa9");
    EXPECT_EQ(menu->item(1)->name().str(), "R\xc3\xa9sum\xc3\xa9");
    EXPECT_EQ(menu->item(2)->name().str(), "Plain");
    EXPECT_EQ(menu->item(2)->number(), 2);
    fe.closewindow(w);
}
