#include "engine/options.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

void writefile(const char* text)
{
    std::ofstream("settings.CNF") << text;
}

std::string readfile()
{
    std::ifstream in("settings.CNF");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}

TEST(Options, ReadsKeysSkipsBrokenLinesAndAnswersDefaults)
{
    TempDir dir;
    writefile("# the user's own note\n"
              "tls.cafile = /etc/campus-ca.pem\n"
              "this line has no equals sign\n"
              "  ftp.active=yes  \n"
              "empty =\n");
    options::load();
    EXPECT_EQ(options::text("tls.cafile"), "/etc/campus-ca.pem");
    EXPECT_TRUE(options::flag("ftp.active", false));
    ASSERT_TRUE(options::value("empty"));
    EXPECT_EQ(*options::value("empty"), "");
    EXPECT_FALSE(options::value("this line has no equals sign"));
    EXPECT_EQ(options::text("missing", "fallback"), "fallback");
    EXPECT_TRUE(options::flag("empty", true)); // not a yes or no word
    options::clear();
}

TEST(Options, AMissingFileMeansEveryDefault)
{
    TempDir dir;
    options::load();
    EXPECT_FALSE(options::value("tls.cafile"));
    EXPECT_FALSE(options::flag("ftp.active", false));
}

TEST(Options, StoreKeepsEveryOtherLineAndReplacesTheKeyInPlace)
{
    TempDir dir;
    writefile("# note\nview.tabs = no\nnot a setting\nother = 1\n");
    options::load();
    ASSERT_TRUE(options::store("view.tabs", "yes"));
    ASSERT_TRUE(options::store("new.key", "v"));
    EXPECT_EQ(readfile(), "# note\nview.tabs = yes\nnot a setting\nother = 1\nnew.key = v\n");
    options::load();
    EXPECT_TRUE(options::flag("view.tabs", false));
    EXPECT_EQ(options::text("new.key"), "v");
    options::clear();
}
