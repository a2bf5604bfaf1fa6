/*
 * Runs account_login() against the account server of the demo campus over the loopback, and
 * compares the result, the user's identity and the messages shown with a table of cases. The login
 * form is answered from a scripted front end, so the answers have to be queued and the settings
 * pointed at the server before the call. Settings, user and messages belong to the whole process,
 * which is why the fixture resets them on both sides of a test.
 */
#include "accounts/login.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/debuglog.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/support/casenames.h"
#include "tests/support/democampus.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

// One login attempt: what is typed, then what account_login() returns, whom user() names
// afterwards and which messages appeared, in order.
struct CampusCase {
    const char* name;
    std::string login;
    std::string password;
    int result;
    std::string loginname;
    std::string fullname;
    std::string email;
    std::vector<std::string> shown;
};

using casenames::PrintTo;

class CampusLogin : public testing::TestWithParam<CampusCase> {
protected:
    CampusLogin()
    {
        unsetenv("DEBUGWIN");
        settings() = Settings();
        setplaceholderuser();
        clearmessages();
        opendebuglog();
    }
    ~CampusLogin() override
    {
        // The members are destroyed after this body, so the log is closed while the temporary
        // directory still exists.
        closedebuglog();
        clearmessages();
        setplaceholderuser();
        settings() = Settings();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

// The demo users of campus/data/accounts/users.txt.
TEST_P(CampusLogin, AgainstTheDemoAccountServer)
{
    // A machine without python3 skips the case instead of failing it.
    if (!DemoCampus::available())
        GTEST_SKIP() << "python3 is not installed; the demo campus cannot run";
    DemoCampus campus;
    std::uint16_t port = campus.port("account");
    ASSERT_NE(port, 0) << "the demo campus did not start";
    const CampusCase& c = GetParam();
    settings().accounthost = "127.0.0.1";
    settings().accountport = port;
    fe.answerform({1, {c.login, c.password}, {}});
    // A refused login asks again and meets this cancel, which adds "Login cancelled" to the
    // messages; an accepted login leaves the answer unused.
    fe.answerform({0, {}, {}});

    EXPECT_EQ(account_login(), c.result);
    EXPECT_EQ(user().loginname, c.loginname);
    EXPECT_EQ(user().fullname, c.fullname);
    EXPECT_EQ(user().email, c.email);
    EXPECT_EQ(fe.messages, c.shown);
    EXPECT_FALSE(errorpending()) << messagetext().str();
    EXPECT_EQ(readfile("debug.out").find(c.password), std::string::npos);
}

// DEMO is typed but demo is expected, the account's own spelling. The refused cases expect the
// placeholder user, so nothing of a failed attempt may stay behind.
INSTANTIATE_TEST_SUITE_P(
    DemoUsers, CampusLogin,
    testing::Values(
        CampusCase{"NameInAnyCase", "DEMO", "morlo", 1, "demo", "Demo User", "demo@localhost", {}},
        CampusCase{"WrongPassword", "guest", "not-guest", 0, "DOS_User", "Unknown_DOS_User", "",
                   {"Incorrect password", "Login cancelled"}},
        CampusCase{"UnknownName", "nosuchuser", "whatever", 0, "DOS_User", "Unknown_DOS_User", "",
                   {"Incorrect login name", "Login cancelled"}},
        CampusCase{"ExpiredAccount", "alumni", "classof89", 0, "DOS_User", "Unknown_DOS_User", "",
                   {"Could not login: Account expired; please see the Registrar", "Login cancelled"}}),
    CaseName());

}
