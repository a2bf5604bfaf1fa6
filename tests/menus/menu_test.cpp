#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/messages.h"
#include "menus/helptexts.h"
#include "tests/support/cannedmenu.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class MenuTest : public ::testing::Test {
protected:
    // The panel checks depend on these texts: opening the item for a.txt must show alpha, and the
    // one for b.txt must show beta.
    void SetUp() override
    {
        clearmessages();
        writefile("a.txt", "alpha\n");
        writefile("b.txt", "beta\n");
    }

    // Two information lines, then two documents, as many campus menus begin.
    static bool campus(CannedMenu& m)
    {
        m.info("Welcome");
        m.info("to the campus");
        m.document("Alpha\ta", "a.txt");
        m.document("Beta\tb", "b.txt");
        return true;
    }

    // Each call replaces window with the newest one, so checks on window after a second root() no
    // longer concern the earlier menu.
    CannedMenu* root(CannedMenu::Filler fill, bool keepsingle = true)
    {
        auto* menu = new CannedMenu(nullptr, "Main Menu\t/", keepsingle, std::move(fill));
        window = fe.show(menu);
        return menu;
    }

    TempDir dir;
    ScriptedFrontEnd fe;
    ScriptedWindow* window = nullptr;
};

}

TEST_F(MenuTest, DisplayShowsRowsInformationLinesAndCaption)
{
    CannedMenu* menu = root(campus);
    EXPECT_EQ(menu->current(nocommand()), menu);
    EXPECT_EQ(window->rows, (std::vector<std::string>{" Alpha", " Beta"}));
    EXPECT_EQ(window->panel, "\nWelcome\nto the campus");
    EXPECT_EQ(window->caption, "Main Menu");
    // The first selectable item is current: item 2, shown as row 1.
    EXPECT_EQ(menu->currentrow(), 2);
    EXPECT_EQ(window->selected, 1);
    EXPECT_EQ(window->menu(), menu);
    EXPECT_EQ(window->document(), nullptr);
    EXPECT_EQ(menu->itemforrow(1), 2);
    EXPECT_EQ(menu->itemforrow(2), 3);
    EXPECT_EQ(menu->itemforrow(3), -1);
}

TEST_F(MenuTest, FetchFailureAndEmptyMenus)
{
    CannedMenu* failing = root([](CannedMenu&) {
        reporterror("Could not connect");
        return false;
    });
    EXPECT_EQ(failing->current(nocommand()), nullptr);
    // Comparing the whole list shows that the callback's own error is the sole message, with no
    // "No items available." added to it.
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not connect"});

    CannedMenu* empty = root([](CannedMenu&) { return true; });
    EXPECT_EQ(empty->current(nocommand()), nullptr);
    EXPECT_EQ(fe.messages.back(), "No items available.");

    // Below a parent, a failure goes back to the parent.
    CannedMenu* top = root(campus);
    top->current(nocommand());
    auto* sub = new CannedMenu(top, "Sub", true, [](CannedMenu&) { return true; });
    // adopt displays the new child at once; as the child has no items, the result is the parent
    // and not null.
    EXPECT_EQ(top->adopt(std::unique_ptr<Node>(sub)), top);
    EXPECT_EQ(fe.messages.back(), "No items available.");
}

TEST_F(MenuTest, ASingleItemOpensDirectly)
{
    // At the top of a window the menu stays behind its one item.
    CannedMenu* lone = root([](CannedMenu& m) {
        m.document("Only\to", "a.txt");
        return true;
    }, false);
    Node* shown = lone->current(nocommand());
    ASSERT_NE(shown, lone);
    EXPECT_EQ(shown->name().str(), "Only");
    // The menu was built with false. Opening its one item without a parent has turned the flag on.
    EXPECT_TRUE(lone->keepsingle());
    EXPECT_EQ(window->panel, "alpha");
    EXPECT_EQ(window->document(), shown);

    // Below a parent the item takes the menu's place.
    CannedMenu* top = root(campus);
    top->current(nocommand());
    auto* sub = new CannedMenu(top, "Sub", false, [](CannedMenu& m) {
        m.document("Handed\th", "b.txt");
        return true;
    });
    Node* result = top->adopt(std::unique_ptr<Node>(sub));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->name().str(), "Handed");
    // The document is linked straight to top, with sub no longer between them, so sub is not used
    // after the adopt.
    EXPECT_EQ(top->child(), result);
    EXPECT_EQ(result->parent(), top);
    EXPECT_EQ(window->panel, "beta");
    // Going back shows the parent menu and deletes the handed-over document once.
    EXPECT_EQ(result->up(nocommand()), top);
    EXPECT_EQ(top->child(), nullptr);
}

TEST_F(MenuTest, MovingTheRow)
{
    CannedMenu* menu = root(campus);
    menu->current(nocommand());
    // Above the first selectable item there are only information lines.
    EXPECT_EQ(menu->lineup(), menu);
    EXPECT_EQ(menu->currentrow(), 2);
    EXPECT_EQ(menu->linedown(), menu);
    EXPECT_EQ(menu->currentrow(), 3);
    EXPECT_EQ(window->selected, 2);
    EXPECT_EQ(menu->linedown(), menu);
    EXPECT_EQ(menu->currentrow(), 3);

    // next on the last item changes nothing.
    EXPECT_EQ(menu->next(nocommand()), menu);
    EXPECT_EQ(menu->currentrow(), 3);

    // previous moves and opens in one step: from item 3 it goes to item 2 and returns that
    // document, unlike lineup, which returns the menu.
    Node* doc = menu->previous(nocommand());
    EXPECT_EQ(menu->currentrow(), 2);
    EXPECT_EQ(doc->name().str(), "Alpha");
    EXPECT_EQ(window->panel, "alpha");
    EXPECT_EQ(doc->up(nocommand()), menu);
    // The row survives the visit to the document, so next starts from item 2 and opens item 3.
    EXPECT_EQ(menu->next(nocommand())->name().str(), "Beta");
}

TEST_F(MenuTest, SelectOnAnInformationLineIsRefused)
{
    CannedMenu* menu = root([](CannedMenu& m) {
        m.info("Just text");
        m.info("More text");
        return true;
    });
    EXPECT_EQ(menu->current(nocommand()), menu);
    EXPECT_TRUE(window->rows.empty());
    EXPECT_EQ(window->selected, 0);
    EXPECT_EQ(window->panel, "\nJust text\nMore text");
    EXPECT_EQ(menu->select(), menu);
    EXPECT_EQ(fe.messages.back(), "Cannot select current row.");
    EXPECT_EQ(menu->choose(nocommand()), menu);
}

TEST_F(MenuTest, ItemOperationsActOnTheCurrentItem)
{
    CannedMenu* menu = root([](CannedMenu& m) {
        m.add(std::make_unique<Node>(&m, "Plain item", "", '8'))->setnumber(1);
        return true;
    });
    menu->current(nocommand());

    // Without a current object the operation stops before it reaches the item, hence a general
    // message instead of the item's own refusal.
    setcurrentobject(nullptr);
    EXPECT_EQ(menu->save(nocommand()), menu);
    EXPECT_EQ(fe.messages.back(), "Invalid command.");

    setcurrentobject(menu);
    struct Case {
        // Calling through a pointer to a virtual member still reaches the menu's override, so one
        // table can cover all these operations. The plain Node item supplies the refusal texts.
        Node* (Node::*operation)(const Command&);
        const char* refusal;
    } cases[] = {
        {&Node::create, "You cannot create anything from this item"},
        {&Node::download, "You cannot download this item"},
        {&Node::followup, "You cannot make a public reply about this item"},
        {&Node::forward, "You cannot forward this item"},
        {&Node::forget, "You cannot forget this item"},
        {&Node::info, "You cannot display info about this item"},
        {&Node::join, "You cannot join this item"},
        {&Node::junk, "You cannot junk this item"},
        {&Node::modify, "You cannot change this item"},
        {&Node::reply, "You cannot mail to author about this item"},
        {&Node::save, "You cannot save this item"},
        {&Node::write, "You cannot write information about item"},
    };
    for (const auto& c : cases) {
        // Emptied first so that the row found afterwards proves a new display and is not left over
        // from the previous case.
        window->rows.clear();
        EXPECT_EQ((menu->*c.operation)(Command(op::none, "argument")), menu);
        EXPECT_EQ(fe.messages.back(), c.refusal);
        // The refusal leaves the menu displayed again.
        EXPECT_EQ(window->rows, std::vector<std::string>{"8Plain item"});
    }
}

TEST_F(MenuTest, ItemOperationsPassTheArgumentOn)
{
    struct Recorder : Node {
        Recorder(Node* parent) : Node(parent, "rec", "", '0') {}
        Node* save(const Command& cmd) override
        {
            // The address is kept for comparison only. The tests pass temporary commands, which
            // are gone after the call, so the argument text is copied.
            seen = &cmd;
            argument = cmd.argument().str();
            return this;
        }
        const Command* seen = nullptr;
        std::string argument;
    };
    Recorder* rec = nullptr;
    CannedMenu* menu = root([&](CannedMenu& m) {
        // Only the first item is remembered, since that is the current one after display. A
        // repeated fill would point rec at the new first item.
        rec = m.add(std::make_unique<Recorder>(&m));
        m.add(std::make_unique<Recorder>(&m));
        return true;
    });
    menu->current(nocommand());
    setcurrentobject(menu);
    menu->save(Command(op::save, "notes.txt"));
    EXPECT_EQ(rec->argument, "notes.txt");
    // A command with an argument reaches the item as something other than the shared nocommand()
    // object; without an argument the item gets that very object, as the address check below
    // shows.
    EXPECT_NE(rec->seen, &nocommand());
    menu->save(Command(op::save));
    EXPECT_EQ(rec->seen, &nocommand());
}

TEST_F(MenuTest, ShortHelpAndLeavingFreesTheItems)
{
    CannedMenu* menu = root(campus);
    menu->current(nocommand());
    Node* help = menu->shorthelp(nocommand());
    EXPECT_EQ(help->name().str(), "Help on Menu Screens");
    EXPECT_EQ(window->panel.rfind("\nMorlo Short Help -- Using Menus Help\n", 0), 0u) << window->panel;
    EXPECT_EQ(help->up(nocommand()), menu);
    EXPECT_EQ(menu->child(), nullptr);
    EXPECT_EQ(menu->fetches, 2);

    int before = CannedMenu::destroyed();
    auto* sub = new CannedMenu(menu, "Sub", true, campus);
    menu->adopt(std::unique_ptr<Node>(sub));
    EXPECT_EQ(sub->leave(), menu);
    EXPECT_EQ(CannedMenu::destroyed(), before + 1);
}

TEST_F(MenuTest, RowsPastAnySixteenBitNumberAreReached)
{
    // 40001 is above 32767, the largest signed 16-bit value. There are no information lines, so
    // row 40001 is item 40000 and row 40000 is item 39999.
    constexpr int rows = 40001;
    CannedMenu* menu = root([](CannedMenu& m) {
        for (int i = 0; i < rows; ++i)
            m.document("Item\tx", "x.txt");
        return true;
    });
    ASSERT_EQ(menu->current(nocommand()), menu);
    EXPECT_EQ(window->pointat(rows), rows - 1);
    EXPECT_EQ(menu->currentrow(), rows - 1);
    EXPECT_EQ(window->pointat(40000), 39999);
    EXPECT_EQ(menu->currentrow(), 39999);
}
