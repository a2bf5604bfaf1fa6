#include <gtest/gtest.h>

#include <memory>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "tests/ftp/ftpscripts.h"

using namespace ftpscript;

namespace {

struct ListingCase {
    const char* name;
    // The path of the directory's menu line.
    const char* path;
    // The path the listing asks for.
    const char* listed;
    // The raw bytes of the data connection, line ends included.
    std::string data;
    // Each item as its row shows it, then the path it leads to.
    std::vector<std::pair<std::string, std::string>> items;
};

class FTPListing : public ::testing::WithParamInterface<ListingCase>, public FTPTest {};

// The row an item shows and the path it leads to.
std::pair<std::string, std::string> shown(const Node* node)
{
    // The type character comes first, which is why the expected rows start with a space.
    std::string row = node->type() + node->name().str() + std::string(node->annotation());
    if (const auto* menu = dynamic_cast<const FTP*>(node))
        return {row, menu->path().str()};
    if (const auto* file = dynamic_cast<const FTPLeaf*>(node))
        return {row, file->path().str()};
    // No expected path looks like this, so an item of the wrong type fails the comparison with a
    // readable text.
    return {row, "not an FTP item"};
}

}

TEST_P(FTPListing, ListsTheDirectoryAsItsItems)
{
    const ListingCase& c = GetParam();
    for (unsigned seed : {0u, 3u}) {
        FakeServer server({login() + listing(c.listed, c.data)}, {seed});
        std::unique_ptr<FTP> menu = directory(server, c.path);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->fetch()) << messagetext().str();
        EXPECT_FALSE(errorpending()) << messagetext().str();
        std::vector<std::pair<std::string, std::string>> items;
        // Items count from 1 for the user but from 0 in item(), and must point back to this very
        // menu.
        for (int i = 0; i < menu->count(); ++i) {
            items.push_back(shown(menu->item(i)));
            EXPECT_EQ(menu->item(i)->number(), i + 1);
            EXPECT_EQ(menu->item(i)->parent(), menu.get());
        }
        EXPECT_EQ(items, c.items) << c.name;
        // The fetch also settles the menu's own path: "/pub" has become "/pub/", and an empty path
        // "/".
        EXPECT_EQ(menu->path(), c.listed);
        // The menu is the connection's only user, so destroying it sends the QUIT that the script
        // ends with.
        menu.reset();
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(transcript(server), sentlogin() + lines({"PORT <port>", std::string("NLST -LF ") + c.listed, "QUIT"}));
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }
}

// A trailing "/" makes a menu; "*" and "@" are marks that vanish from name and path. Some servers
// repeat the directory in their entries, so when "/sub/" is listed both "/sub/deeper/" and
// "sub/deeper/" become "deeper". The slash is part of the match, which keeps "subway/" whole.
// Lines may end in a bare line feed, and a last line without any end still counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, FTPListing,
    ::testing::Values(
        ListingCase{"MarksMakeMenusAndFiles", "/pub", "/pub/",
                    "docs/\r\nREADME\r\nrun*\r\nlatest@\r\nnotes.txt\r\nmap.gif\r\nold.tar.Z\r\n",
                    {{" docs...", "/pub/docs/"},
                     {" README", "/pub/README"},
                     {" run", "/pub/run"},
                     {" latest", "/pub/latest"},
                     {" notes.txt", "/pub/notes.txt"},
                     {" map.gif <Image>", "/pub/map.gif"},
                     {" old.tar.Z <Unix Binary>", "/pub/old.tar.Z"}}},
        ListingCase{"EmptyPathListsTheRoot", "", "/", "pub/\r\n", {{" pub...", "/pub/"}}},
        ListingCase{"RepeatedListedPathIsDropped", "/sub/", "/sub/", "/sub/deeper/\r\n/sub/inner.txt\r\n",
                    {{" deeper...", "/sub/deeper/"}, {" inner.txt", "/sub/inner.txt"}}},
        ListingCase{"RepeatedPathWithoutItsSlashIsDropped", "/sub/", "/sub/", "sub/deeper/\r\nsub/inner.txt\r\n",
                    {{" deeper...", "/sub/deeper/"}, {" inner.txt", "/sub/inner.txt"}}},
        ListingCase{"RootEntriesWithALeadingSlash", "/", "/", "/pub/\r\n/welcome.msg\r\n",
                    {{" pub...", "/pub/"}, {" welcome.msg", "/welcome.msg"}}},
        ListingCase{"OtherPathsStay", "/sub/", "/sub/", "subway/\r\n", {{" subway...", "/sub/subway/"}}},
        ListingCase{"DotEntriesAreSkipped", "/", "/", ".\r\n..\r\n./\r\n../\r\nfile\r\n", {{" file", "/file"}}},
        ListingCase{"BlankLinesAndBareLineFeeds", "/", "/", "a\n\r\n\nb", {{" a", "/a"}, {" b", "/b"}}},
        ListingCase{"EmptyDirectory", "/empty/", "/empty/", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FTPTest, ListingFailuresSayWhy)
{
    struct Case {
        const char* name;
        FakeScript exchange;
        // What the client sends after its log-in.
        std::vector<std::string> sent;
        bool fetched;
        int items;
        // Null where the fetch must leave no error pending.
        const char* message;
    };
    const std::string ok = "226 Transfer complete\r\n";
    // What counts is whether the listing itself came through. A refusal or a missing data
    // connection gives no items and a failed fetch; a bad or missing end reply keeps the items and
    // only warns. Where the server closes the control connection itself, no QUIT reaches it. In
    // the last case a reply opened by "200-" runs past the stray line to "200 ", and a bare "226"
    // is enough to end the one opened by "226-".
    Case cases[] = {
        {"PortRefused",
         {fake::expectany(), fake::send("500 PORT not understood\r\n")},
         {"PORT <port>", "QUIT"},
         false,
         0,
         "Cannot get a listing of the menu"},
        {"ListingRefused",
         {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("NLST -LF /pub/"),
          fake::send("550 No such directory\r\n")},
         {"PORT <port>", "NLST -LF /pub/", "QUIT"},
         false,
         0,
         "Cannot get a listing of the menu"},
        {"NeverConnects",
         {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("NLST -LF /pub/"),
          fake::send("150 Here it comes\r\n"), fake::hang()},
         {"PORT <port>", "NLST -LF /pub/", "QUIT"},
         false,
         0,
         "Cannot create data connection"},
        {"EndOfTransferRefused", listing("/pub/", "a\r\nb\r\n", "426 Connection closed; transfer aborted\r\n"),
         {"PORT <port>", "NLST -LF /pub/", "QUIT"},
         true,
         2,
         "Warning: transfer was not entirely successful"},
        {"ControlClosedBeforeTheEnd",
         {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("NLST -LF /pub/"),
          fake::send("150 Here it comes\r\n"), fake::senddata("a\r\n"), fake::close()},
         {"PORT <port>", "NLST -LF /pub/"},
         true,
         1,
         "Warning: transfer was not entirely successful"},
        {"ContinuedRepliesWithStrayLines",
         {fake::expectany(), fake::send("200-PORT\r\nstray\r\n200 ok\r\n"), fake::expect("NLST -LF /pub/"),
          fake::send("150-Here\r\n  more text\r\n150 it comes\r\n"), fake::senddata("a\r\n"),
          fake::send("226-Done\r\n226\r\n")},
         {"PORT <port>", "NLST -LF /pub/", "QUIT"},
         true,
         1,
         nullptr},
    };
    for (Case& c : cases) {
        clearmessages();
        FakeServer server({login() + c.exchange}, {1});
        std::unique_ptr<FTP> menu = directory(server, "/pub/");
        EXPECT_EQ(menu->fetch(), c.fetched) << c.name;
        EXPECT_EQ(menu->count(), c.items) << c.name;
        if (c.message) {
            EXPECT_TRUE(errorpending()) << c.name;
            EXPECT_EQ(messagetext().str(), c.message) << c.name;
        } else {
            EXPECT_FALSE(errorpending()) << c.name << ": " << messagetext().str();
        }
        // Lets the hanging script go on, so that the QUIT sent by menu.reset() is read before the
        // server finishes.
        server.release();
        menu.reset();
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(transcript(server), sentlogin() + lines(c.sent)) << c.name;
    }
}

// A listing broken off by Cancel leaves its end-of-transfer reply unread; the
// menu's next fetch must not take that reply for the answer to its own
// commands, so it logs in again on a new connection.
TEST_F(FTPTest, CancelDuringAListing)
{
    struct Case {
        const char* name;
        const char* arrived;
        bool fetched;
        int items;
        const char* message;
    };
    const Case cases[] = {
        {"SomeLinesArrived", "docs/\r\nREADME\r\n", true, 2, "Not all menu items retrieved"},
        {"NothingArrived", "", false, 0, "Retrieval aborted by user."},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeScript broken = login() + FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"),
                                                 fake::expect("NLST -LF /pub/"), fake::send("150 Here it comes\r\n"),
                                                 fake::sendopen(c.arrived), fake::hang(),
                                                 fake::send("426 Transfer aborted\r\n")};
        FakeServer server({broken, login() + listing("/pub/", "again\r\n")}, {1});
        cancelwhenwaiting(fe, server);
        std::unique_ptr<FTP> menu = directory(server, "/pub/");
        EXPECT_EQ(menu->fetch(), c.fetched) << c.name;
        EXPECT_EQ(menu->count(), c.items) << c.name;
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        EXPECT_TRUE(cancel::pressed()) << c.name << ": Cancel stands until the next command";
        cancel::reset();
        fe.onevents = nullptr;
        server.release();

        clearmessages();
        menu->release();
        ASSERT_TRUE(menu->fetch()) << c.name << ": " << messagetext().str();
        ASSERT_EQ(menu->count(), 1) << c.name;
        EXPECT_EQ(menu->item(0)->name(), "again");
        EXPECT_FALSE(errorpending()) << messagetext().str();
        menu.reset();
        ASSERT_TRUE(server.waitdone()) << c.name;
        // The QUIT that gives the broken-off connection back may meet the
        // end reply coming the other way and be lost in the reset.
        std::string sent = sentlogin() + lines({"PORT <port>", "NLST -LF /pub/"});
        EXPECT_TRUE(transcript(server, 0) == sent || transcript(server, 0) == sent + "QUIT\r\n")
            << transcript(server, 0);
        EXPECT_EQ(transcript(server, 1), sentlogin() + lines({"PORT <port>", "NLST -LF /pub/", "QUIT"})) << c.name;
    }
}

TEST_F(FTPTest, CancelWhileWaitingForTheDataConnection)
{
    // No time in milliseconds is set here, since it is Cancel that has to end the wait.
    FTPCxn::setacceptlimit(-1);
    FakeServer server({login() + FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"),
                                            fake::expect("NLST -LF /pub/"), fake::send("150 Here it comes\r\n"),
                                            fake::hang()}},
                      {});
    cancelwhenwaiting(fe, server);
    std::unique_ptr<FTP> menu = directory(server, "/pub/");
    EXPECT_FALSE(menu->fetch());
    // Cancel in this phase gives the same message as a data connection that never comes.
    EXPECT_EQ(messagetext().str(), "Cannot create data connection");
    server.release();
}

TEST_F(FTPTest, TheAcceptWaitEndsOnItsOwn)
{
    // One second keeps the test short; the limit must be set before the fetch that waits on it.
    FTPCxn::setacceptlimit(1000);
    FakeServer server({login() + FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"),
                                            fake::expect("NLST -LF /pub/"), fake::send("150 Here it comes\r\n"),
                                            fake::hang()}},
                      {});
    std::unique_ptr<FTP> menu = directory(server, "/pub/");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(menu->fetch());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(messagetext().str(), "Cannot create data connection");
    // The lower bound shows that the client did not give up early; the upper one leaves four
    // seconds to spare for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    // The test has shortened its own wait, so the usual limit is checked as a constant.
    EXPECT_EQ(FTPCxn::acceptlimitms, 30000) << "the limit a user waits at most";
    server.release();
}

TEST_F(FTPTest, ADataConnectionFromAnotherAddressIsRefused)
{
    FTPCxn::setacceptlimit(1000);
    struct Case {
        const char* name;
        FakeScript data;
        bool fetched;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"the server's own connection follows",
         {fake::senddatafrom("127.0.0.2", "injected/\r\n"), fake::senddata("README\r\n"),
          fake::send("226 Transfer complete\r\n")},
         true,
         {"README"}},
        {"only the stranger connects", {fake::senddatafrom("127.0.0.2", "injected/\r\n"), fake::hang()}, false, {}},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeServer server({login() + FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"),
                                                fake::expect("NLST -LF /pub/"), fake::send("150 Here it comes\r\n")} +
                           c.data},
                          {});
        std::unique_ptr<FTP> menu = directory(server, "/pub/");
        EXPECT_EQ(menu->fetch(), c.fetched) << c.name;
        std::vector<std::string> rows;
        for (int i = 0; i < menu->count(); ++i)
            rows.push_back(menu->item(i)->name().str());
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(messagetext().str(), c.fetched ? "" : "Cannot create data connection") << c.name;
        server.release();
        menu.reset();
        EXPECT_EQ(server.failures(), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(FTPTest, InformationNamesMachineAndPath)
{
    const std::string explanation =
        "\n    This is an item accessible via FTP, or \"File Transfer Protocol\".  Most of these items have very "
        "short names, so they can fit easily on disk.  Use the \"download\" or \"save\" commands to save a file "
        "to disk.  Many of the files are stored using a different storage format (such as \"tar\" or "
        "\"compress\") which you will need to know how to use to understand these files.\n\n";
    FakeServer server({login() + listing("/pub/", "docs/\r\nnotes.txt*\r\n")}, {});
    // The menu leaves its unique_ptr because it is handed to the front end; the test does not
    // delete it.
    FTP* menu = directory(server, "/pub/").release();
    fe.show(menu);
    // No fetch is called in this test, so the rows the cases choose from are brought in by showing
    // the menu and asking for its current object.
    ASSERT_EQ(menu->current(nocommand()), menu);
    setcurrentobject(menu);
    struct Case {
        int row;
        const char* title;
        std::string text;
    };
    // The information is about the item on the chosen row, not the menu that lists it: row 0 is
    // "docs/" and row 1 "notes.txt", whose "*" must be gone from the path.
    const Case cases[] = {
        {0, "Information on an FTP Menu",
         "This item is a menu of items available via ftp.  It is located on machine \"" + server.hostport() +
             "\", and is located in path \"/pub/docs/\""},
        {1, "Information on an FTP File",
         "This item is a file available via ftp.  It is located on machine \"" + server.hostport() +
             "\", and is located in path \"/pub/notes.txt\""},
    };
    for (const Case& c : cases) {
        menu->setcurrentrow(c.row);
        menu->info(nocommand());
        // The information text is not returned but hung under the menu as its child.
        auto* text = dynamic_cast<LeafRAM*>(menu->child());
        ASSERT_NE(text, nullptr) << c.title;
        EXPECT_EQ(text->name(), c.title);
        EXPECT_EQ(text->text(), explanation + c.text);
        setcurrentobject(menu->current(nocommand()));
    }
    // This fixture does not clear the current object, so the test does, leaving no pointer to its
    // menu for later tests.
    setcurrentobject(nullptr);
}

// A server that offers MLST lists with MLSD; its facts, not marks, say
// what each entry is, and lines that lie or name no entry of this
// directory make no item.
TEST_F(FTPTest, AMachineListingGivesKindsAndSizes)
{
    std::string facts;
    for (int i = 0; i < 10000; ++i)
        facts += "x" + std::to_string(i) + "=y;";
    const std::string data =
        "type=cdir;modify=20270102120000; /pub\r\n"
        "type=pdir;modify=20270102120000; /\r\n"
        "type=dir;modify=20270101000000; docs\r\n"
        "type=file;size=5242880;modify=20261224183000; big.zip\r\n"
        "type=OS.unix=slink:/pub/README;size=12; latest\r\n"
        "Type=File;Size=-1; sizeless.txt\r\n"
        "type=file;size=99999999999999999999999; huge.txt\r\n"
        "type=dir;size=4096; notreally\r\n"
        "type=file;size=1; ../escape\r\n"
        "type=file;size=1; a/b\r\n"
        "type=file;size=1; ..\r\n"
        "type=file;size=1; bad\x01name\r\n"
        "no facts here\r\n"
        "size=10; untyped\r\n"
        "type=file;size=3;" + facts + " many.txt\r\n"
        "type=file;size=7; with space.txt\r\n";
    FakeServer server({login({"MLST type*;size*;modify*;", "SIZE", "REST STREAM"}) +
                       FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("MLSD /pub/"),
                                  fake::send("150 Here it comes\r\n"), fake::senddata(data),
                                  fake::send("226 Done\r\n")}},
                      {5});
    std::unique_ptr<FTP> menu = directory(server, "/pub/");
    ASSERT_TRUE(menu->fetch()) << messagetext().str();
    EXPECT_FALSE(errorpending()) << messagetext().str();
    struct Row {
        std::string shown;
        std::string path;
        long long size;
    };
    const std::vector<Row> expected = {
        {" docs...", "/pub/docs/", -1},
        {" big.zip <MSDOS Binary>", "/pub/big.zip", 5242880},
        {" latest", "/pub/latest", 12},
        {" sizeless.txt", "/pub/sizeless.txt", -1},
        {" huge.txt", "/pub/huge.txt", -1},
        {" notreally...", "/pub/notreally/", -1},
        {" many.txt", "/pub/many.txt", 3},
        {" with space.txt", "/pub/with space.txt", 7},
    };
    ASSERT_EQ(menu->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < menu->count(); ++i) {
        const Row& r = expected[static_cast<std::size_t>(i)];
        auto [row, path] = shown(menu->item(i));
        EXPECT_EQ(row, r.shown);
        EXPECT_EQ(path, r.path);
        if (const auto* file = dynamic_cast<const FTPLeaf*>(menu->item(i))) {
            EXPECT_EQ(file->knownsize(), r.size) << r.shown;
        }
    }
    menu.reset();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(transcript(server), sentlogin() + lines({"PORT <port>", "MLSD /pub/", "QUIT"}));
}
