#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/messages.h"
#include "tests/support/cannedmenu.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// The loop as a user drives it: the front end supplies the current object from
// the active window with every command.
TEST(EngineLoop, BrowseSaveAndQuitWithAnErrorPending)
{
    TempDir dir;
    ScriptedFrontEnd fe;
    clearmessages();
    writefile("first.txt", "First line\nSecond line\n");
    std::string binary("\x89PNG\r\n\x1a\n\x00\xff", 10);
    writefile("second.bin", binary);
    writefile("saved", "already here\n");

    auto* menu = new CannedMenu(nullptr, "Main Menu", true, [](CannedMenu& m) {
        m.info("Campus documents");
        m.document("First\tf", "first.txt");
        m.document("Second\ts", "second.bin");
        return true;
    });
    ScriptedWindow* window = fe.show(menu);
    setcurrentobject(menu->current(nocommand()));

    std::vector<std::string> panels;
    fe.oncommand = [&](const Command& cmd) {
        panels.push_back(window->panel);
        if (cmd.code() == op::quit)
            reporterror("Connection closed by server");
    };
    fe.command(op::choose);
    fe.command(op::up);
    fe.command(op::next);
    fe.command(op::save);
    fe.command(op::quit);
    fe.answersave("saved");

    runloop();
    panels.push_back(window->panel);
    EXPECT_TRUE(fe.messages.empty());
    finishengine();

    ASSERT_EQ(panels.size(), 6u);
    EXPECT_EQ(panels[1], "First line\nSecond line");
    EXPECT_EQ(panels[2], "\nCampus documents");
    EXPECT_EQ(window->caption, "Main Menu");
    EXPECT_EQ(readfile("saved"), "already here\n" + binary);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Connection closed by server"});
    // Showing it again at shutdown finds nothing pending.
    finishengine();
    EXPECT_EQ(fe.messages.size(), 1u);
}
