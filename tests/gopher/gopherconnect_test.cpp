#include <gtest/gtest.h>

#include <functional>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "gopher/gopherleaf.h"
#include "gopher/phonebook.h"
#include "gopher/gopherlocation.h"
#include "tests/support/fakeserver.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class GopherConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
    }
    void TearDown() override
    {
        fe.onevents = nullptr;
        cancel::reset();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

}

// A server that never answers the connect would hold the window until the
// system gives up; Cancel ends the wait and says so, and stands until the
// next command.
TEST_F(GopherConnect, CancelWhileConnectingIsReportedAsAborted)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string& at)> open;
    };
    const Case cases[] = {
        {"menu",
         [](const std::string& at) {
             return location::gopher(Command(op::none, "1Main Menu\t/" + at)) != nullptr;
         }},
        {"query item",
         [](const std::string& at) {
             GopherLeaf form(nullptr, "Form\t/form" + at + "\t?", '0');
             return form.fetch(true);
         }},
        {"phone book",
         [this](const std::string& at) {
             PhoneBook book(nullptr, "Phones\t" + at);
             fe.answerform({1, {"Ada"}, std::nullopt});
             return book.current(nocommand()) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        clearmessages();
        fe.messages.clear();
        SilentPort silent;
        int ticks = 0;
        fe.onevents = [&] {
            if (++ticks == 3)
                cancel::press();
        };
        EXPECT_FALSE(c.open("\t127.0.0.1\t" + std::to_string(silent.port()))) << c.name;
        EXPECT_GE(ticks, 3) << c.name << ": the connect waits until the Cancel";
        std::string shown = fe.messages.empty() ? messagetext().str() : fe.messages.front();
        EXPECT_EQ(shown, "Connection aborted by user.") << c.name;
        EXPECT_TRUE(cancel::pressed()) << c.name << ": Cancel stands until the next command";
        cancel::reset();
        fe.onevents = nullptr;
    }
}
