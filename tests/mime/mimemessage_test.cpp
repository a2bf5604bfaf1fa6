#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/messages.h"
#include "mime/mimemessage.h"
#include "mime/partsave.h"
#include "mime/rangestream.h"
#include "net/base64.h"
#include "tests/support/files.h"
#include "tests/support/mimefixtures.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class MimeMessageTest : public ::testing::Test {
protected:
    void SetUp() override { clearmessages(); }

    // The message in a file of its own, read whole.
    std::unique_ptr<MimeMessage> read(const std::string& bytes)
    {
        writefile("message", bytes);
        return MimeMessage::read("message", 0, -1);
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

class MimeFixtures : public MimeMessageTest, public ::testing::WithParamInterface<MimeFixture> {};

}

TEST_P(MimeFixtures, ShowTheirTextAndListTheirAttachments)
{
    const MimeFixture& c = GetParam();
    for (bool wire : {false, true}) {
        auto message = read(wire ? crlf(c.message) : c.message);
        ASSERT_TRUE(message);
        EXPECT_EQ(shownbody(*message), c.shown) << (wire ? "CR LF lines" : "LF lines");
        EXPECT_EQ(message->header("Subject"), c.subject);
        EXPECT_EQ(message->header("From").str().rfind(c.from, 0), 0u) << message->header("From").str();
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, MimeFixtures, ::testing::ValuesIn(mimefixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// A message lies anywhere in a larger file: a folder's message is read in place.
TEST_F(MimeMessageTest, AMessageIsReadWhereItLiesInItsFile)
{
    const std::string one = mimefixtures()[1].message;
    writefile("folder", "From a\n" + one + "From b\nSubject: next\n\nnot this\n");
    auto message = MimeMessage::read("folder", 7, 7 + static_cast<std::int64_t>(one.size()));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Grüße aus Köln\n");
    EXPECT_FALSE(MimeMessage::read("no such file", 0, -1));
}

TEST_F(MimeMessageTest, CharacterSetsDeclaredUnknownOrWrong)
{
    struct Case {
        const char* charset;
        std::string body;
        std::string shown;
    };
    const Case cases[] = {
        {"iso-8859-15", "5 \xa4\n", "5 €\n"},
        {"koi8-r", "\xf0\xd2\xc9\xd7\xc5\xd4\n", "Привет\n"},
        {"x-no-such-set", "caf\xc3\xa9\n", "café\n"},
        {"x-no-such-set", "caf\xe9\n", "café\n"},
        {"utf-8", "caf\xe9 and caf\xc3\xa9\n", "café and cafÃ©\n"},
        {"iso-8859-1", "caf\xe9\n", "café\n"},
        {"utf-8", std::string("caf\xc3\xa9\0!\n", 8), std::string("café\0!\n", 8)},
    };
    for (const Case& c : cases) {
        auto message = read(std::string("Subject: x\nContent-Type: text/plain; charset=") + c.charset + "\n\n" + c.body);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), c.shown) << c.charset;
    }
}

TEST_F(MimeMessageTest, PartsNestedWithoutEndStopAtTheDepthLimit)
{
    std::string bytes = "Subject: deep\n";
    for (int i = 0; i < 10000; ++i)
        bytes += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\n\n--b" +
                 std::to_string(i) + "\n";
    bytes += "Content-Type: text/plain\n\nat the bottom\n";
    auto message = read(bytes);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "[Parts nested deeper than this are not shown.]\n");
    EXPECT_TRUE(message->attachments().empty());
}

// The save of an attachment writes its decoded bytes; the name the sender
// chose is offered without its directories, leading dots or controls, and
// never as a working file of the program's.
TEST_F(MimeMessageTest, SavingAnAttachmentGuardsTheNameTheSenderChose)
{
    struct Case {
        const char* filename;
        const char* offered;
    };
    const Case cases[] = {
        {"report.pdf", "./report.pdf"},
        {"../../.bashrc", "./bashrc"},
        {"C:\\\\Windows\\\\evil.exe", "./evil.exe"},
        {"=?UTF-8?Q?a=07b=0Ac.txt?=", "./a b c.txt"},
        {"winmorlo.cnf", "./_winmorlo.cnf"},
        {"..", "./attachment"},
    };
    for (const Case& c : cases) {
        auto message = read(std::string("Subject: x\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                                        "--m\nContent-Type: text/plain\n\nbody\n"
                                        "--m\nContent-Type: application/octet-stream\n"
                                        "Content-Disposition: attachment; filename=\"") +
                            c.filename + "\"\nContent-Transfer-Encoding: base64\n\nAAEC/w==\n--m--\n");
        ASSERT_TRUE(message);
        ASSERT_EQ(message->attachments().size(), 1u) << c.filename;
        fe.offerednames.clear();
        fe.answerline("1");
        fe.answersave("saved");
        savemessagepart(*message, nocommand());
        ASSERT_EQ(fe.offerednames, std::vector<std::string>{c.offered}) << c.filename;
        EXPECT_EQ(readfile("saved"), std::string("\x00\x01\x02\xff", 4)) << c.filename;
        std::remove("saved");
    }
}

TEST_F(MimeMessageTest, SavingTheWholeMessageOrARowThatIsNotThere)
{
    const MimeFixture& mixed = mimefixtures()[4];
    auto message = read(mixed.message);
    ASSERT_TRUE(message);

    fe.answerline("");
    fe.answersave("whole");
    savemessagepart(*message, nocommand());
    EXPECT_EQ(readfile("whole"), mixed.message) << "the message as it was received";

    for (const char* wrong : {"2", "0", "x", "-1"}) {
        clearmessages();
        fe.answerline(wrong);
        savemessagepart(*message, nocommand());
        EXPECT_EQ(messagetext(), std::string("There is no attachment ") + wrong);
    }
    EXPECT_EQ(fe.prompts.back(), "Save which attachment (1 to 1, empty for the whole message)?");

    // A name typed with the command is used as typed.
    fe.answerline("1");
    fe.answersave(std::nullopt);
    fe.offerednames.clear();
    savemessagepart(*message, Command(op::save, "my report.PDF"));
    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./my report.PDF"});
}

TEST_F(MimeMessageTest, ANestedMessageIsSavedAsAMessage)
{
    auto message = read(mimefixtures()[7].message);
    ASSERT_TRUE(message);
    ASSERT_TRUE(message->saveattachment(0, "inner"));
    auto inner = MimeMessage::read("inner", 0, -1);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->header("Subject"), "Menü");
    EXPECT_EQ(inner->text(), "Soup of the day.\n");
}

namespace {

// Base64 in lines of 76 characters, as mail carries it.
std::string base64lines(const std::string& bytes)
{
    std::string encoded = base64encode(bytes);
    std::string out;
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        out += encoded.substr(at, 76) + "\n";
    return out;
}

}

// A message much larger than the block the file is read in, lying between
// two others: a boundary line that straddles the first block's end is still
// found, the parts read back through the shared block are whole, and
// neither the message before nor the one after leaks in.
TEST_F(MimeMessageTest, AMessageLargerThanTheReadBlockKeepsItsPartsWhole)
{
    std::mt19937 random(1993);
    std::string binary(3 * rangeblock + 517, '\0');
    for (char& c : binary)
        c = static_cast<char>(random());
    const std::string before = "From a\nSubject: before\n\nnot this\n";
    const std::string head = "Subject: big\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                             "--m\nContent-Type: text/plain\n\nthe text\n"
                             "--m\nContent-Type: text/csv\nContent-Disposition: attachment; filename=\"a.csv\"\n\n";
    const std::string after = "From b\nSubject: after\n\n--m\nnot this\n";
    // Where the line feed before the boundary lies against the first block's end.
    for (int shift : {-4, -1, 0, 1, 3}) {
        std::size_t length = static_cast<std::size_t>(static_cast<int>(rangeblock) + shift) - head.size();
        std::string csv(length, 'x');
        for (std::size_t at = 63; at < csv.size(); at += 64)
            csv[at] = '\n';
        csv.back() = 'y';
        std::string message = head + csv + "\n--m\nContent-Type: application/octet-stream\n"
                                            "Content-Disposition: attachment; filename=\"b.bin\"\n"
                                            "Content-Transfer-Encoding: base64\n\n" +
                              base64lines(binary) + "--m--\n";
        writefile("folder", before + "From big\n" + message + after);
        auto start = static_cast<std::int64_t>(before.size() + 9);
        auto read = MimeMessage::read("folder", start, start + static_cast<std::int64_t>(message.size()));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(), "the text\n") << shift;
        ASSERT_EQ(read->attachments().size(), 2u) << shift;
        EXPECT_EQ(read->attachments()[0].size, static_cast<std::int64_t>(csv.size())) << shift;
        ASSERT_TRUE(read->saveattachment(1, "b.bin"));
        EXPECT_TRUE(readfile("b.bin") == binary) << shift;
        ASSERT_TRUE(read->saveattachment(0, "a.csv"));
        EXPECT_TRUE(readfile("a.csv") == csv) << shift;
        ASSERT_TRUE(read->saveraw("raw"));
        EXPECT_TRUE(readfile("raw") == message) << shift;
    }
}

// An attachment too large to count is sized from its encoded length and its
// line length, whichever line ends the file has.
TEST_F(MimeMessageTest, ALargeAttachmentIsSizedWithinALine)
{
    std::string binary(5 * 1024 * 1024 + 100, '\x5a');
    const std::string message = "Subject: big\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                                "--m\nContent-Type: text/plain\n\nthe text\n"
                                "--m\nContent-Type: application/zip\nContent-Transfer-Encoding: base64\n\n" +
                                base64lines(binary) + "--m--\n";
    for (bool wire : {false, true}) {
        auto read = this->read(wire ? crlf(message) : message);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->attachments().size(), 1u);
        EXPECT_NEAR(static_cast<double>(read->attachments()[0].size), static_cast<double>(binary.size()), 57.0)
            << (wire ? "CR LF lines" : "LF lines");
    }
}
