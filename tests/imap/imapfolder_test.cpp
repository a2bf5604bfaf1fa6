#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imap/imapfolder.h"
#include "tests/imap/imapfixture.h"

namespace {

class ImapFolderTest : public ImapTest {
protected:
    void SetUp() override
    {
        ImapTest::SetUp();
        password("secret");
    }
};

// An envelope of the given sender and subject (both as a server sends them).
std::string envelope(const std::string& name, const std::string& subject)
{
    return "(\"Mon, 6 Sep 1993 10:00:00 +0000\" " + subject + " ((" + name +
           " NIL \"jg\" \"campus.edu\")) NIL NIL NIL NIL NIL NIL \"<1@campus.edu>\")";
}

// Server folders show in columns of their own: the sender whole (also one
// longer than the terminal's column and not ASCII) and the subject whole
// beside it, while the row keeps the terminal's fixed-width layout.
TEST_F(ImapFolderTest, RowsGiveTheirSenderAndSubjectWholeForColumns)
{
    FakeServer server(selectedfolder(
        "3", fake::send("* 1 FETCH (UID 7 FLAGS () ENVELOPE " +
                        envelope("\"=?UTF-8?Q?J=C3=BCrgen_Gro=C3=9Fmann-Lindqvist?=\"", "\"=?UTF-8?Q?Caf=C3=A9_menu?=\"") +
                        ")\r\n* 2 FETCH (UID 8 FLAGS (\\Seen) ENVELOPE " + envelope("NIL", "\"Lost umbrella\"") +
                        ")\r\n* 3 FETCH (UID 9 FLAGS () ENVELOPE (NIL))\r\nA4 OK done\r\n")));
    ImapFolder f(nullptr, "Inbox",
                 *ImapPlace::parse(String("imap://ada@127.0.0.1:" + std::to_string(server.port()) + "/INBOX")));
    ASSERT_TRUE(f.fetch()) << messagetext().str();
    Columns shape = f.columns();
    EXPECT_STREQ(shape.key, "imap");
    EXPECT_EQ(std::vector<std::string>(shape.headers.begin(), shape.headers.end()),
              (std::vector<std::string>{"From", "Subject"}));
    struct Row {
        std::string from;
        std::string subject;
        std::string name;
    } rows[] = {
        {"J\xc3\xbcrgen Gro\xc3\x9fmann-Lindqvist", "Caf\xc3\xa9 menu", "J\xc3\xbcrgen Gro\xc3\x9fmann-Lind Caf\xc3\xa9 menu"},
        {"jg@campus.edu", "Lost umbrella", "jg@campus.edu        Lost umbrella"},
        {"", "(no envelope)", "(no envelope)"},
    };
    ASSERT_EQ(f.count(), 3);
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        std::vector<String> fields = f.item(i)->fields();
        ASSERT_EQ(fields.size(), 2u) << r.name;
        EXPECT_EQ(fields[0].str(), r.from);
        EXPECT_EQ(fields[1].str(), r.subject);
        EXPECT_EQ(f.item(i)->name().str(), r.name);
    }
}

}
