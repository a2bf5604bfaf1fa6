#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/fakeserver.h"
#include "tests/support/files.h"
#include "tests/support/hostile.h"
#include "tests/support/tempdir.h"
#include "tty/textlayout.h"

using Clock = std::chrono::steady_clock;

namespace {

// The built program on a pseudo-terminal of its own, in a fresh working
// directory whose configuration points at the fake servers; killed and
// reaped however the test ends.
class Terminal {
public:
    Terminal(std::uint16_t gopherport, std::uint16_t accountport)
    {
        std::string port = std::to_string(gopherport);
        // Written before the fork, into the current directory, which the child inherits. The
        // gopher port appears three times and the account port once, each as a line of decimal
        // text.
        writefile("winmorlo.cnf", "BEGIN_HOSTS\n127.0.0.1\n" + port + "\n/\n127.0.0.1\n127.0.0.1\n" + port +
                                      "\n127.0.0.1\n" + port + "\n1/help\n127.0.0.1\n" +
                                      std::to_string(accountport) + "\n127.0.0.1\n25\n/var/mail/\n");
        writefile("tmp.zor", "");
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("DEBUGWIN");
            ::execl(WINMORLO_BINARY, WINMORLO_BINARY, "--tty", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Terminal()
    {
        // A failed forkpty leaves -1, and kill with -1 would signal every process this user may
        // signal. A child already reaped is skipped as well, since its number may belong to
        // another process by now.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void type(const std::string& keys) { ASSERT_EQ(::write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Reads the output until it holds text after position from (true) or ten seconds pass.
    bool waitfor(const std::string& text, std::size_t from = 0)
    {
        auto give = Clock::now() + std::chrono::seconds(10);
        // Searches the collected output again from the same position after each read, so text
        // split over two reads is still found.
        while (m_out.find(text, from) == std::string::npos) {
            if (Clock::now() > give || !readsome())
                return false;
        }
        return true;
    }

    // Sends a signal and waits for the program to end; its wait status.
    int endwith(int signal)
    {
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Keeps the destructor from signalling or waiting for this process number again.
        m_reaped = true;
        return status;
    }

    const std::string& output() const { return m_out; }
    termios settings() const
    {
        termios t{};
        ::tcgetattr(m_master, &t);
        return t;
    }

private:
    bool readsome()
    {
        pollfd p{m_master, POLLIN, 0};
        // A quiet tenth of a second is no failure: true sends waitfor back to check its text and
        // its deadline.
        if (::poll(&p, 1, 100) <= 0)
            return true;
        char buf[4096];
        ssize_t n = ::read(m_master, buf, sizeof buf);
        // On Linux the master's read fails once the program has closed its side, which ends
        // waitfor early instead of after ten seconds.
        if (n <= 0)
            return false;
        m_out.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
    std::string m_out;
};

std::vector<std::string> temporaries()
{
    std::vector<std::string> found;
    // The constructor writes tmp.zor itself, so it does not count as left behind.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("tmp", 0) == 0 && entry.path().filename() != "tmp.zor")
            found.push_back(entry.path().filename().string());
    return found;
}

// Holds a C1 control as a bare byte (9b) and two as UTF-8 pairs (c2 9d, c2 9c). The literals are
// split because a hex escape would swallow the digits after it. The euro sign contains byte 82, in
// the C1 range too, but must pass unchanged.
const std::string c1 = "csi\x9b" "31m osc\xc2\x9d" "0;title\xc2\x9c utf8\xc3\xa9\xe2\x82\xac end";
// Each control shows as M-^ and the character 0x40 above its low seven bits: 9b less 80 is 1b,
// shown as [.
const std::string c1shown = "csiM-^[31m oscM-^]0;titleM-^\\ utf8\xc3\xa9\xe2\x82\xac end";

FakeScript menuwithdocument()
{
    return {fake::until("\r\n"), fake::sendhere("0Doc " + c1 + "\t/doc\t127.0.0.1\t" + fake::portmark + "\r\n.\r\n")};
}

}

TEST(TerminalText, C1ControlsAreEscapedOnATerminalOnly)
{
    EXPECT_EQ(terminaltext(c1, true), c1shown);
    EXPECT_EQ(terminaltext("\x1b[2J\x7f\tkeep\n", true), "^[[2J^?\tkeep\n");
    EXPECT_EQ(terminaltext(c1, false), c1);
}

TEST(TerminalSession, C1BytesFromAServerReachThePseudoTerminalEscaped)
{
    TempDir dir;
    // One script per connection: the menu is fetched first, and its item leads back to this server
    // for the document.
    FakeServer server({menuwithdocument(), {fake::expect("/doc"), fake::send(c1 + "\r\n.\r\n")}}, {});
    Terminal t(server.port(), FakeServer::closedport());
    ASSERT_TRUE(t.waitfor("ogin")) << t.output();
    t.type("p\n");
    ASSERT_TRUE(t.waitfor("Doc csi")) << t.output();
    std::size_t menu = t.output().find("Doc csi");
    t.type("1\n");
    ASSERT_TRUE(t.waitfor("\r\ncsi", menu)) << t.output();
    // Waits for the end of the document line too, so the checks below see all of it.
    ASSERT_TRUE(t.waitfor("end\r\n", t.output().find("\r\ncsi", menu))) << t.output();
    t.type("quit\n");
    // Signal 0 delivers nothing, so this only waits for the program to end by its own quit
    // command.
    t.endwith(0);
    const std::string& out = t.output();
    std::size_t row = out.find("Doc " + c1shown);
    ASSERT_NE(row, std::string::npos) << "in the menu";
    // Starts past the four characters of "Doc ", so the menu row cannot stand in for the
    // document's line.
    EXPECT_NE(out.find("\r\n" + c1shown, row + 4), std::string::npos) << "in the document";
    for (const char* raw : {"\x9b", "\xc2\x9d", "\xc2\x9c"})
        EXPECT_EQ(out.find(raw), std::string::npos);
}

// Ctrl+C during a text or a menu without end shows its first page at once:
// the terminal reads a page from the document's copy, not the whole copy,
// and escapes a row when it prints it, not every row that arrived.
TEST(TerminalSession, CtrlCDuringAnEndlessReplyShowsItsFirstPageAtOnce)
{
    const std::string wide(200, '.');
    struct Case {
        const char* name;
        // The home menu's row, before its port.
        std::string home;
        std::string flood;
        std::uint64_t press;
        std::string firstline;
    } cases[] = {
        {"text", "0Doc\t/endless\t127.0.0.1\t", "a line of a text without end \x1b[2J\r\n", 256u << 20,
         "\r\na line of a text without end ^[[2J\r\n"},
        {"menu", "1Endless\t/endless\t127.0.0.1\t", "0Row \x1b[2J" + wide + "\t/r\t127.0.0.1\t70\r\n", 32u << 20,
         "  1. Row ^[[2J" + wide + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FakeServer server({{fake::until("\r\n"), fake::sendhere(c.home + fake::portmark + "\r\n.\r\n")},
                           {fake::expect("/endless"), fake::flood(c.flood)}},
                          {});
        Terminal t(server.port(), FakeServer::closedport());
        ASSERT_TRUE(t.waitfor("ogin")) << t.output();
        t.type("p\n");
        ASSERT_TRUE(t.waitfor(c.home.substr(1, c.home.find('\t') - 1))) << t.output();
        std::size_t menu = t.output().size();
        t.type("1\n");
        auto give = Clock::now() + std::chrono::seconds(20);
        while (server.flooded() < c.press && Clock::now() < give)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(server.flooded(), c.press);
        auto pressed = Clock::now();
        t.type("\x03");
        ASSERT_TRUE(t.waitfor("--More--(", menu)) << t.output().substr(menu, 2000);
        auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
        EXPECT_LT(shown.count(), hostile::stoplimitms) << "the first page came " << shown.count() << " ms after Ctrl+C";
        EXPECT_NE(t.output().find(c.firstline, menu), std::string::npos) << t.output().substr(menu, 2000);
        t.type("quit\n");
        t.endwith(0);
    }
}

TEST(TerminalSession, TerminateWithADocumentOpenLeavesNoTemporaryFile)
{
    TempDir dir;
    FakeServer server({menuwithdocument(), {fake::expect("/doc"), fake::send("first part\r\n"), fake::hang()}}, {});
    Terminal t(server.port(), FakeServer::closedport());
    ASSERT_TRUE(t.waitfor("ogin")) << t.output();
    t.type("p\n");
    ASSERT_TRUE(t.waitfor("Doc csi")) << t.output();
    t.type("1\n");
    ASSERT_TRUE(server.waithanging());
    // The server hangs as soon as its bytes are sent, which may be before the program has made its
    // file.
    auto give = Clock::now() + std::chrono::seconds(10);
    while (temporaries().empty() && Clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(temporaries().size(), 1u);

    int status = t.endwith(SIGTERM);
    // The program must die of the signal itself rather than exit with a code, even though it
    // removed its file first.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(readfile("winmorlo.cnf").substr(0, 12), "BEGIN_HOSTS\n");
}

TEST(TerminalSession, HangingUpAtAPasswordGivesTheEchoBack)
{
    TempDir dir;
    FakeServer server({menuwithdocument()}, {});
    Terminal t(server.port(), FakeServer::closedport());
    ASSERT_TRUE(t.waitfor("ogin")) << t.output();
    t.type("login\n");
    ASSERT_TRUE(t.waitfor("Login Name")) << t.output();
    t.type("demo\n");
    ASSERT_TRUE(t.waitfor("Password")) << t.output();
    // The prompt can show before echo is switched off, so the setting is polled rather than read
    // once.
    auto give = Clock::now() + std::chrono::seconds(5);
    while ((t.settings().c_lflag & ECHO) && Clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(t.settings().c_lflag & ECHO) << "a hidden field types without echo";

    int status = t.endwith(SIGHUP);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    // Asked through the master, which this process still holds after the program is gone.
    EXPECT_TRUE(t.settings().c_lflag & ECHO);
}
