#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "ftp/ftpmenu.h"
#include "ftp/ftptree.h"
#include "menus/leaf.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/files.h"

using namespace ftpscript;

namespace {

FakeScript refusedfile(const std::string& path)
{
    return {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("TYPE I"), fake::send("200 Binary\r\n"),
            fake::expect("RETR " + path), fake::send("550 Permission denied\r\n")};
}

// The root of the site as a window shows it, its row 1 the directory pub.
struct Site {
    explicit Site(const FakeServer& server, ScriptedFrontEnd& fe) : root(directory(server, "/").release())
    {
        fe.show(root);
        setcurrentobject(root);
    }
    FTP* root;
};

}

// Saving a directory's row fetches everything below it; what cannot be
// fetched, or would leave the folder, or loops, is named in the summary.
TEST_F(FTPTest, ADirectoryIsFetchedWhole)
{
    FakeScript script = login() + listing("/", "pub/\r\n") +
                        listing("/pub/", "a.txt\r\ndocs/\r\nloop/\r\nbad\x01name\r\nsecret.txt\r\n") +
                        listing("/pub/docs/", "inner/\r\nb.txt\r\nold.txt\r\n") +
                        listing("/pub/docs/inner/", "c.zip\r\n");
    std::string loop = "/pub/loop/";
    for (int depth = 1; depth <= maxtreedepth; ++depth, loop += "loop/")
        script = script + listing(loop, "loop/\r\n");
    script = script + file("/pub/a.txt", "first\r\n", true) + file("/pub/docs/inner/c.zip", "PK\x03\x04", true) +
             file("/pub/docs/b.txt", "second\r\n", true) + refusedfile("/pub/secret.txt");
    FakeServer server({script}, {});
    std::filesystem::create_directories("pub/docs");
    writefile("pub/docs/old.txt", "mine");
    Site site(server, fe);
    ASSERT_TRUE(site.root->fetch()) << messagetext().str();
    site.root->setcurrentrow(0);
    fe.answersave("");
    site.root->save(nocommand());

    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./pub"});
    EXPECT_EQ(readfile("pub/a.txt"), "first\r\n") << "a tree comes byte for byte";
    EXPECT_EQ(readfile("pub/docs/b.txt"), "second\r\n");
    EXPECT_EQ(readfile("pub/docs/inner/c.zip"), std::string("PK\x03\x04"));
    EXPECT_EQ(readfile("pub/docs/old.txt"), "mine") << "a local file is never written over";
    EXPECT_FALSE(std::filesystem::exists("pub/secret.txt"));
    auto* summary = dynamic_cast<LeafRAM*>(site.root->child());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->name(), "Directory fetched");
    EXPECT_EQ(summary->text().str(), "Fetched 3 files (19 bytes) into ./pub.\n\nNot fetched (4):\n"
                                     "    " + loop + ": deeper than 16 levels\n"
                                     "    /pub/bad\x01name: a name that cannot be a local file\n"
                                     "    /pub/docs/old.txt: a local file of that name is there already\n"
                                     "    /pub/secret.txt: Cannot retrieve the item");
    EXPECT_FALSE(errorpending()) << messagetext().str();
    fe.active()->deletetree();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

TEST(FTPTreeNames, OnlyNamesThatStayInTheFolder)
{
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"notes.txt", true}, {"..hidden", true}, {".profile", true}, {"", false},       {".", false},
        {"..", false},       {"a/b", false},     {"/etc", false},    {"a\nb", false},    {"tab\there", false},
        {"del\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safelocalname(c.name), c.safe) << c.name;
}

// Cancel ends the whole tree, not only the file in transfer; what arrived
// stays.
TEST_F(FTPTest, CancelEndsATreeDownload)
{
    FakeServer server({login() + listing("/", "pub/\r\n") + listing("/pub/", "a.zip\r\nb.zip\r\n") +
                       FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("TYPE I"),
                                  fake::send("200 Binary\r\n"), fake::expect("RETR /pub/a.zip"),
                                  fake::send("150 Here it comes\r\n"), fake::flooddata("0123456789abcdef")}},
                      {});
    Site site(server, fe);
    ASSERT_TRUE(site.root->fetch()) << messagetext().str();
    site.root->setcurrentrow(0);
    fe.answersave("");
    fe.onevents = [&server] {
        if (server.flooded() > 4u * 1024 * 1024)
            cancel::press();
    };
    site.root->save(nocommand());
    fe.onevents = nullptr;
    auto* summary = dynamic_cast<LeafRAM*>(site.root->child());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text().str(), "Cancelled after 0 files (0 bytes) into ./pub.");
    EXPECT_TRUE(cancel::pressed()) << "Cancel stands until the next command";
    cancel::reset();
    EXPECT_GT(std::filesystem::file_size("pub/a.zip"), 0u);
    EXPECT_FALSE(std::filesystem::exists("pub/b.zip"));
    fe.active()->deletetree();
}
