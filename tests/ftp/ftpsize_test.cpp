#include <gtest/gtest.h>

#include <memory>

#include "engine/factory.h"
#include "engine/progress.h"
#include "ftp/ftpleaf.h"
#include "menus/leaf.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/files.h"

using namespace ftpscript;

namespace {

const std::vector<std::string> resumable = {"SIZE", "MDTM", "REST STREAM"};

std::unique_ptr<FTPLeaf> document(const FakeServer& server, const std::string& path)
{
    std::unique_ptr<Node> made = makeobject(Command(op::none, item('0', "File", server, path)), nullptr);
    return std::unique_ptr<FTPLeaf>(dynamic_cast<FTPLeaf*>(made.release()));
}

FakeScript sizeof_(const std::string& path, const std::string& reply)
{
    return {fake::expect("SIZE " + path), fake::send(reply)};
}

// A binary file sent from where REST asked, after the reply restart gives.
FakeScript restarted(const std::string& path, long long offset, const std::string& restart, std::string data)
{
    return {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("TYPE I"), fake::send("200 Binary\r\n"),
            fake::expect("REST " + std::to_string(offset)), fake::send(restart), fake::expect("RETR " + path),
            fake::send("150 Here it comes\r\n"), fake::senddata(std::move(data)), fake::send("226 Done\r\n")};
}

bool shown(const std::vector<std::string>& statuses, const std::string& text)
{
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
}

}

TEST(FTPProgress, TextGivesBytesTotalAndRate)
{
    struct Case {
        long long sofar;
        long long total;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {0, -1, -1, "Received 0 bytes"},
        {512, 1000, -1, "Received 512 bytes of 1000 bytes"},
        {2048, 5 * 1024 * 1024, 1536, "Received 2 KB of 5.0 MB (2 KB/s)"},
        {3 * 1024 * 1024 + 512 * 1024, -1, 11.5 * 1024 * 1024, "Received 3.5 MB (11.5 MB/s)"},
        {3LL << 30, 4LL << 30, -1, "Received 3.00 GB of 4.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progresstext(c.sofar, c.total, c.rate).str(), c.text);
}

// The size comes before the transfer, from SIZE, and the wait shows how far
// the transfer got against it.
TEST_F(FTPTest, TheSizeIsAskedAndTheProgressShown)
{
    FakeServer server({login(resumable) + sizeof_("/pub/big.zip", "213 10\r\n") +
                       file("/pub/big.zip", "0123456789", true)},
                      {});
    std::unique_ptr<FTPLeaf> doc = document(server, "/pub/big.zip");
    ASSERT_TRUE(doc->fetch(true)) << messagetext().str();
    EXPECT_EQ(doc->knownsize(), 10);
    EXPECT_TRUE(shown(fe.statuses, "Received 10 bytes of 10 bytes")) << testing::PrintToString(fe.statuses);
    doc.reset();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(transcript(server),
              sentlogin() + lines({"SIZE /pub/big.zip", "PORT <port>", "TYPE I", "RETR /pub/big.zip", "QUIT"}));
}

TEST_F(FTPTest, InformationOnAFileGivesSizeAndTime)
{
    struct Case {
        const char* name;
        std::vector<std::string> features;
        FakeScript asked;
        std::string told;
    };
    const Case cases[] = {
        {"BothTold", resumable,
         {fake::expect("SIZE /pub/big.zip"), fake::send("213 5242880\r\n"), fake::expect("MDTM /pub/big.zip"),
          fake::send("213 20261224183000\r\n")},
         "\n\nSize: 5242880 bytes\nModified: 2026-12-24 18:30:00 UTC"},
        {"TimeOnly", resumable,
         {fake::expect("SIZE /pub/big.zip"), fake::send("550 Could not get file size\r\n"),
          fake::expect("MDTM /pub/big.zip"), fake::send("213 20261224183000.123\r\n")},
         "\n\nModified: 2026-12-24 18:30:00 UTC"},
        {"Garbage", resumable,
         {fake::expect("SIZE /pub/big.zip"), fake::send("213 -5\r\n"), fake::expect("MDTM /pub/big.zip"),
          fake::send("213 yesterday\r\n")},
         ""},
        {"NotOffered", {}, {}, ""},
    };
    for (const Case& c : cases) {
        FakeServer server({login(c.features) + c.asked}, {});
        std::unique_ptr<FTPLeaf> doc = document(server, "/pub/big.zip");
        doc->info(nocommand());
        auto* text = dynamic_cast<LeafRAM*>(doc->child());
        ASSERT_NE(text, nullptr) << c.name;
        const std::string location = "located in path \"/pub/big.zip\"";
        const std::string& all = text->text().str();
        ASSERT_NE(all.find(location), std::string::npos) << c.name << all;
        EXPECT_EQ(all.substr(all.find(location) + location.size()), c.told) << c.name;
        EXPECT_EQ(server.failures(), std::vector<std::string>{}) << c.name;
    }
}

// A save into a file holding the first part of the remote file goes on from
// its length when the user agrees; a server that will not start there never
// leaves the first part twice in the file.
TEST_F(FTPTest, ASaveResumesWhereTheLocalFileEnds)
{
    const std::string whole = "ABCDEFGHIJ";
    const std::string question =
        "The file ./big.zip holds the first 4 of 10 bytes of big.zip. Resume the transfer?";
    struct Case {
        const char* name;
        std::string local;
        // The answer to the question, when it is asked.
        std::optional<bool> agree;
        FakeScript after;
        std::string result;
        std::string message;
    };
    const Case cases[] = {
        {"Resumed", "ABCD", true, restarted("/pub/big.zip", 4, "350 Restarting at 4\r\n", "EFGHIJ"), whole, ""},
        {"RestRefused", "ABCD", true, restarted("/pub/big.zip", 4, "502 REST not understood\r\n", whole), whole, ""},
        {"RestSaidYesButSentAll", "ABCD", true, restarted("/pub/big.zip", 4, "350 Restarting at 4\r\n", whole),
         "ABCD", "The server did not resume where asked; the file was left as it was"},
        {"RestAnsweredWithTheWrongCode", "ABCD", true,
         restarted("/pub/big.zip", 4, "200 Whatever you say\r\n", whole), whole, ""},
        {"CutShort", "ABCD", true, restarted("/pub/big.zip", 4, "350 Restarting at 4\r\n", "EFG"), "ABCDEFG",
         "Warning: transfer was not entirely successful"},
        {"Declined", "ABCD", false, file("/pub/big.zip", whole, true), "ABCD" + whole, ""},
        {"LocalFileAsLongAlready", "ABCDEFGHIJ", std::nullopt, file("/pub/big.zip", whole, true), whole + whole, ""},
    };
    for (const Case& c : cases) {
        clearmessages();
        fe.questions.clear();
        writefile("big.zip", c.local);
        FakeServer server({login(resumable) + sizeof_("/pub/big.zip", "213 10\r\n") + c.after}, {});
        std::unique_ptr<FTPLeaf> doc = document(server, "/pub/big.zip");
        fe.answersave("./big.zip");
        if (c.agree)
            fe.answerconfirm(*c.agree);
        doc->save(nocommand());
        EXPECT_EQ(readfile("big.zip"), c.result) << c.name;
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        EXPECT_EQ(fe.questions, c.agree ? std::vector<std::string>{question} : std::vector<std::string>{})
            << c.name;
        doc.reset();
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(server.failures(), std::vector<std::string>{}) << c.name;
    }
}

// Without REST STREAM a save is what it always was: the file comes whole
// and is added to what the local file holds.
TEST_F(FTPTest, NoResumeWithoutRestart)
{
    writefile("big.zip", "ABCD");
    FakeServer server({login({"SIZE"}) + sizeof_("/pub/big.zip", "213 10\r\n") +
                       file("/pub/big.zip", "ABCDEFGHIJ", true)},
                      {});
    std::unique_ptr<FTPLeaf> doc = document(server, "/pub/big.zip");
    fe.answersave("./big.zip");
    doc->save(nocommand());
    EXPECT_EQ(readfile("big.zip"), "ABCDABCDEFGHIJ");
    EXPECT_TRUE(fe.questions.empty());
}
