#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bellvar/bellnote.h"
#include "bellvar/belltopic.h"
#include "engine/cancel.h"
#include "net/sockstream.h"
#include "tests/bellvar/bellfixture.h"
#include "tests/support/hostile.h"

using namespace bell;
using hostile::Clock;
using hostile::written;

namespace {

const Exchange publiclist{{"LIST PUBLIC"}, {"200 Topics follow", "5 \"Chat\" \"Talk\" 1 3", "."}};

// What the case reads without end: the topic list, a topic's notes, a note.
enum class Reads { topics, notes, note };

struct BellFlood {
    const char* name;
    Reads reads;
    // The exchanges before the flood, the request that starts it, what the
    // reply begins with and what then repeats.
    std::vector<Exchange> before;
    std::string request;
    std::string head;
    std::string flood;
    bool cancel;
    bool fetched;
    std::string error;
    std::vector<std::string> shown;
    int items;
    // What the fresh connection is asked before the topics again: a topic
    // whose note was read gives its marks back when it goes.
    std::vector<Exchange> after = {};
};

void PrintTo(const BellFlood& c, std::ostream* os)
{
    *os << c.name;
}

class BellReplyFlood : public BellTest, public ::testing::WithParamInterface<BellFlood> {};

const std::string overlong = sockstream::overlongmessage().str();

}

// A list or text without end stops at Cancel or at an overlong line and keeps
// what arrived; the connection then logs in afresh on its next command, so
// the menu that shares it lists its topics again.
TEST_P(BellReplyFlood, StopsKeepsWhatArrivedAndTheConnectionWorksAgain)
{
    const BellFlood& c = GetParam();
    FakeScript endless = session(c.before);
    endless.push_back(fake::expect(c.request));
    endless.push_back(fake::send(c.head));
    endless.push_back(fake::flood(c.flood));
    std::vector<Exchange> again = c.after;
    again.push_back(publiclist);
    FakeServer server({endless, session(again)}, {});
    BellMenu* m = menu(server, "[pub]*");
    std::function<bool()> fetch = [m] { return m->fetch(); };
    Menu* listed = m;
    BellNote* note = nullptr;
    if (c.reads != Reads::topics) {
        ASSERT_TRUE(m->fetch());
        auto* topic = static_cast<BellTopic*>(m->item(0));
        fetch = [topic] { return topic->fetch(); };
        listed = topic;
        if (c.reads == Reads::note) {
            fe.answerconfirm(false);
            ASSERT_TRUE(topic->fetch());
            note = static_cast<BellNote*>(topic->item(0));
            fetch = [note] { return note->fetch(true); };
            listed = nullptr;
        }
    }
    if (c.reads == Reads::notes)
        fe.answerconfirm(false);
    const std::vector<std::string> before = written();

    auto start = Clock::now();
    bool fetched = hostile::fetchwithcancel(server, c.cancel ? hostile::floodbytes : 0, fetch);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(fetched, c.fetched);
    EXPECT_EQ(errorpending() ? messagetext().str() : std::string(), c.error);
    EXPECT_EQ(fe.messages, c.shown);
    if (listed) {
        EXPECT_GE(listed->count(), c.items);
        EXPECT_EQ(written(), before);
    } else {
        // The note so far is its local copy, and nothing else is written.
        std::vector<std::string> files = before;
        files.push_back(note->filename().str());
        std::sort(files.begin(), files.end());
        ASSERT_EQ(written(), files);
        EXPECT_GT(readfile(note->filename().str()).size(), 100000u);
    }

    clearmessages();
    fe.messages.clear();
    m->release();
    ASSERT_TRUE(m->fetch()) << messagetext().str();
    EXPECT_EQ(m->count(), 1);
    EXPECT_TRUE(fe.messages.empty());
    finish(server);
    EXPECT_EQ(server.received(1), wire(again));
}

INSTANTIATE_TEST_SUITE_P(
    Endless, BellReplyFlood,
    testing::Values(
        BellFlood{"TopicsWithCancel", Reads::topics, {}, "LIST PUBLIC", "200 Topics follow\r\n",
                  "5 \"Chat\" \"Talk\" 1 3\r\n", true, true, "Not all menu items retrieved", {}, 1000},
        BellFlood{"AnEndlessTopicLine", Reads::topics, {}, "LIST PUBLIC", "200 Topics follow\r\n5 \"", "x", false,
                  false, "", {overlong}, 0},
        BellFlood{"NotesWithCancel",
                  Reads::notes,
                  {publiclist, {{"TOPC 5"}, {"200 Topic selected"}}, {{"RCGT"}, {"200 RC follows", "."}}},
                  "HEAD 1-3 SUBJECT,AUTHOR",
                  "240 Headers\r\n",
                  "1 \"Hello\" \"Bob\"\r\n",
                  true,
                  true,
                  "Not all menu items retrieved",
                  {},
                  1000},
        BellFlood{"ANoteWithCancel",
                  Reads::note,
                  {publiclist,
                   {{"TOPC 5"}, {"200 Topic selected"}},
                   {{"RCGT"}, {"200 RC follows", "."}},
                   {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "."}}},
                  "READ 1",
                  "240 Note follows\r\n",
                  "..a line of the note\r\n",
                  true,
                  true,
                  "",
                  {},
                  0,
                  {{{"TOPC 5"}, {"200 Topic selected"}}, {{"RCPT 2"}, {"200 Send RC"}}, {{"."}, {"200 Saved"}}}}),
    [](const auto& info) { return std::string(info.param.name); });
