#include <gtest/gtest.h>

#include <sstream>

#include "bellvar/bellmenu.h"
#include "engine/debuglog.h"
#include "engine/factory.h"
#include "engine/infoline.h"
#include "engine/messages.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "gopher/gopherleaf.h"
#include "gopher/gophermenu.h"
#include "gopher/gopherquery.h"
#include "gopher/gophersearch.h"
#include "gopher/phonebook.h"
#include "gopher/telnetitem.h"
#include "mail/mailfolder.h"
#include "news/newsmenu.h"
#include "tests/support/casenames.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

enum class Made { none, menu, search, document, phonebook, telnet, info, ftpmenu, ftpfile, mailfolder, news, topics };

Made classof(const Node* node)
{
    if (!node)
        return Made::none;
    if (dynamic_cast<const GopherSearch*>(node))
        return Made::search;
    if (dynamic_cast<const GopherMenu*>(node))
        return Made::menu;
    if (dynamic_cast<const GopherLeaf*>(node))
        return Made::document;
    if (dynamic_cast<const PhoneBook*>(node))
        return Made::phonebook;
    if (dynamic_cast<const TelnetItem*>(node))
        return Made::telnet;
    if (dynamic_cast<const InfoLine*>(node))
        return Made::info;
    if (dynamic_cast<const FTP*>(node))
        return Made::ftpmenu;
    if (dynamic_cast<const FTPLeaf*>(node))
        return Made::ftpfile;
    if (dynamic_cast<const MailFolder*>(node))
        return Made::mailfolder;
    if (dynamic_cast<const NewsMenu*>(node))
        return Made::news;
    if (dynamic_cast<const BellMenu*>(node))
        return Made::topics;
    return Made::none;
}

struct FactoryCase {
    const char* line;
    Made made;
    const char* annotation;
    int kind;
};

// The menu line, its tabs and other control bytes escaped.
void PrintTo(const FactoryCase& c, std::ostream* out)
{
    *out << testing::PrintToString(std::string(c.line));
}

class FactoryTest : public ::testing::TestWithParam<FactoryCase> {
protected:
    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_P(FactoryTest, MakesTheClassTheTypeCharacterNames)
{
    const FactoryCase& c = GetParam();
    std::unique_ptr<Node> node = makeobject(Command(op::none, c.line), nullptr);
    ASSERT_EQ(classof(node.get()), c.made) << c.line;
    if (!node)
        return;
    EXPECT_EQ(node->annotation(), c.annotation);
    EXPECT_EQ(node->kind(), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FactoryTest,
    ::testing::Values(
        FactoryCase{"1Main Menu\t/\thost\t8337", Made::menu, "...", 1},
        FactoryCase{"0Readme\t/readme.txt\thost\t70", Made::document, "", 1},
        FactoryCase{"5Setup\t/setup.exe\thost\t70", Made::document, " <MSDOS Binary>", 3},
        FactoryCase{"9Tool\t/tool\thost\t70", Made::document, " <Unix Binary>", 4},
        FactoryCase{"sBell\t/bell.au\thost\t70", Made::document, " <)", 5},
        FactoryCase{"gLogo\t/logo.gif\thost\t70", Made::document, " <GIF>", 6},
        FactoryCase{"hPage\t/page.html\thost\t70", Made::document, " <HMTL>", 7},
        FactoryCase{"MLetter\t/letter\thost\t70", Made::document, " <MIME>", 8},
        FactoryCase{"IPhoto\t/photo.jpg\thost\t70", Made::document, " <Image>", 9},
        FactoryCase{"2Phones\t\thost\t105", Made::phonebook, " <Phonebook>", 1},
        FactoryCase{"7Index\t/find\thost\t70", Made::search, "  <?>", 1},
        FactoryCase{"8Library\t\tlibrary\t23", Made::telnet, "  <Telnet>", 1},
        FactoryCase{"iWelcome\t\terror.host\t1", Made::info, "", 1},
        FactoryCase{"CBellvar topics\t[pub]*\thost\t8338", Made::topics, "...", 1},
        // Selectors of other families are not Gopher objects; an FTP file's
        // kind comes from its name, not from the type character.
        FactoryCase{"0File\tftp:site@/f\thost\t70", Made::ftpfile, "", 1},
        FactoryCase{"0File\t0ftp:site@/f.zip\thost\t70", Made::ftpfile, " <MSDOS Binary>", 3},
        FactoryCase{"9Tool\tftp:site@/tool\thost\t70", Made::ftpfile, "", 1},
        FactoryCase{"gMap\t0ftp:site@/map.gif\thost\t70", Made::ftpfile, " <Image>", 9},
        FactoryCase{"sBell\tftp:site@/bell.au\thost\t70", Made::ftpfile, " <)", 5},
        FactoryCase{"1Dir\tftp:site@/\thost\t70", Made::ftpmenu, "...", 1},
        FactoryCase{"1Dir\t1ftp:site@/\thost\t70", Made::ftpmenu, "...", 1},
        FactoryCase{"0File\t1ftp:site@/f\thost\t70", Made::document, "", 1},
        FactoryCase{"1Dir\t0ftp:site@/\thost\t70", Made::menu, "...", 1},
        FactoryCase{"fFile\tsite@/notes.ps\thost\t21", Made::ftpfile, " <PostScript>", 11},
        FactoryCase{"1Inbox\tmail:\thost\t70", Made::mailfolder, "...", 1},
        FactoryCase{"1Folder\t1mail:/var/mail/old\thost\t70", Made::mailfolder, "...", 1},
        FactoryCase{"1Write to us\tmail:send:desk@campus\t\t", Made::mailfolder, "...", 1},
        // Only type 1 lines are folders; "Mail:" is not "mail:".
        FactoryCase{"0Note\tmail:inbox\thost\t70", Made::document, "", 1},
        FactoryCase{"1Elsewhere\tMail:inbox\thost\t70", Made::menu, "...", 1},
        FactoryCase{"uUseNet\t[sub]*\thost\t119", Made::news, "...", 1},
        FactoryCase{"uUseNet\tusenet:comp.ai\thost\t119", Made::news, "...", 1},
        FactoryCase{"1UseNet\tusenet:[unr]*\thost\t70", Made::news, "...", 1},
        FactoryCase{"1Not news\tUSENET:comp.ai\thost\t70", Made::menu, "...", 1},
        // Case matters in the prefix tests.
        FactoryCase{"1Dir\tFTP:site\thost\t70", Made::menu, "...", 1},
        FactoryCase{"3Error\t\terror.host\t1", Made::none, "", 1},
        FactoryCase{"", Made::none, "", 1}),
    [](const testing::TestParamInfo<FactoryCase>& info) { return testname(info.param.line); });

TEST(GopherAddressTest, TheFifthFieldMarksGopherPlusAndQueryItems)
{
    TempDir dir;
    ScriptedFrontEnd fe;
    struct Case {
        const char* line;
        std::uint16_t plus;
        std::uint16_t query;
    };
    const Case cases[] = {
        {"0Plain\t/p\thost\t70", 0, 0},
        {"0Plus\t/p\thost\t70\t+", 1, 0},
        {"0Ask\t/q\thost\t70\t?", 1, 1},
        {"0Ask later\t/q\thost\t70\t?query", 1, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Node> node = makeobject(Command(op::none, c.line), nullptr);
        auto* leaf = dynamic_cast<GopherLeaf*>(node.get());
        ASSERT_NE(leaf, nullptr) << c.line;
        EXPECT_EQ(leaf->address().selector, c.line[1] == 'A' ? "/q" : "/p") << c.line;
        EXPECT_EQ(leaf->address().host, "host") << c.line;
        EXPECT_EQ(leaf->address().port, 70) << c.line;
        EXPECT_EQ(leaf->address().gopherplus, c.plus) << c.line;
        EXPECT_EQ(leaf->address().query, c.query) << c.line;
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

    EXPECT_EQ(makeobject(Command(op::none, "Zstrange\tx\th\t70"), nullptr), nullptr);
    // The prefix tests are on the exact bytes.
    auto menu = makeobject(Command(op::none, "1Upper\tFTP:site\th\t70"), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->name().str(), "Upper");
    EXPECT_EQ(makeobject(Command(op::none, ""), nullptr), nullptr);
    closedebuglog();
    std::string log = readfile("debug.out");
    EXPECT_NE(log.find("Cannot create object of type Z\n"), std::string::npos);
}
