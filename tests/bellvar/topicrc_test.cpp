#include "bellvar/topicrc.h"
#include "tests/bellvar/bellfixture.h"

using namespace bell;

namespace {

struct RecordCase {
    const char* name;
    std::vector<std::string> record;
    bool joined;
    std::string read;
};

class Records : public BellTest, public ::testing::WithParamInterface<RecordCase> {};

}

TEST_P(Records, ReadAsTheServerKeepsThem)
{
    const RecordCase& c = GetParam();
    std::vector<std::string> reply{"200 RC follows"};
    reply.insert(reply.end(), c.record.begin(), c.record.end());
    reply.push_back("NEXT");
    FakeServer server(session({{{"RCGT"}, reply}}));
    BellCxn* cxn = bellvar_connect("127.0.0.1", server.port());
    ASSERT_NE(cxn, nullptr);
    ASSERT_TRUE(cxn->getrc());
    std::unique_ptr<TopicRC> rc = read_rc(*cxn);
    EXPECT_EQ(rc->joined, c.joined);
    EXPECT_EQ(rc->read.write().str(), c.read);
    EXPECT_FALSE(rc->changed);
    // The record ends at its "." line and not a line later.
    String after;
    cxn->stream().readline(after);
    EXPECT_EQ(after.str(), c.record.back() == "." ? "NEXT" : "");
    releasebellcxn(cxn);
}

// A record of just "." means not joined, yet a "read:" line with no "joined:" line counts as
// joined. "joined: n" overrides that and still keeps the range 1-3.
INSTANTIATE_TEST_SUITE_P(
    Table, Records,
    ::testing::Values(RecordCase{"NotJoined", {"."}, false, ""},
                      RecordCase{"ReadLineAloneMeansJoined", {"read: 1-10", "."}, true, "1-10"},
                      RecordCase{"JoinedNo", {"joined: n", "read: 1-3", "."}, false, "1-3"},
                      RecordCase{"JoinedWithoutBlank", {"joined:y", "read:4,6-8", "."}, true, "4,6-8"},
                      RecordCase{"EmptyReadSet", {"joined: y", "read: ", "."}, true, ""},
                      RecordCase{"OtherLinesIgnored", {"joined: y", "fields: x", "read: 1-14,17", "."}, true,
                                 "1-14,17"},
                      RecordCase{"CarriageReturnsRemoved", {"joined: y\r", "read: 2\r", ".\r"}, true, "2"},
                      RecordCase{"CutShortByTheServer", {"joined: y", "read: 5"}, true, "5"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SaveCase {
    const char* name;
    bool joined;
    std::string read;
    // Pairs the lines the client must send with the lines the server answers; the record and its
    // closing "." form one exchange.
    std::vector<Exchange> exchanges;
    std::string status;
    std::string error;
};

class Saving : public BellTest, public ::testing::WithParamInterface<SaveCase> {};

}

TEST_P(Saving, PutsTheRecordBackAfterTheHighestReadNote)
{
    const SaveCase& c = GetParam();
    FakeServer server(session(c.exchanges));
    BellCxn* cxn = bellvar_connect("127.0.0.1", server.port());
    ASSERT_NE(cxn, nullptr);
    auto rc = std::make_unique<TopicRC>();
    rc->joined = c.joined;
    rc->changed = true;
    rc->read = RangeSet(String(c.read));
    save_rc(std::move(rc), 5, *cxn);
    EXPECT_EQ(messagetext().str(), c.error.empty() ? c.status : c.error);
    EXPECT_EQ(errorpending(), !c.error.empty());
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), wire(c.exchanges));
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

// RCPT carries the highest read note plus one: "1-14,17" gives 18 in spite of the gap at 15 and
// 16, and an empty set gives 1. A user who has not joined sends a bare "." as the record, though
// RCPT 4 still follows from "1-3". After a refused TOPC or RCPT nothing further is sent.
INSTANTIATE_TEST_SUITE_P(
    Table, Saving,
    ::testing::Values(
        SaveCase{"ReadSetWithAGap",
                 true,
                 "1-14,17",
                 {{{"TOPC 5"}, {"200 ok"}}, {{"RCPT 18"}, {"200 Send RC"}}, {{"joined: y", "read: 1-14,17", "."}, {"200 Saved"}}},
                 "RC Information saved",
                 ""},
        SaveCase{"JoinedWithNothingRead",
                 true,
                 "",
                 {{{"TOPC 5"}, {"200 ok"}}, {{"RCPT 1"}, {"200 Send RC"}}, {{"joined: y", "read: ", "."}, {"200 Saved"}}},
                 "RC Information saved",
                 ""},
        SaveCase{"NotJoined",
                 false,
                 "1-3",
                 {{{"TOPC 5"}, {"200 ok"}}, {{"RCPT 4"}, {"200 Send RC"}}, {{"."}, {"200 Saved"}}},
                 "RC Information saved",
                 ""},
        SaveCase{"RecordRefused",
                 true,
                 "2",
                 {{{"TOPC 5"}, {"200 ok"}}, {{"RCPT 3"}, {"200 Send RC"}}, {{"joined: y", "read: 2", "."}, {"500 Bad RC"}}},
                 "Did not update topic RC correctly",
                 ""},
        SaveCase{"RcptRefused", true, "2", {{{"TOPC 5"}, {"200 ok"}}, {{"RCPT 3"}, {"500 No"}}}, "",
                 "Could not save topic RC"},
        SaveCase{"TopicGone", true, "2", {{{"TOPC 5"}, {"402 No such topic"}}}, "",
                 "Could not change topic correctly"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellTest, AnUnchangedRecordIsNotWritten)
{
    FakeServer server(session({}));
    BellCxn* cxn = bellvar_connect("127.0.0.1", server.port());
    ASSERT_NE(cxn, nullptr);
    TopicRC rc;
    rc.joined = true;
    write_rc(rc, *cxn);
    releasebellcxn(cxn);
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "LOGI smith\r\n");
}
