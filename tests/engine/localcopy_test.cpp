/*
 * Checks that a LocalCopy leaves a file behind only if keep is told that it was written whole. The
 * caller writes through out, and keep returns the file's name or an empty String. A copy that was
 * not kept goes with the object, which the tests see by counting files in the current directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/messages.h"
#include "engine/localcopy.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class LocalCopyTest : public ::testing::Test {
protected:
    void SetUp() override { clearmessages(); }

    static int files()
    {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            n += entry.is_regular_file();
        return n;
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

}

// Only a copy that was written whole may stay; anything else would pass for
// the whole document on the next view.
TEST_F(LocalCopyTest, OnlyAWholeCopyStays)
{
    enum class End { keepwritten, keepshort, drop };
    struct Case {
        const char* name;
        End end;
        bool stays;
        std::string message;
    };
    const Case cases[] = {
        {"written whole", End::keepwritten, true, ""},
        {"written short", End::keepshort, false, "Could not save local copy of file"},
        {"given up (Cancel)", End::drop, false, ""},
    };
    for (const Case& c : cases) {
        clearmessages();
        String kept;
        {
            // Lives in its own block so that its destructor has run before the files are counted.
            LocalCopy copy;
            ASSERT_NE(copy.out(), nullptr) << c.name;
            std::fputs("part", copy.out());
            if (c.end != End::drop)
                kept = copy.keep(c.end == End::keepwritten);
        }
        EXPECT_EQ(!kept.empty(), c.stays) << c.name;
        EXPECT_EQ(files(), c.stays ? 1 : 0) << c.name;
        if (c.stays) {
            EXPECT_EQ(readfile(kept.str()), "part") << c.name;
            // The next row counts from an empty directory again.
            std::filesystem::remove(kept.str());
        }
        // The message text can outlast its error, so it is read only while one is pending.
        EXPECT_EQ(errorpending() ? messagetext().str() : "", c.message) << c.name;
    }
}

TEST_F(LocalCopyTest, NoPlaceForTheFileIsReported)
{
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // Removing the directory the process stands in makes creating a file there fail.
    std::filesystem::remove(std::filesystem::current_path());
    LocalCopy copy;
    EXPECT_EQ(copy.out(), nullptr);
    EXPECT_EQ(copy.keep(true), "");
    EXPECT_EQ(messagetext().str(), "Could not save local copy of file");
    // Relative names work again only after stepping back into an existing directory.
    std::filesystem::current_path(dir.path());
}
