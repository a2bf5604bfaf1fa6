#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/debuglog.h"
#include "engine/keyring.h"
#include "news/newsgroup.h"
#include "tests/news/newsfixture.h"
#include "tests/support/files.h"
#include "tests/support/privatekeyring.h"

using namespace newsscript;

namespace {

const std::vector<std::string> plain{"VERSION 2", "READER", "AUTHINFO USER"};
const std::vector<FakeStep> again{fake::expect("CAPABILITIES"),
                                  fake::sendlines({"101 Capability list:", "VERSION 2", "READER", "."})};
const std::vector<FakeStep> asks = say("AUTHINFO USER ada", "381 password please");
const std::vector<FakeStep> joined = say("GROUP comp.ai", "211 3 1 3 comp.ai");

// One run of the program against the server: a fresh connection and no
// password kept in memory from before.
bool selectedinrun()
{
    passwords::forgetall();
    NNTPCxn* cxn = getnewscxn();
    if (!cxn)
        return false;
    const bool selected = cxn->selectgroup("comp.ai");
    releasenewscxn(cxn);
    return selected;
}

// Takes a variable out of the environment for a test, and puts it back.
class Unset {
public:
    explicit Unset(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name))
            m_value = value;
        unsetenv(name);
    }
    ~Unset()
    {
        if (m_value)
            setenv(m_name, m_value->c_str(), 1);
    }
    Unset(const Unset&) = delete;
    Unset& operator=(const Unset&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_value;
};

class NewsKeyring : public NewsTest {
protected:
    void SetUp() override
    {
        if (const std::string why = nokeyring(); !why.empty())
            GTEST_SKIP() << why;
        NewsTest::SetUp();
        options::store("news.user", "ada");
    }
};

}

TEST_F(NewsKeyring, KeptAfterTheServerTookItUsedWithoutAQuestionAndDroppedOnceRefused)
{
    unsetenv("DEBUGWIN");
    opendebuglog();
    FakeServer server(
        {offering(plain, {say("GROUP comp.ai", "480 Authentication required"), asks,
                          say("AUTHINFO PASS wrong", "481 no"), asks, say("AUTHINFO PASS s3cret", "281 ok"), again,
                          joined}),
         offering(plain, {say("GROUP comp.ai", "480 Authentication required"), asks,
                          say("AUTHINFO PASS s3cret", "281 ok"), again, joined}),
         offering(plain, {say("GROUP comp.ai", "480 Authentication required"), asks,
                          say("AUTHINFO PASS s3cret", "481 changed"), asks, say("AUTHINFO PASS n3w", "281 ok"),
                          again, joined})},
        {});
    use(server);
    const String where = "news server " + server.hostport();
    keyring::clear(where, "ada");

    // First run: both typed passwords are to be kept; only the one the
    // server took reaches the keyring.
    std::vector<std::string> keptwhenasked;
    fe.onform = [&](const Form& form) {
        ASSERT_NE(form.chosen, nullptr) << "the keyring is offered";
        EXPECT_FALSE(*form.chosen) << "off unless the user chooses it";
        *form.chosen = true;
        String found;
        keptwhenasked.push_back(keyring::lookup(where, "ada", found) ? found.str() : "");
    };
    fe.answerform({1, {"wrong"}, {}});
    fe.answerform({1, {"s3cret"}, {}});
    EXPECT_TRUE(selectedinrun()) << messagetext().str();
    EXPECT_EQ(keptwhenasked, (std::vector<std::string>{"", ""})) << "the refused one was never kept";
    String found;
    ASSERT_TRUE(keyring::lookup(where, "ada", found));
    EXPECT_EQ(found.str(), "s3cret");
    ASSERT_EQ(fe.formsasked.size(), 2u);
    EXPECT_EQ(fe.formsasked[0].choice, "Keep the password in the keyring");

    // Second run: the keyring answers, nobody is asked (an unexpected form
    // would throw).
    fe.onform = nullptr;
    fe.formsasked.clear();
    EXPECT_TRUE(selectedinrun()) << messagetext().str();
    EXPECT_TRUE(fe.formsasked.empty());

    // Third run: the server refuses the kept one; it leaves the keyring, and
    // the new one, not chosen to be kept, does not go there.
    fe.answerform({1, {"n3w"}, {}});
    EXPECT_TRUE(selectedinrun()) << messagetext().str();
    EXPECT_EQ(fe.formsasked.size(), 1u);
    EXPECT_FALSE(keyring::lookup(where, "ada", found));

    EXPECT_EQ(sent(server, 1), "CAPABILITIES\r\nGROUP comp.ai\r\nAUTHINFO USER ada\r\nAUTHINFO PASS s3cret\r\n"
                               "CAPABILITIES\r\nGROUP comp.ai\r\nQUIT\r\n");
    closedebuglog();
    const std::string log = readfile("debug.out");
    for (const char* secret : {"s3cret", "n3w", "wrong"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the debug log";
}

// Without a session bus the question is the one of before: no choice, and
// nothing looked up or kept anywhere.
TEST_F(NewsTest, WithoutASessionBusNothingIsOfferedOrKept)
{
    Unset bus("DBUS_SESSION_BUS_ADDRESS");
    Unset runtime("XDG_RUNTIME_DIR");
    EXPECT_FALSE(keyring::available());
    fe.answerform({1, {"s3cret"}, {}});
    String password;
    ASSERT_TRUE(passwords::ask("news server example:119", "ada", password));
    EXPECT_EQ(password.str(), "s3cret");
    passwords::accepted("news server example:119", "ada");
    ASSERT_EQ(fe.formsasked.size(), 1u);
    EXPECT_EQ(fe.formsasked[0].chosen, nullptr);
    EXPECT_TRUE(fe.formsasked[0].choice.empty());
    passwords::forgetall();
    EXPECT_FALSE(keyring::lookup("news server example:119", "ada", password));
}
