/*
 * Runs readconfiguration in a temporary directory and checks the settings it leaves, the lines it
 * logs and the message boxes it raises. Two files steer it: winmorlo.cnf holds the values after a
 * BEGIN_HOSTS marker, and the mere presence of tmp.zor decides whether they are used. Each table
 * row describes both files and the expected outcome, built from small helpers that start from the
 * built-in settings or a full set of values. Settings, messages and the log are global, so the
 * fixture resets them before each test. A last test puts FIFOs and a directory where the files
 * should be.
 */
#include "config/configfile.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "engine/debuglog.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/config/settingsvalues.h"
#include "tests/support/casenames.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

// Expected when winmorlo.cnf opens but yields no values: tmp.zor is absent, the marker is not
// found, or the file ends right at it.
Settings builtin()
{
    return Settings();
}

// Expected when winmorlo.cnf cannot be opened, with or without tmp.zor; only the help path then
// differs from the built-in settings.
Settings campus()
{
    Settings s;
    s.helppath = "1/doc/userman.curses";
    return s;
}

// The thirteen values that follow the initial host. The host is left out so that each row can
// choose how it meets the marker, on the same line or on the next.
const std::string body = "70\n/root\nnews.example\nalias.example\n7070\nhelp.example\n7071\n"
                         "1/help\nacct.example\n4002\nmail.example\n2525\n/var/mail/\n";

const std::vector<std::string> bodyvalues = {
    "gopher.example", "70", "/root", "news.example", "alias.example", "7070", "help.example",
    "7071", "1/help", "acct.example", "4002", "mail.example", "2525", "/var/mail/"};

const std::vector<std::string> readlog = {
    "Checking for hosts", "Have hosts", "Trying to open winmorlo config", "File opened",
    "Have hosts, reading", "Done with hosts", "Closing file", "Done reading config"};

// Without a marker the log stops here: neither "Closing file" nor "Done reading config" is
// expected.
const std::vector<std::string> nomarkerlog = {
    "Checking for hosts", "Have hosts", "Trying to open winmorlo config", "File opened",
    "Have hosts, reading"};

struct ConfigCase {
    const char* name;
    // No value means the file is not created, which differs from an empty string: an empty file
    // opens and then lacks its marker.
    std::optional<std::string> file;
    // Whether tmp.zor exists; the BEGIN_HOSTS text inside the file is a separate matter.
    bool marker;
    Settings expected;
    std::vector<std::string> log;
    bool nomarkerbox = false;
};

using casenames::PrintTo;

class ConfigFile : public testing::TestWithParam<ConfigCase> {
protected:
    // The members are built before this body runs, so the log is opened when the temporary
    // directory is already in place.
    ConfigFile()
    {
        unsetenv("DEBUGWIN");
        settings() = Settings();
        clearmessages();
        opendebuglog();
    }
    // Runs before the members are destroyed, so the log is closed while its directory still
    // exists.
    ~ConfigFile() override { closedebuglog(); }

    TempDir dir;
    ScriptedFrontEnd fe;
};

TEST_P(ConfigFile, ReadsTheSettings)
{
    const ConfigCase& c = GetParam();
    if (c.file)
        writefile("winmorlo.cnf", *c.file);
    if (c.marker)
        writefile("tmp.zor", "");

    readconfiguration();

    EXPECT_EQ(fourteen(settings()), fourteen(c.expected));
    EXPECT_EQ(readlines("debug.out"), c.log);
    std::vector<std::string> box;
    if (c.nomarkerbox)
        box.push_back("Error no BEGIN_HOSTS in config");
    // Compares the whole list, so a row without nomarkerbox also proves that no box appeared.
    EXPECT_EQ(fe.messages, box);
    // The file has no line for this setting, so no row may alter it.
    EXPECT_EQ(settings().organization, "Morlo");
}

// Works on its own copy and replaces one entry; the other values keep their positions.
std::vector<std::string> shifted(std::vector<std::string> values, std::size_t at, const std::string& value)
{
    values[at] = value;
    return values;
}

// A file that stops after three values sets those three, and the rest keep their built-in values.
Settings shortfile()
{
    Settings s;
    s.initialhost = "gopher.example";
    s.initialport = 70;
    s.initialpath = "/root";
    return s;
}

// Expected for the port lines of BadNumbers: "port" gives 8337, "70000" gives 0, "12x" gives 12, "
// 42" gives 42 and "-25" gives 25. The hosts dialog differs, since it turns letters and negative
// numbers into 0.
Settings badnumbers()
{
    Settings s = with(bodyvalues);
    s.initialport = 8337;
    // Out of range: a port where nothing connects, not 70000's low 16 bits.
    s.aliasport = 0;
    s.helpport = 12;
    s.accountport = 42;
    s.mailport = 25;
    return s;
}

// The line holds 119 letters h and then 8080. The host keeps 118 letters and the remainder of that
// line supplies the port, so "/root" on the following line is still taken as the path.
Settings longline()
{
    Settings s = with(bodyvalues);
    s.initialhost = std::string(118, 'h');
    s.initialport = 8080;
    return s;
}

// An empty line counts as a value and is not skipped: the two after "70" empty the path and the
// news host, and "alias.example" still lands in its own place.
Settings emptyvalues()
{
    Settings s = with(bodyvalues);
    s.initialpath = "";
    s.nntphost = "";
    return s;
}

// The marker may stand anywhere in a line, but a character that breaks a partial match is not
// tried as a new beginning. In "BBEGIN_HOSTS" the second B breaks the match begun by the first,
// and in "BEGIN_HOSTBEGIN_HOSTS" the B found in place of the S is lost, so "EGIN_HOSTS" matches
// nothing. A complete marker on a later line is still found. A file that ends right at its marker
// counts as read and raises no box, unlike an empty one.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFile,
    testing::Values(
        ConfigCase{"NeitherFile", std::nullopt, false, campus(),
                   {"Checking for hosts", "Trying to open winmorlo config",
                    "Could not open debug file", "Done reading config"}},
        ConfigCase{"MarkerFileOnly", std::nullopt, true, campus(),
                   {"Checking for hosts", "Have hosts", "Trying to open winmorlo config",
                    "Could not open debug file", "Done reading config"}},
        ConfigCase{"FileWithoutMarkerFileIsIgnored", "BEGIN_HOSTSgopher.example\n" + body, false,
                   builtin(),
                   {"Checking for hosts", "Trying to open winmorlo config", "File opened",
                    "Done with hosts", "Closing file", "Done reading config"}},
        ConfigCase{"HostOnTheMarkerLine", "# campus\nsite BEGIN_HOSTSgopher.example\n" + body, true,
                   with(bodyvalues), readlog},
        ConfigCase{"MarkerEndsItsLine", "BEGIN_HOSTS\ngopher.example\n" + body, true,
                   with(bodyvalues), readlog},
        ConfigCase{"BlanksAfterMarker", "BEGIN_HOSTS  \ngopher.example\n" + body, true,
                   with(bodyvalues), readlog},
        ConfigCase{"MarkerMidFile", "one\ntwo BEGIN_HOSTSgopher.example\n" + body + "trailing\n", true,
                   with(bodyvalues), readlog},
        ConfigCase{"NoMarker", "gopher.example\n" + body, true, builtin(), nomarkerlog, true},
        ConfigCase{"DoubledFirstLetterIsNoMarker", "BBEGIN_HOSTSgopher.example\n" + body, true,
                   builtin(), nomarkerlog, true},
        ConfigCase{"BrokenMatchCharacterNotRetried", "BEGIN_HOSTBEGIN_HOSTSgopher.example\n" + body,
                   true, builtin(), nomarkerlog, true},
        ConfigCase{"MarkerAfterDoubledLetter", "BBEGIN_HOSTS\nBEGIN_HOSTSgopher.example\n" + body,
                   true, with(bodyvalues), readlog},
        ConfigCase{"EmptyFile", "", true, builtin(), nomarkerlog, true},
        ConfigCase{"FileEndsEarly", "BEGIN_HOSTSgopher.example\n70\n/root\n", true, shortfile(),
                   readlog},
        ConfigCase{"FileEndsAtMarker", "BEGIN_HOSTS", true, builtin(), readlog},
        ConfigCase{"BadNumbers",
                   "BEGIN_HOSTSgopher.example\nport\n/root\nnews.example\nalias.example\n70000\n"
                   "help.example\n12x\n1/help\nacct.example\n 42\nmail.example\n-25\n/var/mail/\n",
                   true, badnumbers(), readlog},
        ConfigCase{"LongLineRestIsNextValue",
                   "BEGIN_HOSTS" + std::string(119, 'h') + "8080\n/root\nnews.example\n"
                   "alias.example\n7070\nhelp.example\n7071\n1/help\nacct.example\n4002\n"
                   "mail.example\n2525\n/var/mail/\n",
                   true, longline(), readlog},
        ConfigCase{"LongestWholeLine", "BEGIN_HOSTS" + std::string(118, 'h') + "\n" + body, true,
                   with(shifted(bodyvalues, 0, std::string(118, 'h'))), readlog},
        ConfigCase{"CrLfLines",
                   "BEGIN_HOSTSgopher.example\r\n70\r\n/root\r\nnews.example\r\nalias.example\r\n"
                   "7070\r\nhelp.example\r\n7071\r\n1/help\r\nacct.example\r\n4002\r\n"
                   "mail.example\r\n2525\r\n/var/mail/\r\n",
                   true, with(bodyvalues), readlog},
        ConfigCase{"LastLineWithoutLineFeed",
                   "BEGIN_HOSTSgopher.example\n" + body.substr(0, body.size() - 1), true,
                   with(bodyvalues), readlog},
        ConfigCase{"EmptyLinesGiveEmptyTexts",
                   "BEGIN_HOSTSgopher.example\n70\n\n\nalias.example\n7070\nhelp.example\n7071\n"
                   "1/help\nacct.example\n4002\nmail.example\n2525\n/var/mail/\n",
                   true, emptyvalues(), readlog}),
    CaseName());

}

namespace {

// Gives TEST_F the same fixture under a suite name of its own. These tests have no parameter, so
// GetParam must not be called in them.
class OddConfigFile : public ConfigFile {};

}

// A FIFO would block the start in open() until a writer came; a directory or
// a device is no configuration either. Each counts as no file at all.
TEST_F(OddConfigFile, FilesThatAreNoRegularFilesCountAsMissing)
{
    writefile("tmp.zor", "");
    ASSERT_EQ(::mkfifo("winmorlo.cnf", 0600), 0);
    auto start = std::chrono::steady_clock::now();
    readconfiguration();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(settings().helppath, "1/doc/userman.curses") << "the defaults of a missing file";
    EXPECT_TRUE(fe.messages.empty());

    std::filesystem::remove("winmorlo.cnf");
    std::filesystem::remove("tmp.zor");
    ASSERT_EQ(::mkfifo("tmp.zor", 0600), 0);
    // This file is valid, so the host would become gopher.example if the FIFO were accepted as
    // tmp.zor.
    writefile("winmorlo.cnf", "BEGIN_HOSTSgopher.example\n");
    // The first part left the help path of a missing file behind, so the next part needs fresh
    // settings.
    settings() = Settings();
    readconfiguration();
    EXPECT_EQ(settings().initialhost, "localhost") << "a FIFO is no marker file";

    std::filesystem::remove("tmp.zor");
    std::filesystem::create_directory("tmp.zor");
    readconfiguration();
    EXPECT_EQ(settings().initialhost, "localhost") << "nor is a directory";
    EXPECT_TRUE(fe.messages.empty());
}
