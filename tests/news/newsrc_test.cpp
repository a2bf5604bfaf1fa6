#include <filesystem>

#include "news/newsrc.h"
#include "news/newstexts.h"
#include "tests/news/newsfixture.h"

namespace {

struct FileCase {
    const char* name;
    std::string file;
    // The number on the "alt.lastnew!" line, or 0 if there is no such line.
    std::int32_t timestamp;
    // Entries after loading: name and read set as text, joined or not.
    std::vector<std::string> entries;
    // The file written back after every entry was looked up once.
    std::string saved;
};

// GoogleTest finds this overload through the argument's namespace and then prints the case name in
// failures instead of the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewsrcFiles : public NewsTest, public ::testing::WithParamInterface<FileCase> {};

// Puts the entries in one line in their stored order, for example "comp.ai=0-45,47 joined;", so
// that a single comparison covers order, names, read sets and joined state.
std::string describe(Newsrc& rc)
{
    std::string all;
    for (std::size_t i = 0; i < rc.count(); ++i) {
        NewsrcEntry& e = rc.entry(i);
        all += e.name.str() + "=" + e.read.write().str() + (e.subscribed ? " joined;" : ";");
    }
    return all;
}

}

TEST_P(NewsrcFiles, LoadAndSaveBack)
{
    const FileCase& c = GetParam();
    newsrcfile(c.file);
    loadnewsrc();
    Newsrc& rc = newsrc();
    EXPECT_EQ(rc.timestamp(), c.timestamp);
    std::string expected;
    for (const std::string& e : c.entries)
        expected += e + ";";
    EXPECT_EQ(describe(rc), expected);
    EXPECT_FALSE(rc.changed()) << "loading changes nothing";
    // The lookups turn the changed flag on; without them the save would write nothing and the
    // check of the written text would prove little.
    for (std::size_t i = 0; i < rc.count(); ++i)
        rc.entryfor(rc.entry(i).name);
    // An unknown name gets a new entry that is not joined. It appears in none of the expected
    // texts, as such groups are left out when saving.
    rc.entryfor("news.met.in.passing");
    savenewsrc();
    EXPECT_FALSE(rc.changed());
    EXPECT_EQ(savednewsrc(), c.saved);
    EXPECT_FALSE(std::filesystem::exists("newsrc.CNF.new"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, NewsrcFiles,
    ::testing::Values(
        FileCase{"TimeStampZeroIsNotWritten", "alt.lastnew! 0\ncomp.ai: 0-45,47\nmisc.test: 0\n", 0,
                 {"comp.ai=0-45,47 joined", "misc.test=0 joined"}, "comp.ai: 0-45,47\nmisc.test: 0\n"},
        FileCase{"TimeStampKept", "alt.lastnew! 739230000\ncomp.ai: 1-3\n", 739230000, {"comp.ai=1-3 joined"},
                 "alt.lastnew! 739230000\ncomp.ai: 1-3\n"},
        FileCase{"EmptyReadSet", "misc.test: \n", 0, {"misc.test= joined"}, "misc.test: \n"},
        FileCase{"DuplicatesBothKept", "a.b: 1-2\na.b: 7\n", 0, {"a.b=1-2 joined", "a.b=7 joined"},
                 "a.b: 1-2\na.b: 7\n"},
        FileCase{"UnjoinedLinesOfOtherReadersIgnored", "alt.old! 1-9\n\ncomp.ai: 4\n", 0, {"comp.ai=4 joined"},
                 "comp.ai: 4\n"},
        FileCase{"ALineThatNamesNoGroupGoesBackInItsPlace", "a.b: 1\nno group here\r\n\nc.d: 2\n", 0,
                 {"a.b=1 joined", "c.d=2 joined"}, "a.b: 1\nno group here\r\nc.d: 2\n"},
        FileCase{"CarriageReturnsTolerated", "alt.lastnew! 12\r\ncomp.ai: 1-3\r\n", 12, {"comp.ai=1-3 joined"},
                 "alt.lastnew! 12\ncomp.ai: 1-3\n"},
        FileCase{"NoFileNoGroups", "", 0, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewsTest, AnOverlongLineIsPassedOverSaidOnceAndWrittenBackByteForByte)
{
    // A read set of 5 MB, more than a line may be, between groups.
    std::string huge = "huge.group: 1";
    for (int n = 3; huge.size() < 5u * 1024 * 1024; n += 2)
        huge += "," + std::to_string(n);
    std::string file = "alt.lastnew! 12\nfirst.group: 1-3\n" + huge + "\n" + huge + "x\nafter.one: 4\nafter.two: 5-9\n";
    newsrcfile(file);
    loadnewsrc();
    Newsrc& rc = newsrc();
    EXPECT_EQ(fe.messages, std::vector<std::string>{newsrckeptmessage});
    ASSERT_EQ(rc.count(), 3u);
    EXPECT_EQ(rc.entry(1).name.str(), "after.one");
    EXPECT_EQ(rc.entry(2).read.write().str(), "5-9");
    rc.entryfor("after.one").read.insert(5);
    rc.entryfor("new.group").subscribed = 1;
    savenewsrc();
    EXPECT_EQ(savednewsrc(), "alt.lastnew! 12\nfirst.group: 1-3\n" + huge + "\n" + huge +
                                 "x\nafter.one: 4-5\nafter.two: 5-9\nnew.group: 0\n");
    EXPECT_EQ(fe.messages.size(), 1u) << "saving says nothing more";
}

TEST_F(NewsTest, MissingFileGivesAnEmptyNewsrcAndAFirstSaveWritesOne)
{
    loadnewsrc();
    EXPECT_EQ(newsrc().count(), 0u);
    EXPECT_TRUE(fe.messages.empty());
    savenewsrc();
    EXPECT_FALSE(std::filesystem::exists("newsrc.CNF")) << "unchanged: nothing written";
    // The new entry starts with read set "0" and not joined. It has to be joined below, or the
    // save would leave it out.
    NewsrcEntry& e = newsrc().entryfor("comp.ai");
    EXPECT_EQ(e.read.write(), "0");
    EXPECT_EQ(e.subscribed, 0);
    e.subscribed = 1;
    savenewsrc();
    EXPECT_EQ(savednewsrc(), "comp.ai: 0\n");
}

TEST_F(NewsTest, LookupsFindTheFirstOfEqualNamesAndOnlyEntryforMarksChanged)
{
    newsrcfile("x.y: 1\nx.y: 2\n");
    loadnewsrc();
    Newsrc& rc = newsrc();
    EXPECT_TRUE(rc.hasgroup("x.y"));
    EXPECT_FALSE(rc.hasgroup("X.Y")) << "names compare exactly";
    EXPECT_FALSE(rc.changed());
    // Asking for an existing entry is enough to set the flag, even if the caller alters nothing,
    // because the entry it gets can be written to.
    EXPECT_EQ(rc.entryfor("x.y").read.write(), "1");
    EXPECT_TRUE(rc.changed());
    rc.addgroup("x.y");
    EXPECT_EQ(rc.count(), 3u) << "addgroup does not look for duplicates";
    EXPECT_EQ(rc.entryfor("x.y").read.write(), "1");
}

TEST_F(NewsTest, AFailedSaveSaysSoAndKeepsTheChanges)
{
    newsrcfile("comp.ai: 1\n");
    loadnewsrc();
    // Adding 2 to the set "1" makes "1-2", the text expected once the second save succeeds.
    newsrc().entryfor("comp.ai").read.insert(2);
    // Even root cannot write a file where a directory stands.
    std::filesystem::create_directory("newsrc.CNF.new");
    savenewsrc();
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not save news history file"});
    // The flag must survive the failure; otherwise the second save would see nothing to do and the
    // change would be lost.
    EXPECT_TRUE(newsrc().changed());
    EXPECT_EQ(savednewsrc(), "comp.ai: 1\n") << "the old file is left whole";
    std::filesystem::remove("newsrc.CNF.new");
    savenewsrc();
    EXPECT_EQ(savednewsrc(), "comp.ai: 1-2\n");
}

TEST_F(NewsTest, SavingTicksEveryHundredEntriesAndRestoresTheStatus)
{
    std::string file;
    // 250 entries give three ticks, one more than the number of full hundreds.
    for (int i = 0; i < 250; ++i)
        file += "g" + std::to_string(i) + ": 1\n";
    newsrcfile(file);
    loadnewsrc();
    // Nothing was looked up after loading, so the flag is set by hand to make the save write.
    newsrc().setchanged();
    fe.setstatus("Before");
    int ticks = 0;
    fe.onevents = [&] { ++ticks; };
    // Drops "Before" from the record but not from the screen: the save has to put it back as the
    // last status.
    fe.statuses.clear();
    savenewsrc();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(fe.statuses, (std::vector<std::string>{"Saving newsrc...", "Before"}));
    EXPECT_EQ(savednewsrc(), file);
}
