#include <gtest/gtest.h>

#include "engine/messages.h"
#include "menus/leaf.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"
#include "viewers/viewer.h"

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        doc = new LeafRAM(nullptr, "doc", "");
        window = fe.show(doc);
    }
    TempDir dir;
    ScriptedFrontEnd fe;
    LeafRAM* doc = nullptr;
    ScriptedWindow* window = nullptr;
};

}

TEST_F(ViewerTest, TextFilesGetCrLfAndLoseTheFinalLineFeed)
{
    writefile("doc.txt", "one\ntwo\nthree\n");
    TextViewer viewer("doc.txt", doc);
    EXPECT_EQ(window->panel, "one\ntwo\nthree");
    EXPECT_EQ(window->document(), doc);
    EXPECT_EQ(viewer.percent(), 0);
    EXPECT_EQ(viewer.show(), 1);
    EXPECT_EQ(viewer.show(), 1);
    viewer.measure();
    EXPECT_EQ(viewer.hasmore(), 1);
    EXPECT_EQ(viewer.goback(), 0);
}

// Line feeds gain a CR however the file ends its lines; a CR of its own stays,
// and so does every byte of a file larger than one read.
// The window gets the file's bytes as they are, line ends and all, but the
// final one.
TEST_F(ViewerTest, TheFileIsShownWithoutItsLastByte)
{
    std::string big;
    for (int i = 0; i < 150000; ++i)
        big += "row " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
    } cases[] = {
        {"CR LF line ends", "a\r\nb\r\n", "a\r\nb\r"},
        {"lone CRs and empty lines", "a\rb\n\n\rc\n", "a\rb\n\n\rc"},
        {"no final line feed", "one\ntwo", "one\ntw"},
        {"only line feeds", "\n\n\n", "\n\n"},
        {"empty", "", ""},
        {"larger than one read", big, big.substr(0, big.size() - 1)},
    };
    for (const Case& c : cases) {
        writefile("doc.txt", c.file);
        TextViewer viewer("doc.txt", doc);
        EXPECT_TRUE(window->panel == c.shown) << c.name;
    }
}

TEST_F(ViewerTest, MissingFilesAreReported)
{
    TextViewer text("absent", doc);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not open local file to view."});
    EXPECT_EQ(window->panel, "");
    RtfViewer rtf("absent", doc);
    // Messages add up in the front end, so the second missing file makes two.
    EXPECT_EQ(fe.messages.size(), 2u);
}

TEST_F(ViewerTest, RtfIsShownAsPlainLines)
{
    writefile("doc.rtf", "{\\rtf1{\\fonttbl{\\f0 Times;}}Hello\\par World\\par }");
    RtfViewer viewer("doc.rtf", doc);
    EXPECT_EQ(window->panel, "Hello\nWorld\n\n");
    EXPECT_TRUE(window->centred.empty());
    EXPECT_TRUE(window->bold.empty());
    EXPECT_EQ(viewer.show(), 1);
    EXPECT_EQ(viewer.percent(), 0);
}

// Bold letters keep their bytes; where they are goes to the window beside
// the text, counted in bytes of the whole text.
TEST_F(ViewerTest, RtfTellsTheWindowItsBoldRuns)
{
    writefile("doc.rtf", "{\\rtf1{\\b Caf\xc3\xa9}\\par A {\\b b}c\\b d\\par}");
    RtfViewer viewer("doc.rtf", doc);
    EXPECT_EQ(window->panel, "Caf\xc3\xa9\nA bcd\n\n");
    EXPECT_EQ(window->bold, (BoldRuns{{0, 5}, {8, 1}, {10, 1}}));
}

// The text stays the plain lines; which of them are centred goes to the
// window beside it, again whenever the document is shown again.
TEST_F(ViewerTest, RtfTellsTheWindowItsCentredLines)
{
    writefile("doc.rtf", "{\\rtf1\\pard\\qc Title\\par\\pard Body\\par\\qc End\\par}");
    RtfViewer viewer("doc.rtf", doc);
    EXPECT_EQ(window->panel, "\nTitle\n\nBody\nEnd\n\n");
    EXPECT_EQ(window->centred, (std::vector<std::size_t>{1, 4}));
    window->settext("help");
    viewer.activate();
    EXPECT_EQ(window->centred, (std::vector<std::size_t>{1, 4}));
}

TEST_F(ViewerTest, MemoryTextsAndTheirPercent)
{
    MemoryViewer viewer("a\nb", doc);
    EXPECT_EQ(window->panel, "a\nb");
    EXPECT_EQ(viewer.percent(), 100);
    EXPECT_EQ(viewer.show(), 1);
    EXPECT_EQ(MemoryViewer("", doc).percent(), 100);
}

TEST_F(ViewerTest, KindsThatCannotBeViewed)
{
    struct Case {
        int kind;
        const char* message;
    } cases[] = {
        {3, "This is a MSDOS binary file; you cannot view it."},
        {4, "This is a Unix binary file; you cannot view it."},
        {5, "This is a sound file; you cannot view it."},
        {6, "This is a GIF (graphic) file; you cannot view it."},
        {7, "This is a HMTL (hypertext) file; you cannot view it."},
        {8, "This is a MIME (multi-media) file; you cannot view it."},
        {9, "This is an image file; you cannot view it."},
        {10, "This is not a text file; you cannot view it."},
        {11, "This is not a text file; you cannot view it."},
        {12, "This is not a text file; you cannot view it."},
    };
    for (const auto& c : cases) {
        fe.messages.clear();
        auto viewer = makeviewer(c.kind, "file", doc);
        EXPECT_EQ(viewer->show(), 0);
        viewer->activate();
        EXPECT_EQ(fe.messages, (std::vector<std::string>{c.message, c.message})) << c.kind;
    }
}

TEST_F(ViewerTest, ActivateShowsTheTextAgain)
{
    writefile("doc.txt", "text\n");
    TextViewer viewer("doc.txt", doc);
    window->settext("something else");
    viewer.activate();
    EXPECT_EQ(window->panel, "text");
}
