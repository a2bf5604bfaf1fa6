#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/files.h"

// Programs of a test's own put first on PATH (PATH comes back afterwards):
// each writes the arguments it was started with, one a line, to NAME.args
// beside itself, so a test sees exactly what the program handed on.
class FakePrograms {
public:
    explicit FakePrograms(const std::filesystem::path& dir) : m_dir(dir)
    {
        std::filesystem::create_directories(m_dir);
        const char* path = std::getenv("PATH");
        m_oldpath = path ? path : "";
        setenv("PATH", (m_dir.string() + ":" + m_oldpath).c_str(), 1);
    }
    ~FakePrograms() { setenv("PATH", m_oldpath.c_str(), 1); }
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    void add(const std::string& name)
    {
        std::filesystem::path program = m_dir / name;
        // The arguments go to a new file renamed into place, so a reader never sees half of them.
        writefile(program.string(), "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > \"$0.new\"\n"
                                    "mv \"$0.new\" \"$0.args\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    // What name was started with, waiting up to a few seconds for it to run;
    // "-" when it never ran.
    std::string arguments(const std::string& name, std::chrono::milliseconds wait = std::chrono::seconds(5)) const
    {
        std::filesystem::path args = m_dir / (name + ".args");
        auto until = std::chrono::steady_clock::now() + wait;
        while (!std::filesystem::exists(args) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(args) ? readfile(args.string()) : "-";
    }

private:
    std::filesystem::path m_dir;
    std::string m_oldpath;
};
