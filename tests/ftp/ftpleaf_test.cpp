#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/cancel.h"
#include "engine/factory.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpreference.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/files.h"

using namespace ftpscript;

namespace {

// The annotation includes its own leading space, so an item without one has an empty string here.
struct KindCase {
    const char* name;
    const char* path;
    int kind;
    const char* annotation;
};

// Items are only built from their lines here and never fetched, so this fixture does without
// FTPTest.
class FTPKind : public ::testing::TestWithParam<KindCase> {
protected:
    TempDir dir;
    ScriptedFrontEnd fe;
};

// data is what travels over the data connection and copy is what the local file must then hold;
// they differ for text. The kind is the one after the fetch, which may no longer be the one the
// extension gave.
struct TransferCase {
    const char* name;
    const char* path;
    std::string data;
    bool binary;
    std::string copy;
    int kind;
};

// FTPTest is already a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second ::testing::Test base.
class FTPTransfer : public ::testing::WithParamInterface<TransferCase>, public FTPTest {};

// Gives null when the factory makes something other than an FTPLeaf from the line.
std::unique_ptr<FTPLeaf> leaf(const std::string& line)
{
    std::unique_ptr<Node> made = makeobject(Command(op::none, line), nullptr);
    return std::unique_ptr<FTPLeaf>(dynamic_cast<FTPLeaf*>(made.release()));
}

std::unique_ptr<FTPLeaf> leaf(const FakeServer& server, const std::string& path)
{
    return leaf(item('0', "File", server, path));
}

// Starts with line ends, a lone dot and a double dot, which a text transfer could alter, then adds
// a pattern until n bytes are reached. Multiplying by 37 runs through all 256 byte values, and i /
// 251 shifts the pattern as it goes: i = 7 gives 259 & 0xff = 3, and i = 251 gives 9288 & 0xff =
// 72. The opening 9 bytes are kept whole even for a smaller n.
std::string binarybytes(std::size_t n)
{
    std::string b = "\r\n.\r\n..x\n";
    for (std::size_t i = 0; b.size() < n; ++i)
        b += static_cast<char>((i * 37 + i / 251) & 0xff);
    return b;
}

}

TEST_P(FTPKind, TheExtensionGivesTheKind)
{
    const KindCase& c = GetParam();
    std::unique_ptr<FTPLeaf> file = leaf(std::string("fFile\thost@") + c.path + "\thost\t21");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind(), c.kind);
    EXPECT_EQ(file->annotation(), c.annotation);
}

// Capital letters do not matter (".ZIP", ".RTF"), and the last extension decides: "a.tar.Z" goes
// by ".Z". A dot in a directory name is no extension, and a trailing "*" or "@" is dropped before
// the extension is read. Unknown extensions fall back to kind 1.
INSTANTIATE_TEST_SUITE_P(
    Names, FTPKind,
    ::testing::Values(KindCase{"NoExtension", "/pub/README", 1, ""}, KindCase{"Text", "/a.txt", 1, ""},
                      KindCase{"Shell", "/a.sh", 1, ""}, KindCase{"Manual", "/a.man", 1, ""},
                      KindCase{"RichText", "/a.RTF", 2, ""}, KindCase{"PostScript", "/a.ps", 11, " <PostScript>"},
                      KindCase{"Zip", "/a.ZIP", 3, " <MSDOS Binary>"}, KindCase{"Pak", "/a.pak", 3, " <MSDOS Binary>"},
                      KindCase{"Tar", "/archive.TAR", 4, " <Unix Binary>"},
                      KindCase{"Compressed", "/a.tar.Z", 4, " <Unix Binary>"}, KindCase{"Sound", "/a.snd", 5, " <)"},
                      KindCase{"Gif", "/a.gif", 9, " <Image>"}, KindCase{"Jpeg", "/a.jpg", 9, " <Image>"},
                      KindCase{"Mime", "/a.mime", 8, " <MIME>"}, KindCase{"Hypertext", "/a.hmtl", 7, " <HMTL>"},
                      KindCase{"UnknownExtension", "/a.html", 1, ""},
                      KindCase{"DotInADirectoryName", "/pub.d/readme", 1, ""},
                      KindCase{"ExecutableMarkGoes", "/bin/tool.exe*", 3, " <MSDOS Binary>"},
                      KindCase{"LinkMarkGoes", "/latest.zip@", 3, " <MSDOS Binary>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FTPReferenceTest, HostAndPathOfASelector)
{
    struct Case {
        const char* selector;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"ftp:site@/pub/", "site", "/pub/"},
        {"site:2121@/pub/x@y", "site:2121", "/pub/x@y"},
        {"ftp:localhost:2121@/", "localhost:2121", "/"},
        {"0ftp:site@/f", "site", "/f"},
        {"1ftp:site:2121@/pub/", "site:2121", "/pub/"},
        {"2ftp:site@/f", "2ftp:site", "/f"},
        {"FTP:site@/f", "FTP:site", "/f"},
        {"site", "site", ""},
        {"ftp:ada@site:2121@/home/a@b", "ada@site:2121", "/home/a@b"},
        {"ada@site@/", "ada@site", "/"},
        {"site@pub@x/y", "site@pub", "x/y"},
    };
    for (const Case& c : cases) {
        FTPReference r = FTPReference::read(std::string("Name\t") + c.selector + "\thost\t21");
        EXPECT_EQ(r.host, c.host) << c.selector;
        EXPECT_EQ(r.path, c.path) << c.selector;
    }
}

TEST_P(FTPTransfer, StoresTheFileAsTheLocalCopy)
{
    const TransferCase& c = GetParam();
    for (unsigned seed : {0u, 5u}) {
        clearmessages();
        FakeServer server({login() + file(c.path, c.data, c.binary)}, {seed});
        std::unique_ptr<FTPLeaf> doc = leaf(server, c.path);
        ASSERT_TRUE(doc->fetch(true)) << c.name << ": " << messagetext().str();
        EXPECT_FALSE(errorpending()) << messagetext().str();
        EXPECT_EQ(readfile(doc->filename().str()), c.copy) << c.name << " seed " << seed;
        // Checked after the fetch because the contents can change the kind: "guide.txt" is 1 by
        // its extension but 2 once its first line turns out to be rich text.
        EXPECT_EQ(doc->kind(), c.kind) << c.name;
        EXPECT_EQ(fe.statuses.back(), "");
        std::string local = doc->filename().str();
        // After release() the item still knows its local copy, so fetch(false) succeeds with the
        // same file name. The script holds a single transfer, and a second RETR would show up in
        // the transcript.
        doc->release();
        EXPECT_TRUE(doc->fetch(false));
        EXPECT_EQ(doc->filename(), local) << "fetched once";
        // Destroying the item removes the local copy and gives up the connection's last user,
        // which sends QUIT; the wait for the server has to come after it.
        doc.reset();
        EXPECT_FALSE(std::filesystem::exists(local)) << "the local copy goes with the document";
        ASSERT_TRUE(server.waitdone());
        std::vector<std::string> sent = {"PORT <port>"};
        if (c.binary)
            sent.push_back("TYPE I");
        sent.push_back(std::string("RETR ") + c.path);
        sent.push_back("QUIT");
        EXPECT_EQ(transcript(server), sentlogin() + lines(sent)) << c.name;
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }
}

// In text, the carriage returns go and a missing last line end is added: "two\r\n\r\nlast" is
// stored as "two\n\nlast\n". An empty file stays empty and gains no line end.
INSTANTIATE_TEST_SUITE_P(
    Files, FTPTransfer,
    ::testing::Values(
        TransferCase{"TextLinesLoseTheirCarriageReturns", "/pub/notes.txt", "one\r\ntwo\r\n\r\nlast", false,
                     "one\ntwo\n\nlast\n", 1},
        TransferCase{"DotsAreNotSpecialOnADataConnection", "/pub/dots", ".\r\n..x\r\n.\r\nafter\r\n", false,
                     ".\n..x\n.\nafter\n", 1},
        TransferCase{"RichTextByItsFirstLine", "/pub/guide.txt", "{\\rtf1 Hello}\r\n", false, "{\\rtf1 Hello}\n", 2},
        TransferCase{"PostScriptTravelsAsText", "/pub/map.ps", "%!PS\r\nshowpage\r\n", false, "%!PS\nshowpage\n",
                     11},
        TransferCase{"EmptyFile", "/pub/empty", "", false, "", 1},
        TransferCase{"BinaryIsByteExact", "/pub/tools.zip", binarybytes(300000), true, binarybytes(300000), 3},
        TransferCase{"ImageIsByteExact", "/pub/map.gif", "GIF89a\r\n\0\r\n", true, "GIF89a\r\n\0\r\n", 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FTPTest, TransferFailuresSayWhy)
{
    struct Case {
        const char* name;
        const char* path;
        // What the server plays after the log-in; sent lists the commands the client must answer
        // it with.
        FakeScript exchange;
        std::vector<std::string> sent;
        bool fetched;
        std::string copy;
        const char* message;
    };
    Case cases[] = {
        {"BinaryRefusedSendsNoRetrieve", "/pub/a.zip",
         {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("TYPE I"), fake::send("504 No\r\n")},
         {"PORT <port>", "TYPE I", "QUIT"},
         false,
         "",
         "Could not set type to binary"},
        {"RetrieveRefused", "/pub/secret.txt",
         {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("RETR /pub/secret.txt"),
          fake::send("550 Permission denied\r\n")},
         {"PORT <port>", "RETR /pub/secret.txt", "QUIT"},
         false,
         "",
         "Cannot retrieve the item"},
        {"PortRefused", "/pub/a.txt",
         {fake::expectany(), fake::send("501 No\r\n")},
         {"PORT <port>", "QUIT"},
         false,
         "",
         "Cannot retrieve the item"},
        {"NeverConnects", "/pub/a.txt",
         {fake::expectany(), fake::send("200 PORT ok\r\n"), fake::expect("RETR /pub/a.txt"),
          fake::send("150 Opening\r\n"), fake::hang()},
         {"PORT <port>", "RETR /pub/a.txt", "QUIT"},
         false,
         "",
         "Cannot create data connection"},
        {"DataClosedEarly", "/pub/a.zip",
         file("/pub/a.zip", "PK\x03", true, "426 Connection closed; transfer aborted\r\n"),
         {"PORT <port>", "TYPE I", "RETR /pub/a.zip", "QUIT"},
         true,
         "PK\x03",
         "Warning: transfer was not entirely successful"},
    };
    for (Case& c : cases) {
        clearmessages();
        FakeServer server({login() + c.exchange}, {1});
        std::unique_ptr<FTPLeaf> doc = leaf(server, c.path);
        EXPECT_EQ(doc->fetch(true), c.fetched) << c.name;
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        if (c.fetched)
            EXPECT_EQ(readfile(doc->filename().str()), c.copy) << c.name;
        else
            EXPECT_TRUE(doc->filename().empty()) << c.name;
        // The script that hangs has to be let go first, or the server would not get as far as the
        // QUIT that follows from destroying the item.
        server.release();
        doc.reset();
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_EQ(transcript(server), sentlogin() + lines(c.sent)) << c.name;
    }
}

// Cancel keeps what arrived and warns that it is not all; the transfer's own
// end reply is not waited for, so the next file logs in afresh.
TEST_F(FTPTest, CancelDuringATransferKeepsWhatArrived)
{
    struct Case {
        const char* path;
        const char* arrived;
        std::string copy;
    };
    const Case cases[] = {
        {"/pub/big.zip", "first part", "first part"},
        {"/pub/big.txt", "first line\r\nsecond", "first line\nsecond\n"},
    };
    for (const Case& c : cases) {
        clearmessages();
        bool binary = std::string(c.path).ends_with(".zip");
        FakeScript broken = login() + FakeScript{fake::expectany(), fake::send("200 PORT ok\r\n")};
        if (binary)
            broken = broken + FakeScript{fake::expect("TYPE I"), fake::send("200 Binary\r\n")};
        broken = broken + FakeScript{fake::expect(std::string("RETR ") + c.path), fake::send("150 Opening\r\n"),
                                     fake::sendopen(c.arrived), fake::hang(), fake::send("426 Aborted\r\n")};
        FakeServer server({broken, login() + file("/pub/next.txt", "next\r\n", false)}, {1});
        cancelwhenwaiting(fe, server);
        std::unique_ptr<FTPLeaf> doc = leaf(server, c.path);
        EXPECT_TRUE(doc->fetch(true)) << c.path;
        EXPECT_EQ(readfile(doc->filename().str()), c.copy) << c.path;
        EXPECT_EQ(messagetext().str(), "Warning: transfer was not entirely successful") << c.path;
        fe.onevents = nullptr;
        cancel::reset();
        server.release();

        clearmessages();
        std::unique_ptr<FTPLeaf> next = leaf(server, "/pub/next.txt");
        ASSERT_TRUE(next->fetch(true)) << messagetext().str();
        EXPECT_EQ(readfile(next->filename().str()), "next\n");
        doc.reset();
        next.reset();
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(transcript(server, 1), sentlogin() + lines({"PORT <port>", "RETR /pub/next.txt", "QUIT"}));
        EXPECT_TRUE(transcript(server, 0).ends_with(std::string("RETR ") + c.path + "\r\n")) << transcript(server, 0);
    }
}

TEST_F(FTPTest, SaveOffersTheFileName)
{
    // save() is called without a fetch before it, so it has to retrieve the file itself.
    FakeServer server({login() + file("/pub/docs/notes.txt", "saved\r\n", false)}, {});
    std::unique_ptr<FTPLeaf> doc = leaf(server, "/pub/docs/notes.txt");
    fe.answersave("out.txt");
    doc->save(nocommand());
    // Only the last part of the path is offered, placed in the current directory.
    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./notes.txt"});
    EXPECT_EQ(readfile("out.txt"), "saved\n");
}
