#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cancel.h"
#include "engine/factory.h"
#include "engine/messages.h"
#include "gopher/gopherleaf.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/casenames.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

using namespace gopherscript;

namespace {

constexpr unsigned seeds[] = {1, 7, 1994};

struct DocumentCase {
    const char* name;
    char type;
    // The fifth field of the menu line, if any.
    const char* plus;
    std::string reply;
    std::string request;
    std::string copy;
    int kind;
    std::string error;
};

using casenames::PrintTo;

std::string binarybytes()
{
    std::string b = "\r\n.\r\n..x\n";
    for (int i = 0; i < 3000; ++i)
        b += static_cast<char>((i * 37) & 0xff);
    b += std::string("\0\0end", 5);
    return b;
}

class GopherLeafFetch : public ::testing::TestWithParam<DocumentCase> {
protected:
    TempDir dir;
    ScriptedFrontEnd fe;
};

class GopherLeafTest : public gopherscript::FetchTest {};

std::unique_ptr<GopherLeaf> document(char type, const std::string& selector, const FakeServer& s,
                                     const std::string& plus = "")
{
    std::string line = type + std::string("Doc\t") + selector + at(s);
    if (!plus.empty())
        line += "\t" + plus;
    std::unique_ptr<Node> made = makeobject(Command(op::none, line), nullptr);
    return std::unique_ptr<GopherLeaf>(dynamic_cast<GopherLeaf*>(made.release()));
}

}

TEST_P(GopherLeafFetch, StoresTheReplyAsTheLocalCopy)
{
    const DocumentCase& c = GetParam();
    for (unsigned seed : seeds) {
        clearmessages();
        cancel::reset();
        fe.messages.clear();
        FakeServer server({answer(c.reply)}, split(seed));
        std::unique_ptr<GopherLeaf> doc = document(c.type, "/docs/file", server, c.plus);
        ASSERT_NE(doc, nullptr);
        bool ok = doc->fetch(true);
        EXPECT_EQ(server.receivedall(), std::vector<std::string>{c.request}) << c.name;
        if (c.error.empty()) {
            ASSERT_TRUE(ok) << c.name << " " << messagetext().str();
            EXPECT_EQ(readfile(doc->filename().str()), c.copy) << c.name << " seed " << seed;
            EXPECT_EQ(doc->kind(), c.kind) << c.name;
            EXPECT_FALSE(errorpending()) << c.name;
            // Later views, and a release, keep the copy and ask the server nothing more.
            String file = doc->filename();
            doc->release();
            EXPECT_TRUE(doc->fetch(false)) << c.name;
            EXPECT_EQ(doc->filename(), file) << c.name;
            EXPECT_EQ(server.accepted(), 1u) << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_TRUE(doc->filename().empty()) << c.name;
            std::string shown = fe.messages.empty() ? messagetext().str() : fe.messages.front();
            EXPECT_EQ(shown, c.error) << c.name;
        }
        std::string file = doc->filename().str();
        doc.reset();
        if (!file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(file)) << "the local copy goes with the document";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GopherLeafFetch,
    ::testing::Values(
        DocumentCase{"TextEndsAtTheDotLine", '0', "", "line one\r\n..dotted\r\n\r\nlast\r\n.\r\nafter\r\n",
                     "/docs/file\r\n", "line one\n.dotted\n\nlast\n", 1, ""},
        DocumentCase{"TextToTheEndOfTheConnection", '0', "", "one\ntwo", "/docs/file\r\n", "one\ntwo\n", 1, ""},
        DocumentCase{"TextStartingWithALineEnd", '0', "", "\nsecond\n.\n", "/docs/file\r\n", "\nsecond\n", 1, ""},
        DocumentCase{"EmptyDocument", '0', "", "", "/docs/file\r\n", "", 1, ""},
        DocumentCase{"RichTextIsRecognised", '0', "", "{\\rtf1 Hello}\r\n.\r\n", "/docs/file\r\n", "{\\rtf1 Hello}\n",
                     2, ""},
        DocumentCase{"FiveCharactersAreNotRichText", '0', "", "{\\rtf\r\n.\r\n", "/docs/file\r\n", "{\\rtf\n", 1, ""},
        DocumentCase{"MimeTravelsAsText", 'M', "", "To: a\r\n.\r\n", "/docs/file\r\n", "To: a\n", 8, ""},
        DocumentCase{"NulBytesInText", '0', "", std::string("a\0b\r\n.\r\n", 7), "/docs/file\r\n",
                     std::string("a\0b\n", 4), 1, ""},
        DocumentCase{"OnlyTheCarriageReturnBeforeALineFeedGoes", '0', "", "first\r\na\r\r\nb\rc\r\n\r.\r\n.\r\r\n.x\r\n.\r\n",
                     "/docs/file\r\n", "first\na\r\nb\rc\n\r.\n\r\nx\n", 1, ""},
        DocumentCase{"AMegabyteLine", '0', "", std::string(1 << 20, 'x') + "\r\n.\r\n", "/docs/file\r\n",
                     std::string(1 << 20, 'x') + "\n", 1, ""},
        DocumentCase{"BinaryIsByteExact", '9', "", binarybytes(), "/docs/file\r\n", binarybytes(), 4, ""},
        DocumentCase{"GifIsBinary", 'g', "", "GIF89a\r\n.\r\n", "/docs/file\r\n", "GIF89a\r\n.\r\n", 6, ""},
        DocumentCase{"PlainError", '0', "", "-Not here\r\nmore\r\n", "/docs/file\r\n", "", 1,
                     "Could not retrieve file Not here"},
        DocumentCase{"PlusTextBlock", '0', "+", "+-1\r\nplus text\r\n..x\r\n.\r\nafter", "/docs/file\t+\r\n",
                     "plus text\n.x\n", 1, ""},
        DocumentCase{"PlusByteCountIsCopiedToTheEnd", '0', "+", "+14\r\nline\r\n.\r\nrest\r\n",
                     "/docs/file\t+\r\n", "line\r\n.\r\nrest\r\n", 1, ""},
        DocumentCase{"PlusToTheEndOfTheConnection", '9', "+", "+-2\r\n" + binarybytes(), "/docs/file\t+\r\n",
                     binarybytes(), 4, ""},
        DocumentCase{"PlusError", '0', "+", "--1\r\n1 Admin <admin@campus>\r\nNo such item\r\n",
                     "/docs/file\t+\r\n", "", 1, "Could not retrieve item: 1 Admin <admin@campus>"}),
    CaseName());

// A copy tells the wait window its count as it goes, against the size a
// Gopher+ header told.
TEST_F(GopherLeafTest, ACopyReportsItsProgressToTheEnd)
{
    const std::string bytes(3 * 1024 * 1024 + 17, 'b');
    struct Case {
        const char* name;
        char type;
        std::string header;
        long long total;
    } cases[] = {
        {"a size told", '9', "+" + std::to_string(bytes.size()) + "\r\n", static_cast<long long>(bytes.size())},
        {"to the end of the connection", '9', "+-2\r\n", -1},
    };
    for (const Case& c : cases) {
        fe.progresses.clear();
        FakeServer server({answer(c.header + bytes)});
        std::unique_ptr<GopherLeaf> doc = document(c.type, "/big", server, "+");
        ASSERT_TRUE(doc->fetch(true)) << c.name;
        ASSERT_FALSE(fe.progresses.empty()) << c.name;
        for (const auto& [sofar, total] : fe.progresses)
            EXPECT_EQ(total, c.total) << c.name;
        for (const auto& [sofar, total] : fe.progresses)
            EXPECT_LE(sofar, static_cast<long long>(bytes.size())) << c.name;
    }
}

TEST_F(GopherLeafTest, ARefusedConnectionIsReported)
{
    std::uint16_t port = FakeServer::closedport();
    auto doc = std::make_unique<GopherLeaf>(nullptr, "Doc\t/d\t127.0.0.1\t" + std::to_string(port), '0');
    EXPECT_FALSE(doc->fetch(true));
    EXPECT_EQ(messagetext().str(), "Could not connect to 127.0.0.1 (" + std::to_string(port) + ")");
}

TEST_F(GopherLeafTest, CancelWhileTheServerSaysNothingEndsTheWait)
{
    for (char type : {'0', '9'}) {
        clearmessages();
        cancel::reset();
        FakeServer server({answerandhang("")}, split());
        cancelwhenwaiting(fe, server);
        auto doc = std::make_unique<GopherLeaf>(nullptr, "Doc\t/d" + at(server), type);
        EXPECT_FALSE(doc->fetch(true));
        EXPECT_EQ(messagetext().str(), "Retrieval aborted by user.");
        EXPECT_TRUE(doc->filename().empty());
        fe.onevents = nullptr;
    }
}

// Cancel ends a transfer where it stands; what arrived is the local copy.
TEST_F(GopherLeafTest, CancelDuringATransferKeepsWhatArrived)
{
    struct Case {
        char type;
        const char* sent;
        const char* copy;
    };
    const Case cases[] = {
        {'9', "first part", "first part"},
        {'0', "first line\r\nsecond", "first line\nsecond\n"},
    };
    for (const Case& c : cases) {
        clearmessages();
        cancel::reset();
        FakeServer server({answerandhang(c.sent)}, split());
        cancelwhenwaiting(fe, server);
        auto doc = std::make_unique<GopherLeaf>(nullptr, "Doc\t/d" + at(server), c.type);
        EXPECT_TRUE(doc->fetch(true)) << c.type;
        EXPECT_EQ(readfile(doc->filename().str()), c.copy) << c.type;
        EXPECT_TRUE(cancel::pressed()) << c.type << ": left for the engine to clear";
        fe.onevents = nullptr;
    }
    cancel::reset();
}

TEST_F(GopherLeafTest, SaveProposesTheLastPartOfTheSelector)
{
    struct Case {
        const char* selector;
        const char* argument;
        const char* offered;
    };
    const Case cases[] = {
        {"/pub/docs/readme.txt", "", "./readme.txt"},
        {"/pub/docs/read me.txt", "", "./"},
        {"readme", "", "./readme"},
        {"/pub/docs/readme.txt", "my copy of readme.text", "./my copy of readme.text"},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeServer server({answer("saved text\r\n.\r\n")}, split());
        auto doc = std::make_unique<GopherLeaf>(nullptr, std::string("Doc\t") + c.selector + at(server), '0');
        fe.offerednames.clear();
        fe.answersave("out.txt");
        doc->save(Command(op::none, c.argument));
        EXPECT_EQ(fe.offerednames, std::vector<std::string>{c.offered}) << c.selector;
        EXPECT_EQ(readfile("out.txt"), "saved text\n") << c.selector;
        std::filesystem::remove("out.txt");
    }
}

TEST_F(GopherLeafTest, SaveThatCannotFetchSaysSo)
{
    auto doc = std::make_unique<GopherLeaf>(
        nullptr, "Doc\t/d\t127.0.0.1\t" + std::to_string(FakeServer::closedport()), '0');
    doc->save(nocommand());
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not fetch file."});
    EXPECT_TRUE(fe.offerednames.empty());
}
