#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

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

// Fixed numbers, so a failure that names its seed can be run again with the same one.
constexpr unsigned seeds[] = {1, 7, 1994};

// One reply and what must come of it. The request is compared in each case. With an empty error
// the fetch must succeed, and copy and kind are compared; otherwise it must fail with that error
// and leave no file name, and copy and kind are not looked at.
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

// Bytes that text handling would change: line ends, a lone dot line near the start, a doubled dot
// and NULs. Any of them treated as text would make the copy differ from the reply.
std::string binarybytes()
{
    std::string b = "\r\n.\r\n..x\n";
    // 37 is odd, so 256 steps in a row give each byte value once: i = 6 gives 222, and i = 7 gives
    // 259, which wraps to 3.
    for (int i = 0; i < 3000; ++i)
        b += static_cast<char>((i * 37) & 0xff);
    // The length is given because a plain C string would end at the first NUL and add nothing.
    b += std::string("\0\0end", 5);
    return b;
}

class GopherLeafFetch : public ::testing::TestWithParam<DocumentCase> {
protected:
    TempDir dir;
    ScriptedFrontEnd fe;
};

class GopherLeafTest : public gopherscript::FetchTest {};

// Builds a whole menu line, type character first, so that the factory chooses the class from it.
// An empty plus adds no fifth field; "+" ends the line with a tab and a plus, and the request for
// "/docs/file" then ends the same way.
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

// In text, a line feed ends a line and takes one carriage return before it along: "a\r\r\n" leaves
// "a\r\n". A leading dot is dropped, so "..dotted" becomes ".dotted" and ".x" becomes "x"; a dot
// alone ends the document. An unfinished last line gets a line feed. Types 9 and g are copied byte
// for byte, dot lines included. After "+14" the 15 bytes that follow are all kept, so neither the
// count nor the dot line cuts them off. A plain error quotes its first line without the minus; a
// "--1" error quotes the line after it.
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

// The name offered is what follows the selector's last slash, or the whole selector if it has
// none. A last part with a space in it is not offered, so "read me.txt" leaves just "./", while a
// name given with the command is offered as it stands, spaces included.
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
        // Differs from the names offered, so finding the text in out.txt shows that the user's
        // choice decides.
        fe.answersave("out.txt");
        doc->save(Command(op::none, c.argument));
        EXPECT_EQ(fe.offerednames, std::vector<std::string>{c.offered}) << c.selector;
        EXPECT_EQ(readfile("out.txt"), "saved text\n") << c.selector;
        // A file left behind could let the next pass succeed without saving anything.
        std::filesystem::remove("out.txt");
    }
}

// The fetch comes before the question for a name, so a failure offers none. The one message shown
// is the general one, not the connection error.
TEST_F(GopherLeafTest, SaveThatCannotFetchSaysSo)
{
    auto doc = std::make_unique<GopherLeaf>(
        nullptr, "Doc\t/d\t127.0.0.1\t" + std::to_string(FakeServer::closedport()), '0');
    doc->save(nocommand());
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not fetch file."});
    EXPECT_TRUE(fe.offerednames.empty());
}

namespace {

// The local copies in the working directory: tmp and six letters or digits.
int localcopies()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::string name = entry.path().filename().string();
        n += name.size() == 9 && name.rfind("tmp", 0) == 0;
    }
    return n;
}

}

// A binary is asked for by name first and then written only once, into the
// file named: no connection before the answer, no local copy on the way.
TEST_F(GopherLeafTest, ABinaryIsSavedStraightIntoTheNameAskedFirst)
{
    const std::string bytes = binarybytes() + std::string(2 * 1024 * 1024, 'z');
    struct Case {
        const char* name;
        char type;
        const char* plus;
        std::string reply;
        std::string before;
    };
    const Case cases[] = {
        {"plain", '9', "", bytes, ""},
        {"picture", 'g', "", bytes, ""},
        {"Gopher+ with its size", '9', "+", "+" + std::to_string(bytes.size()) + "\r\n" + bytes, ""},
        {"Gopher+ to the end", 'I', "+", "+-2\r\n" + bytes, ""},
        {"appended to a file there", '9', "", bytes, "held before\n"},
    };
    for (const Case& c : cases) {
        for (unsigned seed : seeds) {
            clearmessages();
            std::filesystem::remove("out.bin");
            if (!c.before.empty())
                writefile("out.bin", c.before);
            FakeServer server({answer(c.reply)}, split(seed));
            std::unique_ptr<GopherLeaf> doc = document(c.type, "/pub/photo.bin", server, c.plus);
            fe.offerednames.clear();
            fe.onsavedialog = [&](const std::string&) { EXPECT_EQ(server.accepted(), 0u) << c.name; };
            fe.onevents = [&] { EXPECT_EQ(localcopies(), 0) << c.name; };
            fe.answersave("out.bin");
            doc->save(nocommand());
            fe.onevents = nullptr;
            EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./photo.bin"}) << c.name;
            EXPECT_EQ(readfile("out.bin"), c.before + bytes) << c.name << " seed " << seed;
            EXPECT_FALSE(errorpending()) << c.name << ": " << messagetext().str();
            EXPECT_TRUE(fe.messages.empty()) << c.name;
            EXPECT_TRUE(doc->filename().empty()) << c.name;
            EXPECT_EQ(localcopies(), 0) << c.name;
        }
    }
    fe.onsavedialog = nullptr;
}

// Cancel at the question fetches nothing; a name that cannot be written is
// told before any connection is made.
TEST_F(GopherLeafTest, NoNameNoFetch)
{
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, {}},
        {"in a folder that is not there", "no/such/folder/out.bin", {"Could not save file to disk"}},
    };
    for (const Case& c : cases) {
        fe.messages.clear();
        FakeServer server({answer("bytes")}, split());
        std::unique_ptr<GopherLeaf> doc = document('9', "/out.bin", server);
        fe.answersave(c.answer);
        doc->save(nocommand());
        EXPECT_EQ(fe.messages, c.messages) << c.name;
        EXPECT_EQ(server.accepted(), 0u) << c.name;
        EXPECT_FALSE(std::filesystem::exists("out.bin")) << c.name;
    }
}

// A transfer that does not end whole leaves nothing that passes for the
// document: a new file goes again, a file there before is cut back to what
// it held, and the user is told which.
TEST_F(GopherLeafTest, ASaveCutShortIsTakenBackOut)
{
    const std::string part(100000, 'p');
    enum class End { cancel, reset, short_ };
    struct Case {
        const char* name;
        End end;
        const char* why;
    };
    const Case cases[] = {
        {"Cancel", End::cancel, "The transfer was cancelled"},
        {"a reset", End::reset, "The server broke the connection off"},
        {"fewer bytes than the header told", End::short_, "The server sent a different length than it announced"},
    };
    for (const Case& c : cases) {
        for (const std::string before : {"", "held before\n"}) {
            clearmessages();
            cancel::reset();
            fe.messages.clear();
            std::filesystem::remove("out.bin");
            if (!before.empty())
                writefile("out.bin", before);
            FakeScript script;
            bool plus = c.end == End::short_;
            if (c.end == End::cancel)
                script = answerandhang(part);
            else if (c.end == End::reset)
                script = {fake::until("\r\n"), fake::send(part), fake::reset()};
            else
                script = answer("+" + std::to_string(part.size() + 10) + "\r\n" + part);
            FakeServer server({script}, split());
            if (c.end == End::cancel)
                cancelwhenwaiting(fe, server);
            std::unique_ptr<GopherLeaf> doc = document('9', "/out.bin", server, plus ? "+" : "");
            fe.answersave("");
            doc->save(nocommand());
            fe.onevents = nullptr;
            std::string told = c.why + std::string(before.empty() ? ", so ./out.bin was not saved."
                                                                  : ", so nothing was added to ./out.bin.");
            EXPECT_EQ(fe.messages, std::vector<std::string>{told}) << c.name;
            if (before.empty())
                EXPECT_FALSE(std::filesystem::exists("out.bin")) << c.name;
            else
                EXPECT_EQ(readfile("out.bin"), before) << c.name;
        }
    }
    cancel::reset();
}
