#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

// A Node that can be made current, so refusals and navigation can be watched.
class Plain : public Node {
public:
    explicit Plain(Node* parent, const char* name = "plain") : Node(parent, name, "", ' ') {}
    ~Plain() override { ++destroyed; }
    // The base refuses this with a message. Succeeding silently lets the tests expect an empty
    // message list and count how often a Node was shown.
    Node* current(const Command&) override
    {
        ++currents;
        return this;
    }
    void release() override
    {
        // Counted before the base runs, because Node::release deletes the adopted child; without
        // that call the destroyed counts below would not move.
        ++releases;
        Node::release();
    }
    int currents = 0;
    int releases = 0;
    // Static, since the count must outlive the Nodes it counts. It is not reset between tests, so
    // they compare it with a value taken just before the step they watch.
    static inline int destroyed = 0;
};

class Dispatch : public ::testing::Test {
protected:
    // The pending error is global, so one left by an earlier test could otherwise show up here.
    void SetUp() override { clearmessages(); }
    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_F(Dispatch, EveryObjectOperationOfTheBaseRefusesWithItsOwnText)
{
    struct Case {
        std::int16_t code;
        const char* refusal;
    } cases[] = {
        {op::info, "You cannot display info about this item"},
        {op::choose, "You cannot choose this item"},
        {op::next, "You cannot select the next item"},
        {op::previous, "You cannot select the previous item"},
        {op::find, "You cannot search this item"},
        {op::modify, "You cannot change this item"},
        {op::remove, "You cannot delete this item"},
        {op::reply, "You cannot mail to author about this item"},
        {op::followup, "You cannot make a public reply about this item"},
        {op::join, "You cannot join this item"},
        {op::junk, "You cannot junk this item"},
        {op::forward, "You cannot forward this item"},
        {op::forget, "You cannot forget this item"},
        {op::print, "You cannot print this item"},
        {op::save, "You cannot save this item"},
        {op::download, "You cannot download this item"},
        {op::lineup, "You cannot go up from this object."},
        {op::linedown, "You cannot go down from this object."},
        {op::shorthelp, "You cannot short help on this item"},
        {op::write, "You cannot write information about item"},
        {op::create, "You cannot create anything from this item"},
        {op::select, "You cannot choose this item"},
    };
    Node base(nullptr, "base\tsel", "", ' ');
    EXPECT_EQ(base.name().str(), "base");
    for (const auto& c : cases) {
        fe.messages.clear();
        setcurrentobject(&base);
        EXPECT_EQ(dispatch(Command(c.code)), &base) << c.code;
        ASSERT_EQ(fe.messages.size(), 1u) << c.code;
        EXPECT_EQ(fe.messages[0], c.refusal);
        EXPECT_FALSE(errorpending());
    }
    Node* n = &base;
    EXPECT_EQ(n->current(nocommand()), n);
    EXPECT_EQ(fe.messages.back(), "You cannot make this object current");
    EXPECT_EQ(n->forward(nocommand()), n);
    EXPECT_EQ(fe.messages.back(), "You cannot forward this item");
}

TEST_F(Dispatch, GlobalAndUnknownCodes)
{
    Plain p(nullptr);
    setcurrentobject(&p);
    EXPECT_EQ(dispatch(Command(op::none)), &p);
    EXPECT_TRUE(fe.messages.empty());

    for (std::int16_t code : {3, 27, 28, 31, 34, 35, 40, 41, 52, -1}) {
        fe.messages.clear();
        EXPECT_EQ(dispatch(Command(code)), &p) << code;
        ASSERT_EQ(fe.messages.size(), 1u) << code;
        EXPECT_EQ(fe.messages[0], "Unknown command type.");
    }

    setcurrentobject(nullptr);
    fe.messages.clear();
    EXPECT_EQ(dispatch(Command(op::save)), nullptr);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"No current object"});

    EXPECT_FALSE(quitrequested());
    EXPECT_EQ(dispatch(Command(op::quit)), nullptr);
    EXPECT_TRUE(quitrequested());
}

TEST_F(Dispatch, UpReleasesAndMakesTheParentCurrent)
{
    Plain root(nullptr, "root");
    auto* child = new Plain(&root, "child");
    // adopt takes ownership, makes the child current and returns it, which is why currents is
    // already 1 before any navigation.
    EXPECT_EQ(root.adopt(std::unique_ptr<Node>(child)), child);
    EXPECT_EQ(child->parent(), &root);
    EXPECT_EQ(child->currents, 1);

    // up releases what the child holds and shows the parent. The child itself stays alive, as root
    // still owns it, so its counters may be read afterwards.
    EXPECT_EQ(child->up(nocommand()), &root);
    EXPECT_EQ(child->releases, 1);
    EXPECT_EQ(root.currents, 1);

    // Without a parent, up releases the child and shows the Node itself again.
    int before = Plain::destroyed;
    EXPECT_EQ(root.up(nocommand()), &root);
    EXPECT_EQ(Plain::destroyed, before + 1);
    EXPECT_EQ(root.child(), nullptr);
}

TEST_F(Dispatch, TopReleasesEveryLevelAndAdoptReplacesTheChild)
{
    Plain root(nullptr, "root");
    auto* middle = new Plain(&root, "middle");
    root.adopt(std::unique_ptr<Node>(middle));
    auto* leaf = new Plain(middle, "leaf");
    middle->adopt(std::unique_ptr<Node>(leaf));

    // Read after both Nodes are in place, so that the difference covers just the two deletions
    // made by top.
    int before = Plain::destroyed;
    // leaf is destroyed while its own member function runs, so top must not touch the object after
    // the release. Afterwards leaf and middle are dangling here.
    EXPECT_EQ(leaf->top(), &root);
    // The root's release deletes middle, and middle its leaf.
    EXPECT_EQ(Plain::destroyed, before + 2);
    EXPECT_EQ(root.child(), nullptr);
    EXPECT_EQ(root.currents, 1);

    root.adopt(std::make_unique<Plain>(&root, "first"));
    // A Node holds one child at a time: adopting "second" destroys "first", which raises the count
    // by one.
    before = Plain::destroyed;
    root.adopt(std::make_unique<Plain>(&root, "second"));
    EXPECT_EQ(Plain::destroyed, before + 1);
    EXPECT_EQ(root.child()->name().str(), "second");
}

TEST_F(Dispatch, LeaveReleasesNothing)
{
    Plain root(nullptr, "root");
    auto* child = new Plain(&root, "child");
    root.adopt(std::unique_ptr<Node>(child));
    EXPECT_EQ(child->leave(), &root);
    EXPECT_EQ(child->releases, 0);
}

TEST_F(Dispatch, NoCommandIsSharedAndEmpty)
{
    // Addresses are compared, so each call must hand out the same object and not an equal copy.
    EXPECT_EQ(&nocommand(), &nocommand());
    EXPECT_EQ(nocommand().code(), op::none);
    EXPECT_TRUE(nocommand().argument().empty());
    Command copy = Command(op::go, "library");
    Command again = copy;
    EXPECT_EQ(again.code(), op::go);
    EXPECT_EQ(again.argument().str(), "library");
}

TEST_F(Dispatch, CommandWordsMapToTheirCodes)
{
    // A word need not match the name of its code: "back" gives op::up. "lineup" has a code but no
    // word, so it ends as op::none just like the unknown "bogus".
    struct Case {
        const char* word;
        std::int16_t code;
    } cases[] = {{"back", op::up}, {"logout", op::quit}, {"remove", op::remove}, {"\"", op::newsgroup},
                 {"?", op::shorthelp}, {"send", op::write}, {"inbox", op::inbox}, {"find", op::find},
                 {"forward", op::forward},
                 {"lineup", op::none}, {"bogus", op::none}};
    for (const auto& c : cases)
        EXPECT_EQ(opforword(c.word), c.code) << c.word;
}
