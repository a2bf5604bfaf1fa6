#pragma once

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "net/hostcache.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// Each test runs in its own directory with a fresh debug log, a test front
// end, an empty host cache on the system resolver, and no interrupt pending.
class NetTest : public ::testing::Test {
protected:
    NetTest()
    {
        unsetenv("DEBUGWIN");
        opendebuglog();
        hostcache().clear();
        hostcache().setresolver({});
        cancel::reset();
    }
    ~NetTest() override
    {
        cancel::reset();
        hostcache().clear();
        hostcache().setresolver({});
        closedebuglog();
    }

    static std::vector<std::string> loglines()
    {
        std::istringstream in(readfile("debug.out"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static bool logged(const std::string& line)
    {
        std::vector<std::string> lines = loglines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};
