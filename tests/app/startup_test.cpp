#include "app/startup.h"
#include "config/startup.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/hosts.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/support/fakeserver.h"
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

// A campus configuration: the home server serves the Main Menu under
// "/campus", the account server is the one given.
std::string campusconfig(std::uint16_t homeport, std::uint16_t accountport)
{
    return "Campus hosts\nBEGIN_HOSTS\n127.0.0.1\n" + std::to_string(homeport) +
           "\n/campus\nnews\nalias\n8337\nhelp\n8337\n1/help\n127.0.0.1\n" +
           std::to_string(accountport) + "\nmail\n25\n/var/mail/\n";
}

// The log opens with its own line; the wanted lines follow in order, other
// lines (the socket layer's, the gopher menu's) may lie between them.
void expectstartlog(const std::vector<std::string>& wanted)
{
    std::vector<std::string> log = readlines("debug.out");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "DEBUG Window opened");
    auto at = log.begin() + 1;
    for (const std::string& w : wanted) {
        at = std::find(at, log.end(), w);
        ASSERT_NE(at, log.end()) << "missing or out of order: " << w;
        ++at;
    }
}

const std::vector<std::string> configread = {
    "Checking for hosts", "Have hosts", "Trying to open winmorlo config", "File opened",
    "Have hosts, reading", "Done with hosts", "Closing file", "Done reading config"};

std::vector<std::string> then(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The home server's part of a start: the root menu under "/campus".
const FakeScript homemenu = {fake::expect("/campus"),
                             fake::sendlines({"iWelcome to the campus\t\terror.host\t1", "."})};

// Starts the engine and checks the root menu came from the configured home
// server into the active window, with no wait window during the start.
void startfromhome(ScriptedFrontEnd& fe, const FakeServer& home)
{
    setstartup(startprogram);
    startengine();
    EXPECT_EQ(fe.active() ? fe.active()->caption : std::string(), "Main Menu");
    EXPECT_EQ(fe.waitwindowsopened, 0);
    finishengine();
    EXPECT_TRUE(fe.startups.empty());
    EXPECT_TRUE(home.waitdone());
    EXPECT_EQ(home.failures(), std::vector<std::string>{});
}

// The start of the engine with the real reader: the configured account server
// supplies the identity and the configured home server the root menu.
TEST_F(Startup, EngineStartsFromTheConfiguration)
{
    FakeServer account({fake::send("000 ready\r\n"), fake::expect("HIMYNAMEIS smith\tPw-1"),
                        fake::send("200 ok\r\n"), fake::expect("PROF ME"),
                        fake::sendlines({"270 Profile", "ACCTNAME \"jsmith\"", "LASTNAME \"Doe\"", "."}),
                        fake::expect("LOGIN 16777343 0"), fake::sendlines({"200 online"}),
                        fake::expect("QUIT")});
    FakeServer home(homemenu);
    writefile("winmorlo.cnf", campusconfig(home.port(), account.port()));
    fe.answerstartup(StartupChoice::login);
    fe.answerform({1, {"smith", "Pw-1"}, {}});

    startfromhome(fe, home);

    EXPECT_TRUE(account.waitdone());
    EXPECT_EQ(account.failures(), std::vector<std::string>{});
    EXPECT_TRUE(user().loggedin);
    expectstartlog(then(configread, {"Inside Login...", "After QUIT", "User is Doe <jsmith@Some_DOS_Machine>"}));
    EXPECT_EQ(readfile("debug.out").find("Pw-1"), std::string::npos);
}

// Going on in public keeps the placeholder identity; the root menu still comes
// from the home server the file names.
TEST_F(Startup, PublicStartKeepsThePlaceholders)
{
    FakeServer home(homemenu);
    writefile("winmorlo.cnf", campusconfig(home.port(), FakeServer::closedport()));
    fe.answerstartup(StartupChoice::publicuse);

    startfromhome(fe, home);

    EXPECT_TRUE(fe.formtitles.empty());
    EXPECT_FALSE(user().loggedin);
    expectstartlog(then(configread, {"User is Unknown_DOS_User <DOS_User@Some_DOS_Machine>"}));
}

}
