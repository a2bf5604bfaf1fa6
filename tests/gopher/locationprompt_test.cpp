#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

// Something the user is looking at, which shows itself again when made current.
struct Shown : Node {
    Shown() : Node(nullptr, "here", "", ' ') {}
    Node* current(const Command&) override { return this; }
};

class Location : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        setcurrentobject(&here);
    }
    void TearDown() override { setcurrentobject(nullptr); }
    TempDir dir;
    ScriptedFrontEnd fe;
    Shown here;
};

}

TEST_F(Location, CancelOrNothingTypedKeepsTheCurrentObject)
{
    struct Case {
        std::int16_t code;
        std::optional<std::string> answer;
        const char* prompt;
        const char* status;
        const char* shown;
    } cases[] = {
        {op::go, std::nullopt, "Destination", "Go command aborted", nullptr},
        {op::go, "", "Destination", nullptr, "You must specify a destination"},
        {op::gopher, std::nullopt, "Gopher Host: ", nullptr, "Gopher command aborted"},
        {op::gopher, "", "Gopher Host: ", nullptr, "Gopher command aborted"},
        {op::gopher, "far.example 70000", "Gopher Host: ", nullptr,
         "There is no port 70000; ports run from 1 to 65535."},
        {op::gopher, "far.example -3", "Gopher Host: ", nullptr,
         "There is no port -3; ports run from 1 to 65535."},
    };
    for (const auto& c : cases) {
        fe.messages.clear();
        fe.statuses.clear();
        fe.prompts.clear();
        fe.answerline(c.answer);
        EXPECT_EQ(dispatch(Command(c.code)), &here) << c.prompt;
        EXPECT_EQ(fe.prompts, std::vector<std::string>{c.prompt});
        if (c.status) {
            EXPECT_EQ(fe.statuses.back(), c.status);
        }
        if (c.shown) {
            EXPECT_EQ(fe.messages, std::vector<std::string>{c.shown});
        } else {
            EXPECT_TRUE(fe.messages.empty());
        }
        EXPECT_TRUE(fe.windows.empty()) << "no window opens";
    }
}
