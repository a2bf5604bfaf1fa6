#include "accounts/login.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/debuglog.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

// The demo campus as a child process on ports the system chooses; stopped
// (SIGTERM, then waited for) when the guard goes, even when a test fails.
class Campus {
public:
    Campus()
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::string script = std::string(WINMORLO_SOURCE_DIR) + "/campus/campus.py";
            std::vector<std::string> args = {"python3", script};
            for (const char* service : {"gopher", "bellvar", "account", "phone", "ftp", "nntp", "smtp"})
                args.insert(args.end(), {std::string("--") + service + "-port", "0"});
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        ::close(out[1]);
        if (m_pid < 0) {
            ::close(out[0]);
            return;
        }
        std::FILE* in = fdopen(out[0], "r");
        char line[512];
        while (in && std::fgets(line, sizeof line, in)) {
            std::string text(line);
            if (text.rfind("PORTS ", 0) == 0) {
                std::size_t at = text.find("account=");
                if (at != std::string::npos)
                    m_accountport = static_cast<std::uint16_t>(std::stoul(text.substr(at + 8)));
            }
            if (text.rfind("READY", 0) == 0)
                break;
        }
        if (in)
            std::fclose(in);
    }
    ~Campus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    Campus(const Campus&) = delete;
    Campus& operator=(const Campus&) = delete;

    // 0 until the campus has told its port.
    std::uint16_t accountport() const { return m_accountport; }

private:
    pid_t m_pid = -1;
    std::uint16_t m_accountport = 0;
};

bool havepython()
{
    return std::system("python3 -c '' >/dev/null 2>&1") == 0;
}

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

void PrintTo(const CampusCase& c, std::ostream* out)
{
    *out << c.name;
}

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
    if (!havepython())
        GTEST_SKIP() << "python3 is not installed; the demo campus cannot run";
    Campus campus;
    std::uint16_t port = campus.accountport();
    ASSERT_NE(port, 0) << "the demo campus did not start";
    const CampusCase& c = GetParam();
    settings().accounthost = "127.0.0.1";
    settings().accountport = port;
    fe.answerform({1, {c.login, c.password}, {}});
    fe.answerform({0, {}, {}});

    EXPECT_EQ(account_login(), c.result);
    EXPECT_EQ(user().loginname, c.loginname);
    EXPECT_EQ(user().fullname, c.fullname);
    EXPECT_EQ(user().email, c.email);
    EXPECT_EQ(fe.messages, c.shown);
    EXPECT_FALSE(errorpending()) << messagetext().str();
    EXPECT_EQ(readfile("debug.out").find(c.password), std::string::npos);
}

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
    [](const testing::TestParamInfo<CampusCase>& info) { return std::string(info.param.name); });

}
