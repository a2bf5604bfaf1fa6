#include <gtest/gtest.h>

#include <string>

#include "engine/messages.h"
#include "mime/mimemessage.h"
#include "mime/partsave.h"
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
