/*
 * Drives the hosts dialog through a scripted front end and checks what reaches the global
 * settings. A test queues the answer first and then calls edithosts or configure, which takes it
 * as if a user had typed it; an answer without a value stands for Cancel. Results are mostly
 * compared as the field texts the dialog would show on its next opening. The port table and the
 * length test cover how typed text is converted and cut.
 */
#include "config/hosts.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/config/settingsvalues.h"
#include "tests/support/casenames.h"
#include "tests/support/scriptedfrontend.h"

namespace {

Settings sample()
{
    return with({"gopher.example", "70", "/root", "news.example", "alias.example", "7070",
                 "help.example", "7071", "1/help", "acct.example", "4002", "mail.example", "2525",
                 "/var/mail/"});
}

// Fills the slots from the front and leaves the rest as they were created. The list must not be
// longer than HostFields has slots, as the index is not checked.
HostFields fields(std::initializer_list<const char*> texts)
{
    HostFields f;
    std::size_t i = 0;
    for (const char* t : texts)
        f[i++] = t;
    return f;
}

// The settings are global, so each test starts from the sample values and puts the built-in ones
// back for whatever runs next.
class HostsDialog : public testing::Test {
protected:
    HostsDialog() { settings() = sample(); }
    ~HostsDialog() override { settings() = Settings(); }

    ScriptedFrontEnd fe;
};

TEST_F(HostsDialog, OpensWithTheSettingsInDialogOrder)
{
    // The last two texts are the firewall fields, which no setting feeds, so they open empty.
    HostFields expected = fields({"gopher.example", "70", "/root", "news.example", "alias.example",
                                  "7070", "help.example", "7071", "1/help", "acct.example", "4002",
                                  "mail.example", "2525", "/var/mail/", "", ""});
    EXPECT_EQ(hostfields(settings()), expected);
}

TEST_F(HostsDialog, OkAppliesEveryFieldAtOnce)
{
    // Nearly every text is different, so two fields swapped on the way to the settings would show
    // up.
    fe.answerhosts(fields({"h1", "1", "/p1", "n1", "a1", "2", "he1", "3", "hp1", "ac1", "4", "m1",
                           "5", "/mp1", "firewall.example", "1080"}));
    edithosts();

    Settings expected = with({"h1", "1", "/p1", "n1", "a1", "2", "he1", "3", "hp1", "ac1", "4",
                              "m1", "5", "/mp1"});
    // Firewall text has nowhere to go: the next opening shows those fields empty again.
    EXPECT_EQ(hostfields(settings()), hostfields(expected));
}

TEST_F(HostsDialog, CancelChangesNothing)
{
    fe.answerhosts(std::nullopt);
    edithosts();
    EXPECT_EQ(hostfields(settings()), hostfields(sample()));
    // An empty queue proves that the dialog did open and took the answer; unchanged settings alone
    // would also fit a dialog that never appeared.
    EXPECT_TRUE(fe.hosts.empty());
}

TEST_F(HostsDialog, ConfigureOpensTheHostsDialogBehindItsButton)
{
    HostFields edited = hostfields(sample());
    edited[0] = "other.example";
    fe.answerhosts(edited);
    configure();
    EXPECT_EQ(settings().initialhost, "other.example");
    EXPECT_TRUE(fe.hosts.empty());
}

struct PortCase {
    const char* name;
    const char* typed;
    std::uint16_t port;
};

using casenames::PrintTo;

class HostsPort : public HostsDialog, public testing::WithParamInterface<PortCase> {};

TEST_P(HostsPort, EveryPortFieldConvertsAsDecimal)
{
    HostFields typed = hostfields(sample());
    // The positions of the five ports in dialog order; the remaining fields keep their sample
    // texts.
    for (std::size_t i : {1u, 5u, 7u, 10u, 12u})
        typed[i] = GetParam().typed;
    fe.answerhosts(typed);
    edithosts();
    const Settings& s = settings();
    for (std::uint16_t port : {s.initialport, s.aliasport, s.helpport, s.accountport, s.mailport})
        EXPECT_EQ(port, GetParam().port);
}

// Anything outside 0 to 65535 becomes 0 and is not reduced to its low 16 bits, which would turn
// 70000 into 4464. Leading digits count, so "12ab" gives 12, and text without digits gives 0.
INSTANTIATE_TEST_SUITE_P(Typed, HostsPort,
                         testing::Values(PortCase{"Plain", "8119", 8119}, PortCase{"Letters", "abc", 0},
                                         PortCase{"Empty", "", 0}, PortCase{"Highest", "65535", 65535},
                                         PortCase{"OneAboveWrapsToZero", "65536", 0},
                                         PortCase{"LargerConnectsNowhere", "70000", 0},
                                         PortCase{"NegativeConnectsNowhere", "-1", 0},
                                         PortCase{"BeyondLongConnectsNowhere", "99999999999999999999", 0},
                                         PortCase{"DigitsBeforeLetters", "12ab", 12},
                                         PortCase{"LeadingBlank", " 42", 42}),
                         CaseName());

TEST_F(HostsDialog, FieldsAreTakenUpTo99Bytes)
{
    HostFields typed = hostfields(sample());
    typed[0] = std::string(120, 'h');
    typed[13] = std::string(99, 'm');
    // These are 100 characters, and the cut at 99 drops the final 7. The port is therefore 0,
    // where the full text would have given 7.
    typed[1] = std::string(99, '0') + "7";
    fe.answerhosts(typed);
    edithosts();
    EXPECT_EQ(settings().initialhost, std::string(99, 'h'));
    EXPECT_EQ(settings().mailpath, std::string(99, 'm'));
    EXPECT_EQ(settings().initialport, 0);
}

}
