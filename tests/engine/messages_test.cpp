#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override { clearmessages(); }
    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_F(Messages, OnlyTheLastPendingErrorIsShownAndOnlyOnce)
{
    reporterror("first");
    // There is one slot and no queue, so this replaces "first", which is not shown at all.
    reporterror("second");
    showstatus("a status while an error is pending");
    EXPECT_EQ(messagetext().str(), "second");
    showerror();
    // The first call ended the pending state, so this one adds no message.
    showerror();
    EXPECT_EQ(fe.messages, std::vector<std::string>{"second"});
    EXPECT_FALSE(errorpending());
    // The text stays readable after the error was shown; only errorpending tells whether it is
    // still waiting.
    EXPECT_EQ(messagetext().str(), "second");
    EXPECT_EQ(fe.status().str(), "");

    showstatus("Done.");
    EXPECT_EQ(messagetext().str(), "Done.");
    EXPECT_EQ(fe.status().str(), "Done.");
    // Needs no showerror: the message reaches the front end within the call.
    reportnow("at once");
    EXPECT_EQ(fe.messages.back(), "at once");
}

TEST_F(Messages, StatusReadsBackAtMost79Bytes)
{
    fe.setstatus(String::repeat('s', 200));
    EXPECT_EQ(fe.status().length(), 79);
}

TEST_F(Messages, DebugLogGoesToDebugwinOrDebugOut)
{
    unsetenv("DEBUGWIN");
    // Old content proves that opening the log empties the file and does not append.
    writefile("debug.out", "old content\n");
    opendebuglog();
    debug("first line");
    // The log is still open here, so each line has to reach the file as it is written.
    EXPECT_EQ(readfile("debug.out"), "first line\n");

    setenv("DEBUGWIN", "mylog.txt", 1);
    // Opening again moves the log to the file DEBUGWIN names now.
    opendebuglog();
    debug("elsewhere");
    EXPECT_EQ(readfile("mylog.txt"), "elsewhere\n");
    closedebuglog();
    unsetenv("DEBUGWIN");
}

TEST_F(Messages, DebugLogIsBoundedAndCountsARepeatedLine)
{
    unsetenv("DEBUGWIN");
    writefile("debug.out.old", "from an earlier run\n");
    opendebuglog(100);
    for (int i = 0; i < 100000; ++i)
        debug("");
    // The repeats are held until the line changes.
    EXPECT_EQ(readfile("debug.out"), "\n");
    debug("between");
    debug("same");
    debug("same");
    closedebuglog();
    EXPECT_EQ(readfile("debug.out"), "\n(the line above came 99999 times more)\nbetween\nsame\n"
                                     "(the line above came 1 times more)\n");

    // Past the limit the log starts afresh and keeps one older file.
    opendebuglog(100);
    for (int i = 0; i < 40; ++i)
        debug("line " + std::to_string(i));
    closedebuglog();
    auto lines = [](int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i)
            text += "line " + std::to_string(i) + "\n";
        return text;
    };
    EXPECT_EQ(readfile("debug.out.old"), lines(25, 36));
    EXPECT_EQ(readfile("debug.out"), lines(37, 39));
}

TEST_F(Messages, TemporaryAndWorkingNames)
{
    String a = tempname();
    String b = tempname();
    EXPECT_TRUE(std::regex_match(a.str(), std::regex("tmp[A-Za-z0-9]{6}")));
    EXPECT_NE(a.str(), b.str());
    struct stat st {};
    // tempname also creates the file, readable and writable by its owner alone, so the name is
    // taken from the start.
    ASSERT_EQ(::stat(a.text(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(workingname("newsrc").str(), "./newsrc.CNF");
}

TEST_F(Messages, SaveAppendsTheBytesExactly)
{
    // The length is given because the text begins with a zero byte; as a plain C string it would
    // end there and be empty.
    std::string binary("\x00\x01\xff\r\n\x1a tail", 10);
    writefile("source", binary);
    writefile("target", "kept\n");
    fe.answersave("target");
    EXPECT_TRUE(savetodisk("source", "notes.txt", false));
    EXPECT_EQ(readfile("target"), "kept\n" + binary);
    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./notes.txt"});

    // Cancel returns false like a failure, but shows no message and leaves the target alone.
    fe.answersave(std::nullopt);
    EXPECT_FALSE(savetodisk("source", "x", false));
    EXPECT_EQ(readfile("target"), "kept\n" + binary);
    EXPECT_TRUE(fe.messages.empty());
}

// The kernel copies into a regular file; a pipe or a device takes the bytes in
// blocks. Either way the file's own bytes come first and a failed write is shown.
TEST_F(Messages, SaveAppendsAlikeWhicheverWayTheBytesGo)
{
    std::string binary;
    // The bytes vary, so lost or swapped blocks would show. 200000 of them exceed a Linux pipe's
    // usual buffer, so the writer depends on a reader. The largest product, about 1.58 billion,
    // still fits an int.
    for (int i = 0; i < 200000; ++i)
        binary += static_cast<char>((i * 7919) >> 3);
    writefile("source", binary);
    writefile("target", "kept\n");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // /dev/full opens normally and refuses the bytes, so it tests a failure while writing and not
    // while opening.
    struct Case {
        const char* name;
        const char* target;
        bool pipe;
        bool saved;
        std::string after;
    } cases[] = {
        {"a regular file, copied by the kernel", "target", false, true, "kept\n" + binary},
        {"a pipe, copied in blocks", "pipe", true, true, binary},
        {"a full device", "/dev/full", false, false, ""},
    };
    for (const Case& c : cases) {
        fe.messages.clear();
        std::string piped;
        std::thread reader;
        // The reader has to run beside the save, since opening a pipe for writing waits until
        // someone opens it for reading.
        if (c.pipe)
            reader = std::thread([&piped] { piped = readfile("pipe"); });
        fe.answersave(c.target);
        EXPECT_EQ(savetodisk("source", "x", true), c.saved) << c.name;
        // Joined before piped is looked at: only then is the text complete and no longer shared
        // with the thread.
        if (c.pipe)
            reader.join();
        if (c.saved) {
            EXPECT_TRUE(fe.messages.empty()) << c.name;
            EXPECT_EQ(c.pipe ? piped : readfile(c.target), c.after) << c.name;
        } else {
            EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not save file to disk"}) << c.name;
        }
    }
}

TEST_F(Messages, SaveFailuresAreShown)
{
    fe.answersave("target");
    // An unreadable source and an unwritable target have separate messages.
    EXPECT_FALSE(savetodisk("missing-source", "x", false));
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not open temp file"});

    writefile("source", "data");
    fe.answersave("no/such/dir/file");
    EXPECT_FALSE(savetodisk("source", "x", false));
    EXPECT_EQ(fe.messages.back(), "Could not save file to disk");
}

// A fetched local copy saved to a new name becomes that file without a copy:
// it keeps its bytes when the copy goes, gets a new file's mode, and saved
// again to the same name appends the document once (the two names are one
// file, so an unbounded copy would feed on its own output).
TEST_F(Messages, SavingALocalCopyToANewNameWritesNothingTwice)
{
    std::string body("fetched \x00 bytes\n", 17);
    String copy;
    int fd = opentemp(copy);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    ::close(fd);
    mode_t mask = ::umask(022);

    fe.answersave("saved.bin");
    EXPECT_TRUE(savetodisk(copy, "x", true));
    struct stat original {};
    struct stat saved {};
    ASSERT_EQ(::stat(copy.text(), &original), 0);
    ASSERT_EQ(::stat("saved.bin", &saved), 0);
    EXPECT_EQ(saved.st_ino, original.st_ino);
    EXPECT_EQ(saved.st_mode & 0777, 0644u);

    fe.answersave("saved.bin");
    EXPECT_TRUE(savetodisk(copy, "x", true));
    EXPECT_EQ(readfile("saved.bin"), body + body);

    removetemporary(copy);
    EXPECT_EQ(readfile("saved.bin"), body + body);
    EXPECT_TRUE(fe.messages.empty());

    // A file of the user's own is copied, never given a second name.
    writefile("own", body);
    fe.answersave("other");
    EXPECT_TRUE(savetodisk("own", "x", true));
    ASSERT_EQ(::stat("own", &original), 0);
    ASSERT_EQ(::stat("other", &saved), 0);
    EXPECT_NE(saved.st_ino, original.st_ino);
    EXPECT_EQ(readfile("other"), body);
    ::umask(mask);
}

TEST_F(Messages, OfferedNamesAreShortenedToEightDotThree)
{
    // Shortening drops characters such as "-" and "_", then keeps eight bytes before the dot and
    // three after it: "a.b-c_d" becomes "a.bcd". With noshorten the long name stays.
    struct Case {
        const char* suggested;
        bool noshorten;
        const char* offered;
    } cases[] = {
        {"readme.txt", false, "./readme.txt"},
        {"averylongname.text", false, "./averylon.tex"},
        {"noextensionatall", false, "./noextens"},
        {"a.b-c_d", false, "./a.bcd"},
        {"averylongname.text", true, "./averylongname.text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offeredname(c.suggested, c.noshorten).str(), c.offered) << c.suggested;
    // Even an unshortened name is cut, here from 100 bytes to 79, with "./" in front.
    EXPECT_EQ(offeredname(String::repeat('n', 100), true).length(), 2 + 79);
}

TEST_F(Messages, OfferedNamesNeverNameAWorkingFileNorCarryControls)
{
    setenv("DEBUGWIN", "trace.log", 1);
    struct Case {
        const char* suggested;
        bool noshorten;
        const char* offered;
    } cases[] = {
        {"winmorlo.cnf", false, "./_winmorl.cnf"},
        {"WINMORLO.CNF", true, "./_WINMORLO.CNF"},
        {"tmp.zor", false, "./_tmp.zor"},
        {"debug.out", false, "./_debug.out"},
        {"trace.log", true, "./_trace.log"},
        {"debug.out.old", true, "./_debug.out.old"},
        {"trace.log.old", true, "./_trace.log.old"},
        {"newsrc.CNF", false, "./_newsrc.CNF"},
        {"tmpAb12Cd", true, "./_tmpAb12Cd"},
        {"tmpAb12Cd", false, "./tmpAb12C"},
        {"ctl\x1b[31m.txt", false, "./ctl[31m.txt"},
        {"bell\a\x9b\xc2\x9dname", true, "./bellname"},
        {"caf\xc3\xa9.txt", true, "./caf\xc3\xa9.txt"},
        // Checked after shortening, which may make a working file's name.
        {"winmorlo.cnf.txt", false, "./_winmorl.cnf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offeredname(c.suggested, c.noshorten).str(), c.offered) << c.suggested;
    unsetenv("DEBUGWIN");
}

TEST_F(Messages, TemporaryFilesGoWhenTheProgramIsEndedBySignal)
{
    String kept = tempname();
    String gone = tempname();
    removetemporary(gone);
    writefile("mine.txt", "the user's");
    ASSERT_TRUE(std::filesystem::exists(kept.str()));
    // Called directly in place of a real signal. It removes what tempname gave out and leaves the
    // user's own file.
    removetemporaries();
    EXPECT_FALSE(std::filesystem::exists(kept.str()));
    EXPECT_TRUE(std::filesystem::exists("mine.txt"));
    EXPECT_EQ(std::filesystem::status(kept.str()).type(), std::filesystem::file_type::not_found);
}

TEST_F(Messages, TimeStampAndUniqueIdentifier)
{
    String stamp = timestamp();
    // Three letters, three letters, two digits, eight for the time and four for the year, with
    // four blanks between, make 24.
    EXPECT_EQ(stamp.length(), 24);
    EXPECT_TRUE(std::regex_match(stamp.str(),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")))
        << stamp.str();
    // The day of the month keeps its leading zero and the names stay English.
    const char* zone = std::getenv("TZ");
    // Copied into a string, since setenv may invalidate the pointer from getenv.
    std::string saved = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed zone before the fixed time is formatted.
    tzset();
    EXPECT_EQ(timestamp(731167629).str(), "Wed Mar 03 14:07:09 1993");
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    user().machinename = "Some_DOS_Machine";
    String first = uniqueid();
    String second = uniqueid();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first.str(), m, std::regex("([0-9]+)-([0-9]+)@Some_DOS_Machine")));
    // Both calls can fall within one second, so the clock alone would not keep them apart.
    EXPECT_NE(first.str(), second.str());
}
