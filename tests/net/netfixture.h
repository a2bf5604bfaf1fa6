#pragma once

#include <algorithm>
#include <cstdlib>
#include <random>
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

// Bytes of every value, the same for the same seed: payloads that show a
// byte lost, doubled or changed anywhere in a transfer.
inline std::string randombytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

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
