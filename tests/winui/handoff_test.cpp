#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

#include "engine/factory.h"
#include "engine/options.h"
#include "tests/support/fakeprogram.h"
#include "tests/winui/guitest.h"

namespace {

// Items chosen in the window hand their place to fake desktop programs.
class HandoffTest : public GuiTest {
protected:
    HandoffTest() : bin(dir.path() / "bin")
    {
        for (const char* name : {"xdg-open", "x-terminal-emulator", "myterm"})
            bin.add(name);
    }
    ~HandoffTest() override { options::clear(); }

    // Chooses the item a menu line describes, below a menu; answers the text
    // of the box that comes up, clicking button (without a button: no box is
    // to come, and none is watched for).
    std::string choose(const char* line, std::optional<QMessageBox::StandardButton> button = QMessageBox::Yes)
    {
        auto root = std::make_unique<CountedNode>(nullptr, deaths);
        std::unique_ptr<Node> item = makeobject(String(line), root.get());
        EXPECT_NE(item, nullptr) << line;
        std::string asked;
        if (button)
            whenmodal([&asked, button = *button](QWidget* box) {
                auto* message = static_cast<QMessageBox*>(box);
                asked = message->text().toStdString();
                if (QAbstractButton* b = message->button(button))
                    b->click();
                else
                    message->accept();
            });
        EXPECT_EQ(item->current(nocommand()), root.get()) << line;
        return asked;
    }

    FakePrograms bin;
};

}

TEST_F(HandoffTest, AWebLinkGoesToTheBrowserAsOneArgument)
{
    EXPECT_EQ(choose("hLibrary\tURL:https://library.example/a?b=c;d&e=$(id)\tlocalhost\t70", std::nullopt), "");
    EXPECT_EQ(bin.arguments("xdg-open"), "https://library.example/a?b=c;d&e=$(id)\n");
}

TEST_F(HandoffTest, AWebLinkThatIsNoSafeAddressIsRefused)
{
    EXPECT_EQ(choose("hTrap\tURL:-https://x.example/ --help\tlocalhost\t70"),
              "This link is no web address that can be opened: -https://x.example/ --help");
    EXPECT_EQ(bin.arguments("xdg-open", std::chrono::milliseconds(300)), "-");
}

TEST_F(HandoffTest, ATelnetSessionOpensInATerminalAfterTheUserSaysYesToTheHost)
{
    struct Case {
        const char* line;
        const char* terminal;  // the telnet.terminal setting, or null
        QMessageBox::StandardButton answer;
        const char* program;
        const char* arguments;
    } cases[] = {
        {"8Catalogue\tguest\tcat.example\t2323", nullptr, QMessageBox::Yes, "x-terminal-emulator",
         "-e\ntelnet\ncat.example\n2323\n"},
        {"TMainframe\t\tibm.example\t0", "myterm", QMessageBox::Yes, "myterm", "-e\ntn3270\nibm.example\n23\n"},
        {"8Catalogue\tguest\tcat.example\t23", nullptr, QMessageBox::No, "x-terminal-emulator", "-"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "bin" / (std::string(c.program) + ".args"));
        if (c.terminal)
            options::store("telnet.terminal", c.terminal);
        std::string asked = choose(c.line, c.answer);
        EXPECT_NE(asked.find(c.line[0] == 'T' ? "ibm.example" : "cat.example"), std::string::npos) << asked;
        EXPECT_EQ(bin.arguments(c.program, std::chrono::milliseconds(*c.arguments == '-' ? 300 : 5000)),
                  c.arguments)
            << c.line;
    }
    // A host that would be read as an option is never handed on, nor asked about.
    EXPECT_EQ(choose("8Trap\t\t-oProxyCommand=x\t23"),
              "This session names no host that can be handed on: \"-oProxyCommand=x\"");
}
