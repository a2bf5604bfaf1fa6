#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/family.h"
#include "engine/factory.h"
#include "engine/node.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

// Each maker names itself in the object it makes, so a test can see which row won.
std::string lastdescriptor;

template <char Tag>
std::unique_ptr<Node> tagged(Node* parent, const String& descriptor, char type)
{
    lastdescriptor = descriptor.str();
    return std::make_unique<Node>(parent, std::string(1, Tag), "", type);
}

// The walk over a table of the test's own; engine tests run with no family plugged in.
class FactoryWalk : public ::testing::Test {
protected:
    void SetUp() override { unplugall(); }
    void TearDown() override { unplugall(); }

    static std::string made(const char* line)
    {
        std::unique_ptr<Node> node = makeobject(Command(op::none, line), nullptr);
        return node ? node->name().str() : "-";
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_F(FactoryWalk, PrefixRowsWinOverThePlainRowWhateverTheOrderTheyCameIn)
{
    constexpr FactoryRow plain[] = {{'1', "", tagged<'P'>}, {'0', "", tagged<'D'>}};
    constexpr FactoryRow later[] = {{'1', "ftp:", tagged<'F'>}, {'1', "mail:", nullptr}, {'1', "f", tagged<'X'>}};
    plugin(Family{plain, {}});
    plugin(Family{later, {}});

    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"1Dir\tftp:site@/\th\t21", "F"},
        {"1Dir\tf\th\t21", "X"},           // a prefix row added later still comes before the plain row
        {"1Inbox\tmail:inbox\th\t0", "-"},  // a row without a maker keeps its selectors to itself
        {"1Menu\t/\th\t70", "P"},
        {"1Dir\tFTP:site\th\t21", "P"},     // exact bytes: case matters
        {"0Text\tftp:site@/a\th\t21", "D"}, // prefix rows belong to their own type only
        {"7Search\t/\th\t70", "-"},
        {"", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(made(c.line), c.expected) << c.line;
}

TEST_F(FactoryWalk, TheMakerGetsTheDescriptorWithoutItsTypeCharacter)
{
    constexpr FactoryRow rows[] = {{'1', "", tagged<'P'>}};
    plugin(Family{rows, {}});
    std::unique_ptr<Node> node = makeobject(Command(op::none, "1Menu\t/x\th\t70"), nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(lastdescriptor, "Menu\t/x\th\t70");
    EXPECT_EQ(node->type(), '1');
}
