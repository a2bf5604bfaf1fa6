#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/cancel.h"
#include "engine/factory.h"
#include "engine/messages.h"
#include "gopher/gopherleaf.h"
#include "gopher/gophermenu.h"
#include "gopher/gophersearch.h"
#include "gopher/phonebook.h"
#include "menus/menu.h"
#include "net/copiers.h"
#include "net/sockstream.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/files.h"
#include "tests/support/hostile.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;
using Clock = std::chrono::steady_clock;
using hostile::Presser;
using hostile::written;

namespace {

class HostileServer : public gopherscript::FetchTest {};

// The first character of the line decides the class: "1" comes back as a GopherMenu, "0" and "9"
// as a GopherLeaf.
std::unique_ptr<Node> item(const std::string& line)
{
    return makeobject(Command(op::none, line), nullptr);
}

// T has to fit the line's first character, such as GopherSearch for "7" and PhoneBook for "2"; the
// tests use the result without looking for null.
template <typename T> std::unique_ptr<T> itemas(const std::string& line)
{
    std::unique_ptr<Node> made = item(line);
    return std::unique_ptr<T>(dynamic_cast<T*>(made.release()));
}

struct FloodCase {
    // Becomes the end of the test's name, so it must stay alphanumeric.
    const char* name;
    // The menu line of the item, with "@" for the server's host and port.
    std::string line;
    // The request line expected from the client, without its closing CRLF.
    std::string request;
    // Sent once before the flood.
    std::string head;
    std::string flood;
    // What the local copy holds: repeats of this, and nothing else.
    std::string unit;
    // The message expected to be pending afterwards; empty where the cut passes without one.
    std::string error;
};

std::string placed(std::string line, const FakeServer& server)
{
    std::size_t at = line.find('@');
    return line.replace(at, 1, gopherscript::at(server));
}

class EndlessReply : public HostileServer, public ::testing::WithParamInterface<FloodCase> {};

}

TEST_P(EndlessReply, CancelStopsItAtOnceAndKeepsWhatArrived)
{
    const FloodCase& c = GetParam();
    FakeServer server({{fake::until("\r\n"), fake::send(c.head), fake::flood(c.flood)}}, {});
    std::unique_ptr<Node> made = item(placed(c.line, server));
    ASSERT_TRUE(made);
    bool fetched = false;
    std::chrono::milliseconds stopped{};
    {
        Presser presser(server);
        if (auto* menu = dynamic_cast<GopherMenu*>(made.get()))
            fetched = menu->fetch();
        else
            fetched = dynamic_cast<GopherLeaf*>(made.get())->fetch(true);
        stopped = presser.since();
    }
    RecordProperty("stopms", static_cast<int>(stopped.count()));
    EXPECT_LT(stopped.count(), hostile::stoplimitms) << "Cancel took effect after " << stopped.count() << " ms";
    EXPECT_TRUE(fetched);
    EXPECT_EQ(server.received(), c.request + "\r\n");
    EXPECT_TRUE(fe.messages.empty());
    EXPECT_EQ(errorpending() ? messagetext().str() : std::string(), c.error);

    if (auto* menu = dynamic_cast<GopherMenu*>(made.get())) {
        EXPECT_GT(menu->count(), 1000);
        EXPECT_TRUE(written().empty());
        return;
    }
    auto* document = dynamic_cast<GopherLeaf*>(made.get());
    EXPECT_TRUE(cancel::pressed()) << "left for the engine to clear";
    ASSERT_EQ(written(), std::vector<std::string>{document->filename().str()});
    std::string copy = readfile(document->filename().str());
    EXPECT_GT(copy.size(), 1000000u);
    std::size_t whole = copy.size() - copy.size() % c.unit.size();
    EXPECT_EQ(copy.substr(0, whole), String::repeat(String(c.unit), static_cast<long>(whole / c.unit.size())).str());
    // Only a text's last line may be cut, and a binary's last block.
    EXPECT_EQ(copy.substr(whole), c.unit.substr(0, copy.size() - whole));
}

// The flood and unit columns differ where saving changes the bytes: a text's CRLF becomes a
// newline and "..x" loses its first dot, while a binary keeps every byte. The binary strings give
// their length, 5, because their leading zero byte would otherwise end them. The "+-1" head is
// missing from the unit since it must not reach the copy.
INSTANTIATE_TEST_SUITE_P(
    Fast, EndlessReply,
    testing::Values(
        FloodCase{"Text", "0Doc\t/text@", "/text", "", "text\r\n", "text\n", ""},
        FloodCase{"DottedText", "0Doc\t/dots@", "/dots", "", "..x\r\n", ".x\n", ""},
        FloodCase{"Binary", "9Doc\t/bin@", "/bin", "", std::string("\0\x01\xff\r\n", 5),
                  std::string("\0\x01\xff\r\n", 5), ""},
        FloodCase{"GopherPlusText", "0Doc\t/plus@\t+", "/plus\t+", "+-1\r\n", "line\r\n", "line\n", ""},
        FloodCase{"Menu", "1Menu\t/menu@", "/menu", "", "0Item\t/item\tgopher.campus\t70\r\n", "",
                  "Not all menu items retrieved"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileServer, AnEndlessLineIsRefusedWithAWordAndNothingElse)
{
    struct Case {
        const char* name;
        std::string line;
        std::string head;
        // Items kept from before the endless line.
        int items;
    };
    // The flood of "x" has no line end, and nobody presses Cancel here, so the client has to give
    // up by itself. An items value of -1 marks a document; only a positive value, a menu that
    // already has an item, makes the fetch succeed.
    for (const Case& c : {Case{"MenuOfOneLine", "1Menu\t/m@", "", 0},
                          Case{"AfterGoodItems", "1Menu\t/m@", "0Good\t/g\tgopher.campus\t70\r\n", 1},
                          Case{"DocumentHeader", "0Doc\t/d@\t+", "", -1},
                          Case{"DocumentFirstLine", "0Doc\t/d@", "", -1}}) {
        // The cases share one front end, and SetUp runs once for all of them, so the messages of
        // the case before are dropped here.
        clearmessages();
        fe.messages.clear();
        FakeServer server({{fake::until("\r\n"), fake::send(c.head), fake::flood("x")}}, {});
        std::unique_ptr<Node> made = item(placed(c.line, server));
        auto start = Clock::now();
        bool fetched;
        if (auto* menu = dynamic_cast<GopherMenu*>(made.get())) {
            fetched = menu->fetch();
            EXPECT_EQ(menu->count(), std::max(c.items, 0)) << c.name;
        } else {
            fetched = dynamic_cast<GopherLeaf*>(made.get())->fetch(true);
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << c.name;
        EXPECT_EQ(fetched, c.items > 0) << c.name;
        // The refusal is shown at once and exactly once, with nothing left pending to repeat it.
        EXPECT_EQ(fe.messages, std::vector<std::string>{sockstream::overlongmessage().str()}) << c.name;
        EXPECT_FALSE(errorpending()) << c.name << ": " << messagetext().str();
        EXPECT_TRUE(written().empty()) << c.name;
        // The line cap and what the sockets held when reading stopped.
        EXPECT_LT(server.flooded(), String::linelimit + 16u * 1024 * 1024) << c.name;
    }
}

TEST_F(HostileServer, AMenuWithoutEndStopsWhenFull)
{
    FakeServer server({{fake::until("\r\n"), fake::flood("0Item\t/i\th\t70\r\n")}}, {});
    auto menu = itemas<GopherMenu>("1Menu\t/m" + at(server));
    auto start = Clock::now();
    // Nothing cancels this fetch; it ends because the menu is full, and the items it holds make it
    // a success.
    EXPECT_TRUE(menu->fetch());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(menu->count(), Menu::maxitems);
    // Numbers start at 1 and indexes at 0, so the last item's number equals the limit.
    EXPECT_EQ(menu->item(Menu::maxitems - 1)->number(), Menu::maxitems);
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext(), Menu::fullmessage());
    EXPECT_TRUE(fe.messages.empty());
}

TEST_F(HostileServer, PortsOutsideTheRangeConnectNowhere)
{
    // Listens only to prove that nobody comes: a stray connection would show up in accepted().
    FakeServer server({{fake::until("\r\n"), fake::send("never\r\n")}}, {});
    // The values cover both sides of the 16-bit range, numbers too big for 64 bits, a word and an
    // empty field. Each must end up as port 0 in the message. Cutting to 16 bits would not do:
    // 99999 would turn into 34463, a port that could exist.
    for (const char* port : {"-9223372036854775808", "99999999999999999999999", "99999", "65536", "-1", "word",
                             "0", ""}) {
        clearmessages();
        std::string host = "\t127.0.0.1\t" + std::string(port);
        auto document = itemas<GopherLeaf>("0Doc\t/d" + host);
        EXPECT_FALSE(document->fetch(true)) << port;
        EXPECT_EQ(messagetext(), "Could not connect to 127.0.0.1 (0)") << port;
        auto menu = itemas<GopherMenu>("1Menu\t/m" + host);
        EXPECT_FALSE(menu->fetch()) << port;
        EXPECT_EQ(messagetext(), "Could not connect to 127.0.0.1 (0)") << port;
    }
    EXPECT_EQ(server.accepted(), 0u);
    EXPECT_TRUE(written().empty());
}

TEST_F(HostileServer, ASelectorNamingAWorkingFileIsNotProposedAsIs)
{
    // The selector's last part has the same name as this file, which must come through the save
    // unchanged.
    writefile("winmorlo.cnf", "BEGIN_HOSTS\n");
    FakeServer server({answer("from the server\r\n.\r\n")}, {});
    auto document = itemas<GopherLeaf>("0Doc\t/winmorlo.cnf" + at(server));
    fe.answersave("");
    document->save(nocommand());
    // The base name stays at eight characters: "_" goes in front of "winmorlo" and its last letter
    // drops off.
    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./_winmorl.cnf"});
    EXPECT_EQ(readfile("winmorlo.cnf"), "BEGIN_HOSTS\n");
    EXPECT_EQ(readfile("_winmorl.cnf"), "from the server\n");
    EXPECT_TRUE(fe.messages.empty());
}

TEST_F(HostileServer, ACopyCutOffByAResetSaysSo)
{
    // Type "0" is saved as text, with a plain newline, and type "9" byte for byte, so both ways of
    // copying are seen to notice the reset.
    for (char type : {'0', '9'}) {
        fe.statuses.clear();
        FakeServer server({{fake::until("\r\n"), fake::send("partial\r\n"), fake::reset()}}, {});
        auto document = itemas<GopherLeaf>(type + std::string("Doc\t/d") + at(server));
        ASSERT_TRUE(document->fetch(true)) << type;
        EXPECT_EQ(readfile(document->filename().str()), type == '0' ? "partial\n" : "partial\r\n") << type;
        ASSERT_FALSE(fe.statuses.empty());
        // The fetch succeeds with what arrived, so the cut is told in the status line and not as
        // an error.
        EXPECT_EQ(fe.statuses.back(), cutoffstatus) << type;
        EXPECT_FALSE(errorpending()) << type;
    }
    // An orderly end says nothing of the kind.
    fe.statuses.clear();
    FakeServer server({answer("whole\r\n")}, {});
    auto document = itemas<GopherLeaf>("9Doc\t/d" + at(server));
    ASSERT_TRUE(document->fetch(true));
    EXPECT_EQ(fe.statuses.back(), "");
}

TEST_F(HostileServer, ATabTypedIntoSearchWordsIsABlank)
{
    // Tabs separate the fields of a Gopher request, so a typed tab sent as it is would add a field
    // after the search words.
    FakeServer server({{fake::expect("/s\tword injected"), fake::send("0Hit\t/h\th\t70\r\n.\r\n")}}, {});
    auto search = itemas<GopherSearch>("7Search\t/s" + at(server));
    fe.answerline("word\tinjected");
    search->current(nocommand());
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    EXPECT_EQ(search->count(), 1);
}

TEST_F(HostileServer, ATabTypedIntoAPhoneBookFieldIsABlank)
{
    // The typed tabs arrive as blanks, and the two fields left empty, phone and address, are not
    // in the query at all.
    FakeServer server({{fake::expect("query name=ada lovelace email=a b return all"),
                        fake::send("102:1 match\r\n-1:1:ada\r\n200:done\r\n")}},
                      {});
    auto book = itemas<PhoneBook>("2Phones\t" + at(server));
    fe.answerform({1, {"ada\tlovelace", "", "a\tb", ""}, std::nullopt});
    Node* shown = book->current(nocommand());
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(fe.messages.empty());
}
