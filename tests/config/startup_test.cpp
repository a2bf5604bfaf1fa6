#include "config/startup.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "config/hosts.h"
#include "engine/debuglog.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class Startup : public testing::Test {
protected:
    Startup()
    {
        unsetenv("DEBUGWIN");
        settings() = Settings();
        setplaceholderuser();
        clearmessages();
        opendebuglog();
        writefile("tmp.zor", "");
        writefile("winmorlo.cnf", "BEGIN_HOSTSgopher.example\n70\n");
    }
    ~Startup() override
    {
        closedebuglog();
        settings() = Settings();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

TEST_F(Startup, PublicGoesOnWithTheConfigurationRead)
{
    fe.answerstartup(StartupChoice::publicuse);
    runstartup();
    EXPECT_EQ(settings().initialhost, "gopher.example");
    EXPECT_EQ(settings().initialport, 70);
    EXPECT_TRUE(fe.startups.empty());
    EXPECT_TRUE(fe.formtitles.empty());
    EXPECT_FALSE(user().loggedin);
}

TEST_F(Startup, ConfigOpensTheDialogAndTheFormStays)
{
    HostFields edited = hostfields(Settings());
    edited[0] = "typed.example";
    fe.answerstartup(StartupChoice::config);
    fe.answerhosts(edited);
    fe.answerstartup(StartupChoice::config);
    fe.answerhosts(std::nullopt);
    fe.answerstartup(StartupChoice::publicuse);
    runstartup();
    EXPECT_TRUE(fe.startups.empty());
    EXPECT_TRUE(fe.hosts.empty());
    // The dialog's edit wins over the file read when the form was created.
    EXPECT_EQ(settings().initialhost, "typed.example");
}

TEST_F(Startup, LoginRunsTheLoginAndClosesTheFormEvenWhenItFails)
{
    fe.answerstartup(StartupChoice::login);
    fe.answerstartup(StartupChoice::publicuse);
    fe.answerform({0, {}, {}});
    runstartup();
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Welcome to Morlo!"});
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Login cancelled"});
    EXPECT_EQ(fe.startups.size(), 1u);
    EXPECT_FALSE(user().loggedin);
}

TEST_F(Startup, QuitEndsTheProgramWithStatusZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fe.answerstartup(StartupChoice::quit);
    fe.answerstartup(StartupChoice::publicuse);
    EXPECT_EXIT(runstartup(), testing::ExitedWithCode(0), "");
}

}
