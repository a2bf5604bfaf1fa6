#include "accounts/login.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "net/sockstream.h"
#include "tests/support/casenames.h"
#include "tests/support/fakeserver.h"
#include "tests/support/files.h"
#include "tests/support/hostile.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"


namespace {

// Every password the cases type starts with this, so one search finds a leak.
const std::string secretmark = "Pw-";
const std::string password = "Pw-s3cret";
const std::string wrongpassword = "Pw-wr0ng";

// The local end of a loopback connection, 127.0.0.1, as LOGIN writes it.
const std::string loginline = "LOGIN 16777343 0";

// A copy of the user's fields in plain strings, so that one comparison covers the whole identity
// and a mismatch prints all of it.
struct Identity {
    std::string loginname;
    std::string fullname;
    std::string handle;
    std::string email;
    bool loggedin;
    // The defaulted comparison takes in a newly added field by itself; identity() and the output
    // operator have to be extended by hand.
    friend bool operator==(const Identity&, const Identity&) = default;
};

// Found by the test library through the type's namespace when it prints a failed comparison;
// without it the values would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const Identity& id)
{
    return out << id.loginname << " / " << id.fullname << " / " << id.handle << " / " << id.email
               << " / " << id.loggedin;
}

Identity identity()
{
    const User& u = user();
    return {u.loginname.str(), u.fullname.str(), u.handle.str(), u.email.str(), u.loggedin};
}

// What setplaceholderuser() leaves in user(). A failed login has to end with exactly this, even
// when a name was typed or part of a profile was read.
const Identity placeholder{"DOS_User", "Unknown_DOS_User", "", "", false};

// The name and the password travel on one line, parted by a tab. Line breaks typed into a field
// are expected to be gone: "smith\r\nQUIT" arrives as smithQUIT and does not start a second line.
std::string auth(const std::string& name, const std::string& pw)
{
    return "HIMYNAMEIS " + name + "\t" + pw;
}

// The exact bytes the client should have written, each line ended by CR LF. An empty list gives an
// empty string, which is how a case says that nothing was sent.
std::string sent(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

const FakeStep greeting = fake::send("000 Morlo account server ready\r\n");

// The server's side of the profile request. Lines that begin with a 270 reply need the closing "."
// unless the case breaks the connection, while a refusal such as "500 no profile" is one line
// alone. The two differ in effect: a 270 profile without LASTNAME leaves the full name empty, but
// after the 500 it stays Unknown_DOS_User.
FakeScript profile(const std::vector<std::string>& lines)
{
    return {fake::expect("PROF ME"), fake::sendlines(lines)};
}

// The last part of a complete dialogue. QUIT is expected whatever the reply says, since a refused
// registration only adds a warning and does not undo the login.
FakeScript registration(const std::string& reply)
{
    return {fake::expect(loginline), fake::sendlines({reply}), fake::expect("QUIT")};
}

// Strings script parts together in the order given, so that a case can combine its own opening
// steps with the shared profile and registration steps.
FakeScript join(std::initializer_list<FakeScript> parts)
{
    FakeScript all;
    for (const FakeScript& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ACCTNAME differs from the name smith that the cases type, so a result of jsmith shows that the
// profile's name replaced the typed one.
const std::vector<std::string> fullprofile = {
    "270 Profile follows", "ACCTNAME \"jsmith\"", "HANDLE \"Smitty\"", "LASTNAME \"Doe\"",
    "EMAIL \"jsmith@campus.example\"", "."};

// One dialogue seen from both ends. forms are the user's answers in order and script the server's
// steps; sentlines, titles and shown must match completely, so an extra line, form or message
// fails the case as surely as a missing one.
struct LoginCase {
    const char* name;
    std::vector<ScriptedFrontEnd::FormAnswer> forms;
    FakeScript script;
    std::vector<std::string> sentlines;
    int result;
    Identity after;
    std::vector<std::string> titles;
    std::vector<std::string> shown;
    // The message still waiting when account_login() returns, as opposed to those in shown, which
    // the front end has displayed. Empty means that none may be waiting.
    std::string pending;
};

using casenames::PrintTo;

class AccountLogin : public testing::Test {
protected:
    AccountLogin()
    {
        unsetenv("DEBUGWIN");
        settings() = Settings();
        setplaceholderuser();
        clearmessages();
        opendebuglog();
    }
    ~AccountLogin() override
    {
        // Closed before the members go, since the temporary directory is destroyed only after this
        // body has run.
        closedebuglog();
        clearmessages();
        setplaceholderuser();
        settings() = Settings();
    }

    void pointat(std::uint16_t port)
    {
        settings().accounthost = "127.0.0.1";
        settings().accountport = port;
    }

    // Nothing a case typed as a password may reach the log, the status line or a message.
    void expectnoleak() const
    {
        // Looks for the common start of the passwords and not for a whole one, so that a password
        // cut short is found too. The log, the statuses, the messages shown and the one still
        // stored are each searched.
        EXPECT_EQ(readfile("debug.out").find(secretmark), std::string::npos);
        for (const std::string& s : fe.statuses)
            EXPECT_EQ(s.find(secretmark), std::string::npos) << s;
        for (const std::string& m : fe.messages)
            EXPECT_EQ(m.find(secretmark), std::string::npos) << m;
        EXPECT_EQ(messagetext().str().find(secretmark), std::string::npos);
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

// Adds the parameter to the existing fixture through WithParamInterface, so that the plain TEST_F
// cases below can use AccountLogin without one.
class LoginDialogue : public AccountLogin, public testing::WithParamInterface<LoginCase> {};

TEST_P(LoginDialogue, AgainstTheAccountServer)
{
    const LoginCase& c = GetParam();
    FakeServer server({c.script}, FakeServer::Options{7});
    pointat(server.port());
    for (const auto& f : c.forms)
        fe.answerform(f);

    EXPECT_EQ(account_login(), c.result);

    // Waits for the script to finish before the received bytes are compared; otherwise the last
    // lines, such as QUIT, might not have arrived yet.
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(0), sent(c.sentlines));
    // One connection for the whole dialogue: a retry after a wrong password has to use the one
    // already open.
    EXPECT_EQ(server.accepted(), 1u);
    EXPECT_EQ(identity(), c.after);
    EXPECT_EQ(fe.formtitles, c.titles);
    EXPECT_EQ(fe.messages, c.shown);
    EXPECT_EQ(errorpending() ? messagetext().str() : std::string(), c.pending);
    // An answer left over would mean that the login asked for fewer forms than the case describes.
    EXPECT_TRUE(fe.forms.empty());
    bool loggedinshown = std::find(fe.statuses.begin(), fe.statuses.end(), "Logged in") != fe.statuses.end();
    // The status "Logged in" has to appear exactly when the login succeeded and no warning is
    // waiting. A refused registration gives result 1 with a pending message, so there the status
    // must be absent.
    EXPECT_EQ(loggedinshown, c.result == 1 && c.pending.empty());
    expectnoleak();
}

const std::vector<std::string> welcome = {"Welcome to Morlo!"};
// The titles for a first form and one repetition: only the first form carries the welcome.
const std::vector<std::string> oneretry = {"Welcome to Morlo!", "Login Screen"};

// In forms, a leading 1 submits and 0 cancels. A submitted answer without values leaves the fields
// as they stand: RetriesOnTheSameConnection therefore sends the wrong password twice, and a first
// form left untouched sends DOS_User with an empty password. In ConnectionBreaksDuringTheLoop the
// second submission finds the connection gone, so "Could not login: " appears twice with no reason
// after it, although only one line reached the server. The handle "The " comes from a value that
// holds a quote of its own, which ends it there.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginDialogue,
    testing::Values(
        LoginCase{"FullProfile",
                  {{1, {"smith", password}, {}}},
                  join({{greeting, fake::expect(auth("smith", password)), fake::send("200 Welcome\r\n")},
                        profile(fullprofile), registration("200 jsmith is online")}),
                  {auth("smith", password), "PROF ME", loginline, "QUIT"},
                  1, {"jsmith", "Doe", "Smitty", "jsmith@campus.example", true}, welcome, {}, ""},
        LoginCase{"WrongPassword",
                  {{1, {"smith", wrongpassword}, {}}, {0, {}, {}}},
                  {greeting, fake::expect(auth("smith", wrongpassword)), fake::send("510 wrong\r\n")},
                  {auth("smith", wrongpassword)},
                  0, placeholder, oneretry, {"Incorrect password", "Login cancelled"}, ""},
        LoginCase{"UnknownLoginName",
                  {{1, {"nobody", password}, {}}, {0, {}, {}}},
                  {greeting, fake::expect(auth("nobody", password)),
                   fake::send("511 No account named nobody\r\n")},
                  {auth("nobody", password)},
                  0, placeholder, oneretry, {"Incorrect login name", "Login cancelled"}, ""},
        LoginCase{"OtherRefusalGivesItsReason",
                  {{1, {"smith", password}, {}}, {0, {}, {}}},
                  {greeting, fake::expect(auth("smith", password)), fake::send("599 account expired\r\n")},
                  {auth("smith", password)},
                  0, placeholder, oneretry, {"Could not login: account expired", "Login cancelled"}, ""},
        LoginCase{"RetriesOnTheSameConnection",
                  {{1, {"smith", wrongpassword}, {}}, {1, {}, {}}, {1, {"smith", password}, {}}},
                  join({{greeting, fake::expect(auth("smith", wrongpassword)), fake::send("510 wrong\r\n"),
                         fake::expect(auth("smith", wrongpassword)), fake::send("510 wrong\r\n"),
                         fake::expect(auth("smith", password)), fake::send("200 Welcome\r\n")},
                        profile(fullprofile), registration("200 online")}),
                  {auth("smith", wrongpassword), auth("smith", wrongpassword), auth("smith", password),
                   "PROF ME", loginline, "QUIT"},
                  1, {"jsmith", "Doe", "Smitty", "jsmith@campus.example", true},
                  {"Welcome to Morlo!", "Login Screen", "Login Screen"},
                  {"Incorrect password", "Incorrect password"}, ""},
        LoginCase{"ConnectionBreaksDuringTheLoop",
                  {{1, {"smith", password}, {}}, {1, {}, {}}, {0, {}, {}}},
                  {greeting, fake::expect(auth("smith", password)), fake::close()},
                  {auth("smith", password)},
                  0, placeholder, {"Welcome to Morlo!", "Login Screen", "Login Screen"},
                  {"Could not login: ", "Could not login: ", "Login cancelled"}, ""},
        LoginCase{"RegistrationRefusedStillLogsIn",
                  {{1, {"smith", password}, {}}},
                  join({{greeting, fake::expect(auth("smith", password)), fake::send("200 Welcome\r\n")},
                        profile(fullprofile), registration("500 cannot record you")}),
                  {auth("smith", password), "PROF ME", loginline, "QUIT"},
                  1, {"jsmith", "Doe", "Smitty", "jsmith@campus.example", true}, welcome, {},
                  "Warning: could not register as being online"},
        LoginCase{"BareTwoIsSuccessAndNoProfileKeepsTheIdentity",
                  {{1, {"smith", password}, {}}},
                  join({{greeting, fake::expect(auth("smith", password)), fake::send("2\r\n")},
                        profile({"500 no profile"}), registration("200 online")}),
                  {auth("smith", password), "PROF ME", loginline, "QUIT"},
                  1, {"smith", "Unknown_DOS_User", "", "", true}, welcome, {}, ""},
        LoginCase{"ProfileValuesAndMissingKeys",
                  {{1, {"smith", password}, {}}},
                  join({{greeting, fake::expect(auth("smith", password)), fake::send("200 Welcome\r\n")},
                        profile({"270 Profile follows", "PHONE \"555-0100\"", "HANDLE \"The \"Smith\"",
                                 "EMAIL", "."}),
                        registration("200 online")}),
                  {auth("smith", password), "PROF ME", loginline, "QUIT"},
                  1, {"smith", "", "The ", "", true}, welcome, {}, ""},
        LoginCase{"ProfileEndsWithTheConnection",
                  {{1, {"smith", password}, {}}},
                  {greeting, fake::expect(auth("smith", password)), fake::send("200 Welcome\r\n"),
                   fake::expect("PROF ME"), fake::sendlines({"270 Profile follows", "LASTNAME \"Doe\""}),
                   fake::close()},
                  {auth("smith", password), "PROF ME"},
                  1, {"smith", "Doe", "", "", true}, welcome, {},
                  "Warning: could not register as being online"},
        LoginCase{"NameComesPrefilledAndLineBreaksAreDropped",
                  {{1, {}, {}}, {1, {"smith\r\nQUIT", password + "\n"}, {}}},
                  join({{greeting, fake::expect(auth("DOS_User", "")), fake::send("511 who\r\n"),
                         fake::expect(auth("smithQUIT", password)), fake::send("200 Welcome\r\n")},
                        profile({"270 Profile follows", "."}), registration("200 online")}),
                  {auth("DOS_User", ""), auth("smithQUIT", password), "PROF ME", loginline, "QUIT"},
                  1, {"smithQUIT", "", "", "", true}, oneretry, {"Incorrect login name"}, ""},
        LoginCase{"BadGreeting",
                  {{1, {"smith", password}, {}}},
                  {fake::send("999 go away\n")},
                  {},
                  0, placeholder, welcome, {}, "Could not connect to account server (bad init)"}),
    CaseName());

// Cancels the first form at once, then examines the form the front end was given.
TEST_F(AccountLogin, FormAsksNameAndHiddenPassword)
{
    FakeServer server(FakeScript{});
    pointat(server.port());
    fe.answerform({0, {}, {}});
    EXPECT_EQ(account_login(), 0);

    ASSERT_EQ(fe.formsasked.size(), 1u);
    const Form& form = fe.formsasked[0];
    std::vector<String> lines = {"Please log in to the local server, or cancel if",
                                 "you do not have an account.  If you wish an account,",
                                 "cancel from this screen and 'GO REGISTER'"};
    EXPECT_EQ(form.lines, lines);
    ASSERT_EQ(form.fields.size(), 2u);
    EXPECT_EQ(form.fields[0].label, "Login Name: ");
    EXPECT_FALSE(form.fields[0].hidden);
    // Two leading blanks make this label 12 characters long, the same as "Login Name: ", so both
    // fields begin in the same column.
    EXPECT_EQ(form.fields[1].label, "  Password: ");
    EXPECT_TRUE(form.fields[1].hidden);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Login cancelled"});
    // The connection is made only once the form is submitted, so a cancel must not reach the
    // server at all.
    EXPECT_EQ(server.accepted(), 0u);
    EXPECT_EQ(identity(), placeholder);
}

// Debug lines the login writes, in order; other lines (the socket layer's) may lie between.
void expectinorder(const std::vector<std::string>& log, const std::vector<std::string>& wanted)
{
    // The search goes on from the line after the last match, so a text wanted twice has to be in
    // the log twice, and lines in between are passed over.
    auto at = log.begin();
    for (const std::string& w : wanted) {
        at = std::find_if(at, log.end(), [&](const std::string& l) { return l == w; });
        // Leaves this function at the first missing line, before at is dereferenced or moved past
        // the end; the calling test itself goes on.
        ASSERT_NE(at, log.end()) << "missing or out of order: " << w;
        ++at;
    }
}

TEST_F(AccountLogin, NoServerIsReportedBeforeTheNextCommand)
{
    // Nothing listens on this port, so the connection attempt itself fails.
    pointat(FakeServer::closedport());
    fe.answerform({1, {"smith", password}, {}});
    EXPECT_EQ(account_login(), 0);
    // The failure is left pending and not displayed during the login, so the message list stays
    // empty while errorpending() is true. No second form is asked for either, as one answer is all
    // that was queued.
    EXPECT_TRUE(fe.messages.empty());
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext(), "Could not connect to account server");
    EXPECT_EQ(identity(), placeholder);
    EXPECT_EQ(fe.statuses, std::vector<std::string>{"Logging in..."});
    expectinorder(readlines("debug.out"), {"Inside Login...", "Stream is *not* good"});
    expectnoleak();
}

TEST_F(AccountLogin, DebugLogFollowsTheDialogue)
{
    // These replies end in a bare newline, unlike the CR LF in most of the table; the login has to
    // read both.
    FakeServer server(join({{greeting, fake::expect(auth("smith", wrongpassword)), fake::send("510 wrong\n"),
                             fake::expect(auth("smith", password)), fake::send("200 Welcome\n")},
                            profile(fullprofile), registration("200 online")}));
    pointat(server.port());
    fe.answerform({1, {"smith", wrongpassword}, {}});
    fe.answerform({1, {"smith", password}, {}});
    EXPECT_EQ(account_login(), 1);
    // Whole lines are compared, so the texts have to match the log letter for letter. "Logged in
    // correctly" is wanted once before the refusal and once before the acceptance: it marks an
    // attempt and not its outcome.
    expectinorder(readlines("debug.out"), {"Inside Login...", "Logged in correctly", "Bad login; 510 wrongreceived from host",
                               "Logged in correctly", "Breaking with 200 Welcome", loginline, "After LOGIN",
                               "After reading work string", "Before QUIT", "After QUIT"});
    expectnoleak();
}

TEST_F(AccountLogin, BadGreetingIsLogged)
{
    FakeServer server(FakeScript{fake::send("999 go away\n")});
    pointat(server.port());
    fe.answerform({1, {"smith", password}, {}});
    EXPECT_EQ(account_login(), 0);
    // The log keeps the server's own line, which the message shown to the user leaves out.
    expectinorder(readlines("debug.out"), {"Inside Login...", "The login string was 999 go away"});
}

TEST_F(AccountLogin, ProfileValuesLoseEveryControlByteAndAreBounded)
{
    using namespace std::string_literals;
    // 254 letters, then a two-byte letter that would cross the bound: cut before it.
    std::string longname = std::string(254, 'n') + "\xc3\xa9" + std::string(3000000, 'x');
    FakeServer server(join({{greeting, fake::expect(auth("smith", password)), fake::send("200 Welcome\r\n")},
                            profile({"270 Profile follows", "ACCTNAME \"js\0mith\x7f\"\x01"s,
                                     "HANDLE \"Sm\x1b[2Jitty\tcaf\xc3\xa9\xc2\x9b\"",
                                     "LASTNAME \"" + longname + "\"",
                                     "EMAIL \"js\0\r@campus.example\0\"\0"s, "."}),
                            registration("200 online")}));
    pointat(server.port());
    fe.answerform({1, {"smith", password}, {}});
    EXPECT_EQ(account_login(), 1);
    EXPECT_EQ(identity(), (Identity{"jsmith", std::string(254, 'n'), "Sm[2Jittycaf\xc3\xa9",
                                    "js@campus.example", true}));
    expectinorder(readlines("debug.out"), {"The profile's LASTNAME of 3000256 bytes was cut to 254"});
}

struct AddressCase {
    std::array<std::uint8_t, 4> bytes;
    std::uint32_t number;
};

TEST(LoginAddress, FourBytesReadLittleEndian)
{
    for (const AddressCase& c : {AddressCase{{2, 1, 0, 0}, 258}, AddressCase{{0, 0, 0, 1}, 16777216},
                                 AddressCase{{127, 0, 0, 1}, 16777343},
                                 AddressCase{{255, 255, 255, 255}, 4294967295u}})
        EXPECT_EQ(loginaddress(c.bytes), c.number);
}

}

TEST_F(AccountLogin, AProfileWithoutEndStopsOnCancel)
{
    FakeServer server(join({{greeting, fake::expect(auth("smith", password)), fake::sendlines({"200 ok"})},
                            {fake::expect("PROF ME"), fake::send("270 Profile follows\r\n"),
                             fake::flood("HANDLE \"x\"\r\n")}}));
    pointat(server.port());
    fe.answerform({1, {"smith", password}, std::nullopt});
    int result = -1;
    std::chrono::milliseconds stopped{};
    {
        hostile::Presser presser(server, 8u * 1024 * 1024);
        result = account_login();
        stopped = presser.since();
    }
    cancel::reset();
    EXPECT_LT(stopped.count(), hostile::stoplimitms);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Login cancelled"});
    // The name and the profile lines read so far are not kept: nobody logged in.
    EXPECT_EQ(identity(), placeholder);
    EXPECT_EQ(server.received(), sent({auth("smith", password), "PROF ME"}));
    expectnoleak();
}

TEST_F(AccountLogin, AnEndlessGreetingIsRefused)
{
    // Begins like a good greeting, but the line never ends, so it has to be given up by its length
    // and not by its code.
    FakeServer server({fake::send("000 "), fake::flood("x")});
    pointat(server.port());
    fe.answerform({1, {"smith", password}, std::nullopt});
    EXPECT_EQ(account_login(), 0);
    EXPECT_EQ(fe.messages, std::vector<std::string>{sockstream::overlongmessage().str()});
    EXPECT_EQ(identity(), placeholder);
    // The greeting is judged before anything is sent, so the name and password typed into the form
    // stay on this side.
    EXPECT_EQ(server.received(), "");
    // The line cap and what the sockets held when reading stopped.
    EXPECT_LT(server.flooded(), String::linelimit + 16u * 1024 * 1024);
}
