#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marks/bookmarkfile.h"

namespace {

// A hand-edited list: a comment, a broken line, two folders, and an address of every family.
const std::string fixture =
    "# mine\n"
    "1Main Menu\t/\tlocalhost\t8337\n"
    "this line has no tab\n"
    "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\t+\n"
    "[Servers]\n"
    "1Campus FTP Archive\tftp:localhost:8021@/\tlocalhost\t8021\n"
    "uUseNet News: local.talk\tlocal.talk\tlocalhost\t8119\n"
    "1Your Mailbox\tmail:inbox\n"
    "CBellvar: public topics\t[pub]*\tlocalhost\t8338\n"
    "[Empty]\n";

std::vector<std::string> strings(const std::vector<String>& in)
{
    std::vector<std::string> out;
    for (const String& s : in)
        out.push_back(s.str());
    return out;
}

BookmarkFile parsed(std::vector<String>* brokenout = nullptr)
{
    std::vector<String> broken;
    BookmarkFile file = BookmarkFile::parse(fixture, broken);
    if (brokenout)
        *brokenout = broken;
    return file;
}

}

TEST(BookmarkFile, ReadsFoldersAndItemsAndNamesTheBrokenLine)
{
    std::vector<String> broken;
    BookmarkFile file = parsed(&broken);
    EXPECT_EQ(strings(broken), std::vector<std::string>{"line 3: this line has no tab"});
    ASSERT_EQ(file.folders(), 3);
    EXPECT_EQ(file.foldername(1), "Servers");
    EXPECT_EQ(file.foldername(2), "Empty");
    EXPECT_EQ(file.findfolder("Empty"), 2);
    EXPECT_EQ(file.findfolder("None"), -1);
    EXPECT_EQ(strings(file.items(0)), (std::vector<std::string>{"1Main Menu\t/\tlocalhost\t8337",
                                                               "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\t+"}));
    EXPECT_EQ(file.items(1).size(), 4u);
    EXPECT_TRUE(file.items(2).empty());
    // Nothing is lost on the way back: comments and the broken line stay where they were.
    EXPECT_EQ(file.text(), fixture);
}

TEST(BookmarkFile, EditsChangeOnlyWhatTheyName)
{
    struct Case {
        const char* what;
        bool (*edit)(BookmarkFile&);
        bool done;
        const char* expected;  // the file's text after the edit (unchanged when empty)
    } cases[] = {
        {"swap the two items", [](BookmarkFile& f) { return f.swap(0, 0, 1); }, true,
         "# mine\n0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\t+\nthis line has no tab\n"
         "1Main Menu\t/\tlocalhost\t8337\n"},
        {"no item before the first", [](BookmarkFile& f) { return f.swap(0, 0, -1); }, false, ""},
        {"no item after the last", [](BookmarkFile& f) { return f.swap(0, 1, 2); }, false, ""},
        {"rename keeps the address", [](BookmarkFile& f) { return f.rename(0, 0, "Home\tpage"); }, true,
         "# mine\n1Home page\t/\tlocalhost\t8337\nthis line has no tab\n"
         "0Newsletter\t/news/newsletter.txt\tlocalhost\t8337\t+\n"},
        {"remove", [](BookmarkFile& f) { return f.remove(0, 1); }, true,
         "# mine\n1Main Menu\t/\tlocalhost\t8337\nthis line has no tab\n"},
        {"remove past the end", [](BookmarkFile& f) { return f.remove(0, 2); }, false, ""},
        {"no folder 9", [](BookmarkFile& f) { return f.rename(9, 0, "x"); }, false, ""},
        {"the top is no folder to remove", [](BookmarkFile& f) { return f.removefolder(0); }, false, ""},
    };
    for (const Case& c : cases) {
        BookmarkFile file = parsed();
        EXPECT_EQ(c.edit(file), c.done) << c.what;
        std::string text = file.text();
        if (*c.expected)
            EXPECT_EQ(text.substr(0, text.find('[')), c.expected) << c.what;
        else
            EXPECT_EQ(text, fixture) << c.what;
    }
}

TEST(BookmarkFile, FoldersAreAddedRenamedMovedAndRemovedWithTheirItems)
{
    BookmarkFile file = parsed();
    EXPECT_EQ(file.addfolder("New"), 3);
    EXPECT_TRUE(file.movefolder(3, -1));
    EXPECT_FALSE(file.movefolder(1, -1));
    EXPECT_TRUE(file.renamefolder(1, "Sites"));
    EXPECT_TRUE(file.removefolder(3));
    std::string text = file.text();
    EXPECT_EQ(text.substr(text.find('[')), "[Sites]\n1Campus FTP Archive\tftp:localhost:8021@/\tlocalhost\t8021\n"
                                           "uUseNet News: local.talk\tlocal.talk\tlocalhost\t8119\n"
                                           "1Your Mailbox\tmail:inbox\n"
                                           "CBellvar: public topics\t[pub]*\tlocalhost\t8338\n"
                                           "[New]\n");
}

TEST(BookmarkFile, ExportsAGopherMenuThatImportsBackIntoItsFolders)
{
    std::string menu = parsed().exported();
    EXPECT_EQ(menu.substr(0, menu.find('\n') + 1), "1Main Menu\t/\tlocalhost\t8337\n");
    EXPECT_NE(menu.find("iServers\t"), std::string::npos);
    EXPECT_EQ(menu.find("this line"), std::string::npos);

    std::vector<String> broken;
    BookmarkFile back = BookmarkFile::parse("", broken);
    back.import(menu + "not an item\n.\n1After the end\t/x\th\t70\n", broken);
    EXPECT_EQ(strings(broken), std::vector<std::string>{"line " + std::to_string(9) + ": not an item"});
    // An empty folder has nothing to export, so it does not come back.
    ASSERT_EQ(back.folders(), 2);
    EXPECT_EQ(back.foldername(1), "Servers");
    EXPECT_EQ(back.items(0), parsed().items(0));
    EXPECT_EQ(back.items(1), parsed().items(1));
}
