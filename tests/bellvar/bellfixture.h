#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bellvar/bellcxn.h"
#include "bellvar/bellmenu.h"
#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/support/fakeserver.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// Scripts of a Bellvar server for FakeServer: the greeting and log-in of the
// user smith, then exchanges of the lines the client must send and the
// server's answer to them.
namespace bell {

struct Exchange {
    std::vector<std::string> sent;
    std::vector<std::string> reply;
};

inline FakeScript session(const std::vector<Exchange>& exchanges, const std::string& login = "smith")
{
    FakeScript script{fake::send("200 Bellvar server ready\r\n"), fake::expect("LOGI " + login),
                      fake::send("200 Welcome " + login + "\r\n")};
    for (const Exchange& e : exchanges) {
        for (const std::string& line : e.sent)
            script.push_back(fake::expect(line));
        if (!e.reply.empty())
            script.push_back(fake::sendlines(e.reply));
    }
    return script;
}

// Every byte the client sends in that session.
inline std::string wire(const std::vector<Exchange>& exchanges)
{
    std::string bytes = "LOGI smith\r\n";
    for (const Exchange& e : exchanges)
        for (const std::string& line : e.sent)
            bytes += line + "\r\n";
    return bytes;
}

// Each test has its own directory and debug log, the user smith logged in
// already, and no connection left over; it ends with every window closed
// and no connection left open.
class BellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DEBUGWIN");
        opendebuglog();
        clearmessages();
        cancel::reset();
        User& u = user();
        u = User{};
        u.loginname = "smith";
        u.loggedin = true;
    }
    void TearDown() override
    {
        setcurrentobject(nullptr);
        while (!fe.windows.empty())
            fe.closewindow(fe.windows.back().get());
        EXPECT_EQ(bellvarlist().head(), nullptr) << "a connection was left open";
        closedebuglog();
        setplaceholderuser();
    }

    static std::string address(const FakeServer& server)
    {
        return "\t127.0.0.1\t" + std::to_string(server.port());
    }

    // A topic menu in a window of its own, as the factory makes it from a "C" item.
    BellMenu* menu(const FakeServer& server, const std::string& selector, const std::string& name = "Bellvar")
    {
        auto* m = new BellMenu(nullptr, name + "\t" + selector + address(server));
        window = fe.show(m);
        return m;
    }

    // Shows a menu as the engine would, and makes it the current object.
    Node* open(Node* node)
    {
        Node* shown = node->current(nocommand());
        setcurrentobject(shown);
        return shown;
    }

    // One command as the engine runs it: on the window's document, else its menu.
    Node* run(std::int16_t code, const std::string& argument = "")
    {
        Window* w = fe.activewindow();
        setcurrentobject(w ? (w->document() ? w->document() : w->menu()) : nullptr);
        Node* result = dispatch(Command(code, argument));
        setcurrentobject(result);
        return result;
    }

    // Chooses a list row (1-based) as a double-click does.
    Node* chooserow(int row)
    {
        fe.activewindow()->chooserow(row);
        return run(op::choose);
    }

    // Temporary files left in the working directory.
    std::vector<std::string> tempfiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("tmp"))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Closes every window (which ends each connection) and waits for the server.
    void finish(FakeServer& server)
    {
        setcurrentobject(nullptr);
        while (!fe.windows.empty())
            fe.closewindow(fe.windows.back().get());
        EXPECT_TRUE(server.waitdone());
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }

    static bool logged(const std::string& line)
    {
        std::vector<std::string> lines = readlines("debug.out");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
    ScriptedWindow* window = nullptr;
};

}
