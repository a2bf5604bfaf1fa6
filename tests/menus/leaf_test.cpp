#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/messages.h"
#include "menus/helptexts.h"
#include "tests/support/cannedmenu.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"
#include "viewers/viewer.h"

namespace {

// A document that counts its fetches and fails when told to.
class CountingLeaf final : public LeafFile {
public:
    // The last argument false marks the file as not temporary, so it outlives the document.
    CountingLeaf(Node* parent, const String& file) : LeafFile(parent, "Counted\tc", file, false) {}
    bool fetch(bool interactive) override
    {
        ++fetches;
        // Fails before the base class is reached, leaving the error pending for the caller to
        // show.
        if (fail) {
            reporterror("Could not connect to server");
            return false;
        }
        return LeafFile::fetch(interactive);
    }
    int fetches = 0;
    bool fail = false;
};

class LeafTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        writefile("three.txt", "one\ntwo\nthree\n");
        // Runs on each fetch of the menu: it replaces doc and reads kind at that moment. A flag
        // such as fail, set on an earlier doc, does not carry over.
        menu = new CannedMenu(nullptr, "Docs", true, [this](CannedMenu& m) {
            doc = m.add(std::make_unique<CountingLeaf>(&m, "three.txt"));
            if (kind != 1)
                doc->setkindannotation(kind);
            return true;
        });
        window = fe.show(menu);
        menu->current(nocommand());
    }

    TempDir dir;
    ScriptedFrontEnd fe;
    CannedMenu* menu = nullptr;
    CountingLeaf* doc = nullptr;
    int kind = 1;
    ScriptedWindow* window = nullptr;
};

}

TEST_F(LeafTest, ATextIsShownWithCrLfAndStaysCurrent)
{
    Node* shown = menu->choose(nocommand());
    EXPECT_EQ(shown, doc);
    EXPECT_EQ(window->panel, "one\ntwo\nthree");
    EXPECT_EQ(window->document(), doc);
    ASSERT_NE(doc->viewer(), nullptr);
    EXPECT_EQ(doc->viewer()->percent(), 0);

    // up frees the viewer and shows the menu again, fetched anew.
    EXPECT_EQ(doc->up(nocommand()), menu);
    EXPECT_EQ(window->document(), nullptr);
    EXPECT_EQ(window->rows, std::vector<std::string>{" Counted"});
    EXPECT_EQ(menu->fetches, 2);
}

TEST_F(LeafTest, FetchFailureShowsTheErrorAndGoesBack)
{
    doc->fail = true;
    // The menu comes back as the current object, so a failed document never becomes current.
    EXPECT_EQ(menu->choose(nocommand()), menu);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not connect to server"});
    EXPECT_EQ(doc->viewer(), nullptr);
}

TEST_F(LeafTest, KindsThatCannotBeShownReturnToTheMenu)
{
    kind = 9;
    // Lists the menu again so that the document is rebuilt with kind 9; setting the field alone
    // changes nothing.
    menu->current(nocommand());
    EXPECT_EQ(doc->annotation(), " <Image>");
    EXPECT_EQ(menu->choose(nocommand()), menu);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"This is an image file; you cannot view it."});
    EXPECT_EQ(window->rows, std::vector<std::string>{" Counted <Image>"});
}

TEST_F(LeafTest, InfoLineupShortHelp)
{
    menu->choose(nocommand());
    EXPECT_EQ(doc->info(nocommand()), doc);
    EXPECT_EQ(fe.messages.back(), "Information option not yet available.");

    EXPECT_EQ(doc->lineup(), doc);
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext().str(), "You cannot go up from here");
    clearmessages();

    EXPECT_EQ(doc->linedown(), doc);

    Node* help = doc->shorthelp(nocommand());
    EXPECT_EQ(help->name().str(), "Help on Reading Documents");
    EXPECT_NE(window->panel.find("Morlo Short Help -- Viewing a Document Help\n"), std::string::npos);
    EXPECT_EQ(window->panel.find('\r'), std::string::npos);
    EXPECT_EQ(help->up(nocommand()), doc);
    EXPECT_EQ(window->panel, "one\ntwo\nthree");
    EXPECT_EQ(doc->leave(), menu);
}

TEST_F(LeafTest, SaveAppendsTheFetchedFile)
{
    fe.answersave("");
    EXPECT_EQ(doc->save(Command(op::save, "my notes.txt")), doc);
    // The name given with the command is offered with "./" in front.
    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./my notes.txt"});
    EXPECT_EQ(readfile("my notes.txt"), "one\ntwo\nthree\n");

    doc->fail = true;
    // Save fetches the document itself, so a failing fetch is noticed here too, and the document
    // stays current.
    EXPECT_EQ(doc->save(nocommand()), doc);
    EXPECT_EQ(fe.messages.back(), "Could not fetch file.");
}

TEST(LeafLifetime, TemporaryFilesLiveExactlyAsLongAsTheirDocument)
{
    TempDir dir;
    ScriptedFrontEnd fe;
    writefile("fetched", "x");
    writefile("kept", "y");
    {
        LeafFile temporary(nullptr, "T", "fetched", true);
        LeafFile existing(nullptr, "E", "kept", false);
        LeafFile unfetched(nullptr, "U", "", false);
        EXPECT_FALSE(unfetched.fetch(true));
    }
    EXPECT_FALSE(std::filesystem::exists("fetched"));
    EXPECT_TRUE(std::filesystem::exists("kept"));
}

TEST(DocumentKinds, AnnotationsTextsAndTransfer)
{
    struct Case {
        int kind;
        const char* annotation;
        const char* text;
        bool binary;
    } cases[] = {
        {1, "", "a text", false},
        {2, "", "a Rich Text Format", false},
        {3, " <MSDOS Binary>", "a MSDOS binary", true},
        {4, " <Unix Binary>", "a Unix binary", true},
        {5, " <)", "a sound", true},
        {6, " <GIF>", "a GIF (graphic)", true},
        {7, " <HMTL>", "a HMTL (hypertext)", true},
        {8, " <MIME>", "a MIME (multi-purpose)", false},
        {9, " <Image>", "an image", true},
        {10, " <Binary>", "a binary", true},
        {11, " <PostScript>", "a postscript", false},
        {12, " <Unknown>", "not a text", true},
        {0, " <Unknown>", "not a text", true},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(kindannotation(c.kind), c.annotation) << c.kind;
        EXPECT_EQ(kindtext(c.kind).str(), c.text) << c.kind;
        EXPECT_EQ(kindbinary(c.kind), c.binary) << c.kind;
    }
    const std::pair<char, int> types[] = {{'0', 1}, {'5', 3}, {'9', 4}, {'s', 5}, {'g', 6},
                                          {'h', 7}, {'M', 8}, {'I', 9}, {'x', 12}, {'1', 12}};
    for (auto [type, kind] : types)
        EXPECT_EQ(gopherkind(type), kind) << type;
}
