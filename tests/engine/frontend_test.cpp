#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

class Contract : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
    }
    TempDir dir;
    ScriptedFrontEnd fe;
};

}

TEST_F(Contract, TheWaitWindowAppearsOnTheSecondBusyTickOnceAllowed)
{
    fe.busy();
    fe.busy();
    EXPECT_EQ(fe.waitwindowsopened, 0) << "not before start-up has opened the root menu";

    fe.allowwaitwindow(true);
    fe.idle();
    fe.busy();
    EXPECT_EQ(fe.waitwindowsopened, 0);
    fe.busy();
    EXPECT_EQ(fe.waitwindowsopened, 1);
    fe.busy();
    EXPECT_EQ(fe.waitwindowsopened, 1);

    // Cancel interrupts and keeps the window away until the next idle.
    fe.cancelwait();
    EXPECT_TRUE(cancel::pressed());
    fe.busy();
    fe.busy();
    EXPECT_EQ(fe.waitwindowsopened, 1);
    fe.idle();
    fe.busy();
    fe.busy();
    EXPECT_EQ(fe.waitwindowsopened, 2);
}

// A transfer's progress becomes the status text at once, and the wait
// window's text while it is open; a front end that draws a bar gets the
// figures.
TEST_F(Contract, ProgressShowsOnTheStatusLineAndInTheWaitWindow)
{
    fe.progress(2048, 4096, -1);
    EXPECT_EQ(fe.status(), "Received 2 KB of 4 KB");
    EXPECT_TRUE(fe.waittexts.empty()) << "no wait window is open yet";
    fe.allowwaitwindow(true);
    fe.idle();
    fe.busy();
    fe.busy();
    ASSERT_EQ(fe.waitwindowsopened, 1);
    fe.waittexts.clear();
    fe.progress(4096, 4096, 2048);
    EXPECT_EQ(fe.statuses.back(), "Received 4 KB of 4 KB (2 KB/s)");
    EXPECT_EQ(fe.waittexts, std::vector<std::string>{"Received 4 KB of 4 KB (2 KB/s)"});
    EXPECT_EQ(fe.progresses, (std::vector<std::pair<long long, long long>>{{2048, 4096}, {4096, 4096}}));
}

TEST_F(Contract, WaitingTakesTheLastCommandAndTheActiveWindowsObject)
{
    Node* menu = new Node(nullptr, "Menu", "", ' ');
    ScriptedWindow* w = fe.show(menu);
    Node document(nullptr, "Doc", "", ' ');

    cancel::press();
    fe.store(Command(op::save));
    fe.store(Command(op::next));
    Node* current = nullptr;
    Command cmd = fe.waitforcommand(current);
    EXPECT_EQ(cmd.code(), op::next) << "a later command before the wait overwrites the first";
    EXPECT_EQ(current, menu);
    EXPECT_FALSE(cancel::pressed()) << "every wait clears the interrupt";
    EXPECT_EQ(fe.pending().code(), op::none);

    w->setdocument(&document);
    fe.command(op::choose);
    fe.waitforcommand(current);
    EXPECT_EQ(current, &document);
    w->setdocument(nullptr);
}

TEST_F(Contract, AskOneLineKeepsTheValueOnCancelAndCutsAt99Bytes)
{
    String value("initial");
    // No value stands for Cancel; an empty string would be an answer.
    fe.answerline(std::nullopt);
    EXPECT_FALSE(fe.askline("Destination", value));
    EXPECT_EQ(value.str(), "initial");

    fe.answerline(std::string(150, 'x'));
    EXPECT_TRUE(fe.askline("Destination", value));
    EXPECT_EQ(value.length(), 99);
    EXPECT_EQ(fe.prompts, (std::vector<std::string>{"Destination", "Destination"}));
}

TEST_F(Contract, PromptFormWithBodyBuildsTheLeadingTextAndPassesTheBody)
{
    writefile("body", "old text\n");
    // The last field holds the name of the body file, not the message text itself.
    String to("someone@campus"), subject, body("body");
    Form form;
    form.lines = {"Compose a message"};
    // The "<text>" mark makes a field the body; visiblelabel drops the mark before the label is
    // shown.
    form.fields = {{"To:", &to}, {"Subject:", &subject}, {"<text>Message:", &body}};
    EXPECT_TRUE(form.hastextfield());
    EXPECT_EQ(form.visiblelabel(2).str(), "Message:");
    EXPECT_EQ(form.visiblelabel(0).str(), "To:");

    // Button 1 with values for the two plain fields; the third part is the body, which goes into
    // the file.
    fe.answerform({1, {"friend@campus", "Lunch"}, std::string("See you at one.\n")});
    String last, built;
    int button = -1;
    fe.promptformbody("Mail", form, "MAIL", [&](const String& l, const String& b, int n) {
        last = l;
        built = b;
        button = n;
    });
    EXPECT_EQ(button, 1);
    EXPECT_EQ(built.str(), "MAIL\tfriend@campus\tLunch");
    EXPECT_EQ(last.str(), "body");
    EXPECT_EQ(readfile("body"), "See you at one.\n");
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Mail"});

    // Button 0 still reaches the callback: button was 1 before and becomes 0.
    fe.answerform({0, {}, {}});
    fe.promptformbody("Mail", form, "MAIL", [&](const String&, const String&, int n) { button = n; });
    EXPECT_EQ(button, 0);
}

TEST_F(Contract, FormTextFilesThatCannotBeOpened)
{
    std::string text;
    // Reading and writing fail with different texts, so the user can tell which step went wrong.
    EXPECT_FALSE(FrontEnd::loadformtext("missing", text));
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not open local file to view."});
    EXPECT_FALSE(FrontEnd::storeformtext("no/such/dir/file", "x"));
    EXPECT_EQ(fe.messages.back(), "Could not open temp file to write");
}

TEST_F(Contract, ClosingAWindowDeletesItsWholeTree)
{
    // Holds a reference to the test's counter, since the objects are gone when the count is read.
    struct Counted : Node {
        Counted(Node* parent, int& deaths) : Node(parent, "n", "", ' '), m_deaths(deaths) {}
        ~Counted() override { ++m_deaths; }
        int& m_deaths;
    };
    int deaths = 0;
    auto* root = new Counted(nullptr, deaths);
    auto* middle = new Counted(root, deaths);
    root->adopt(std::unique_ptr<Node>(middle));
    middle->adopt(std::make_unique<Counted>(middle, deaths));
    ScriptedWindow* w = fe.show(root);
    // The window shows the deepest menu; closing follows parents up to the root.
    w->setmenu(middle->child());
    // From the innermost Node the whole chain of three goes, so root and middle must not be used
    // after this.
    fe.closewindow(w);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(fe.activewindow(), nullptr);
}
