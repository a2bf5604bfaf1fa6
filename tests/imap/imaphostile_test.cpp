#include <gtest/gtest.h>

#include <string>

#include "imap/imapfolder.h"
#include "tests/imap/imapfixture.h"
#include "tests/support/hostile.h"

namespace {

class ImapHostileTest : public ImapTest {
protected:
    void SetUp() override
    {
        ImapTest::SetUp();
        password("secret");
    }
    void TearDown() override
    {
        ImapTest::TearDown();
    }
};

}

TEST_F(ImapHostileTest, AFetchReplyWithoutEndStopsOnCancelAndListsNothing)
{
    FakeServer server(selectedfolder("3", fake::flood("* 1 FETCH (UID 1 FLAGS (\\Seen))\r\n")));
    ImapFolder f(nullptr, "Inbox",
                 *ImapPlace::parse(String("imap://ada@127.0.0.1:" + std::to_string(server.port()) + "/INBOX")));
    EXPECT_FALSE(hostile::fetchwithcancel(server, hostile::floodbytes, [&] { return f.fetch(); }));
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(messagetext(), "Retrieval aborted by user.");
}

TEST_F(ImapHostileTest, OversizedAndCutShortLiteralsEndTheListingWithAMessage)
{
    struct Case {
        const char* what;
        FakeStep step;
    } cases[] = {
        {"a literal of 2 GB announced", fake::send("* 1 FETCH (UID 1 ENVELOPE ({2147483648}\r\n")},
        {"a literal cut short", fake::send("* 1 FETCH (UID 1 ENVELOPE ({100}\r\nshort")},
        {"bye in the middle", fake::send("* 1 FETCH (UID 1 FLAGS ())\r\n* BYE shutting down\r\n")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearmessages();
        resetimap();
        if (fe.forms.empty())
            fe.answerform({1, {"secret"}, {}});
        // The connection is opened again once after it broke; that one breaks too.
        FakeServer server({selectedfolder("1", c.step), selectedfolder("1", c.step, 5)}, {});
        ImapFolder f(nullptr, "Inbox",
                     *ImapPlace::parse(String("imap://ada@127.0.0.1:" + std::to_string(server.port()) + "/INBOX")));
        EXPECT_FALSE(f.fetch());
        EXPECT_EQ(f.count(), 0);
        EXPECT_EQ(messagetext(), "Cannot list the mail folder \"INBOX\"");
        f.release();
        EXPECT_EQ(server.accepted(), 2u);
        EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    }
}
