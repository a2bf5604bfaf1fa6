#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <pthread.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <csignal>
#include <sstream>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "menus/helptexts.h"
#include "menus/leaf.h"
#include "tests/support/cannedmenu.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tty/interrupt.h"
#include "tty/docfile.h"
#include "tty/pagesource.h"
#include "tty/ttyfrontend.h"

namespace {

// Input that reaches a Ctrl+C at each \x03, the way a read ends when the
// signal arrives while the front end waits for a line.
class InterruptingBuf final : public std::streambuf {
public:
    explicit InterruptingBuf(std::string text) : m_text(std::move(text)) {}

protected:
    // Hands out one character per call, so a \x03 takes effect only when the reader really gets to
    // it. Nothing behind it is buffered early.
    int_type underflow() override
    {
        if (m_pos >= m_text.size())
            return traits_type::eof();
        if (m_text[m_pos] == '\x03') {
            // The marker is consumed before the end is reported. Once the stream's state is
            // cleared, reading goes on with the text after it, while a real end of text reports
            // the end again on every call.
            ++m_pos;
            // This flag is the one difference between a Ctrl+C and the true end of input; both
            // give eof to the stream.
            tty_interrupted = 1;
            return traits_type::eof();
        }
        m_char = m_text[m_pos++];
        // The stream reads through these pointers after the call has returned, so the character
        // has to live in a member and not in a local variable.
        setg(&m_char, &m_char, &m_char + 1);
        // The conversion keeps a byte of 0xFF from being taken for eof.
        return traits_type::to_int_type(m_char);
    }

private:
    std::string m_text;
    std::size_t m_pos = 0;
    char m_char = 0;
};

// A terminal session in a fresh directory: input text in, output text out.
class Session {
public:
    // outbuf: where the output goes instead of output(), when given.
    explicit Session(const std::string& input, TtyOptions options = {}, std::streambuf* outbuf = nullptr)
        : m_buf(input), m_in(&m_buf), fe(m_in, out, options)
    {
        if (outbuf)
            static_cast<std::ostream&>(out).rdbuf(outbuf);
        clearmessages();
    }

    // Opens root in a new window and makes it current, as a location command does.
    Node* open(Node* root)
    {
        // The root gets its window before it is asked for the current node, since fetching its
        // content may already need the window.
        Window* w = fe.newwindow();
        root->setwindow(w);
        w->setmenu(root);
        // Null means the root could not be opened, for example because a menu's fill function
        // returned false. The new window is then closed again and the current object is left
        // alone.
        Node* current = root->current(nocommand());
        if (!current)
            fe.closewindow(w);
        else
            setcurrentobject(current);
        return current;
    }

    // The engine's loop, until the front end answers quit.
    void run()
    {
        for (;;) {
            // Messages reported by the last command, or before the loop began, are shown here
            // ahead of the next wait for input.
            showerror();
            Node* current = nullptr;
            // The front end also fills in current, the node that the command is meant for.
            Command cmd = fe.waitforcommand(current);
            if (cmd.code() == op::quit)
                return;
            // dispatch receives only the command, so the node it applies to has to be made current
            // first. Its result then becomes the current object for the next round.
            setcurrentobject(current);
            setcurrentobject(dispatch(cmd));
        }
    }

    std::string output() const { return out.str(); }

private:
    // Declaration order matters from here to the end of the class: the directory comes first, m_in
    // is built on m_buf, and fe takes m_in and out. Destruction runs backwards, so the front end
    // goes before the streams it uses.
    TempDir m_dir;
    InterruptingBuf m_buf;
    std::istream m_in;

public:
    std::ostringstream out;
    TtyFrontEnd fe;
};

// The campus menu: a heading and three documents, the second current.
CannedMenu* campusmenu(int* fetches = nullptr)
{
    writefile("news.txt", "Campus news\nLibrary open late\n");
    writefile("map.txt", "North\nSouth\n");
    writefile("food.txt", "Soup\n");
    // The function runs when the menu is fetched, not here, so the counter behind the pointer has
    // to outlive the fetches. The pointer itself is copied into the lambda.
    return new CannedMenu(nullptr, "Main Menu", true, [fetches](CannedMenu& m) {
        if (fetches)
            ++*fetches;
        m.info("Welcome to the campus");
        // Only the part before the tab appears in the printed row.
        m.document("Campus news\tn", "news.txt");
        m.document("Campus map\tm", "map.txt");
        m.document("Cafeteria\tf", "food.txt");
        return true;
    });
}

// With default options no command prompt is printed, so the text ends with the last row. Tests cut
// it off the front of the output to look at what came later.
const char* const campusshown = "Main Menu\n"
                                "Welcome to the campus\n"
                                "-->  1. Campus news\n"
                                "     2. Campus map\n"
                                "     3. Cafeteria\n";

// Only the flags and the size are set. Input and output still go through the session's streams, so
// the tests see exactly what a terminal would be sent.
TtyOptions terminal(int rows = 24, int columns = 80)
{
    TtyOptions o;
    o.interminal = true;
    o.outterminal = true;
    o.rows = rows;
    o.columns = columns;
    return o;
}

}

TEST(TtyOutput, MenuShowsCaptionInformationAndNumberedRowsWithThePointer)
{
    // With no input at all the first wait already answers quit, which leaves a single showing of
    // the menu.
    Session s("");
    s.open(campusmenu());
    s.run();
    EXPECT_EQ(s.output(), campusshown);
}

TEST(TtyOutput, RichTextBoldShowsAsPlainLetters)
{
    Session s("1\n");
    writefile("guide.rtf", "{\\rtf1{\\b The Morlo College}\\par Writing {\\b well}.\\par }");
    s.open(new CannedMenu(nullptr, "Files", true, [](CannedMenu& m) {
        m.document("Writing guide\tg", "guide.rtf")->setkindannotation(2);
        return true;
    }));
    s.run();
    // The braces and control words are gone and each \par has ended a line, so "Writing {\b
    // well}." comes out as "Writing well." with the blank before the bold word kept.
    EXPECT_NE(s.output().find("\nThe Morlo College\nWriting well.\n"), std::string::npos) << s.output();
}

TEST(TtyOutput, WideMenusKeepTheirNumbersAligned)
{
    Session s("");
    s.open(new CannedMenu(nullptr, "Long", true, [](CannedMenu& m) {
        // One hundred rows are the fewest that need three digits.
        for (int i = 0; i < 100; ++i)
            m.document("Item\tx", "x");
        return true;
    }));
    s.run();
    std::string out = s.output();
    // Every number ends in the seventh column: three blanks after the arrow for row 1, five before
    // 99, four before 100. In a menu of fewer than ten rows it ends in the sixth.
    EXPECT_NE(out.find("-->   1. Item\n"), std::string::npos);
    EXPECT_NE(out.find("     99. Item\n"), std::string::npos);
    EXPECT_NE(out.find("    100. Item\n"), std::string::npos);
}

TEST(TtyCommands, NumberChoosesThatRowAndPrintsTheDocumentWhole)
{
    Session s("2\nup\n");
    s.open(campusmenu());
    s.run();
    // Dropping the first showing leaves only what the two commands printed.
    std::string after = s.output().substr(std::string(campusshown).size());
    // The document, then the menu again with the pointer where the user went.
    EXPECT_EQ(after, "\nNorth\nSouth\n"
                     "\nMain Menu\nWelcome to the campus\n"
                     "     1. Campus news\n-->  2. Campus map\n     3. Cafeteria\n");
}

// A document as the root of its window, as an address opens one: the engine
// makes it current once more at the start, and it is still printed once.
TEST(TtyOutput, ADocumentShownAgainBeforeItWasPrintedIsPrintedOnce)
{
    Session s("quit\n");
    writefile("hours.txt", "Open from eight\n");
    auto* doc = new LeafFile(nullptr, "Opening hours", "hours.txt", true);
    ASSERT_EQ(s.open(doc), doc);
    // Asking a second time stands in for the engine's repeated call. Both happen before the first
    // wait for a command, so neither may lead to a copy of its own.
    ASSERT_EQ(doc->current(nocommand()), doc);
    s.run();
    // Nothing was on the screen before, so no blank line comes ahead of the text.
    EXPECT_EQ(s.output(), "Open from eight\n");
}

// Not on a terminal a document comes out as the file held it: only the CR
// that the viewer put before each line feed goes, a CR of the file's own stays.
TEST(TtyOutput, DocumentsKeepTheirOwnCarriageReturns)
{
    const std::string file = "CR LF line\r\nlone\rCR\n\nlast\n";
    Session s("1\n");
    writefile("doc.txt", file);
    s.open(new CannedMenu(nullptr, "Docs", true, [](CannedMenu& m) {
        m.document("Doc\td", "doc.txt");
        m.document("Other\to", "doc.txt");
        return true;
    }));
    s.run();
    // The first line feed ends the menu's last row and the second is the blank line before the
    // document.
    EXPECT_NE(s.output().find("\n\n" + file), std::string::npos) << s.output();
}

TEST(TtyCommands, LinesTheEngineMustNotSeeGetOneErrorLine)
{
    // An unknown word is quoted in lower case with the escape byte written as ^[, so ESC [ Z comes
    // back as ^[[z. A row number is checked against the menu, which makes both 0 and 9 errors
    // here.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"frobnicate all\n", "Error! Unknown command \"frobnicate\"; type ? for help.\n"},
        {"9\n", "Error! There is no row 9.\n"},
        {"0\n", "Error! There is no row 0.\n"},
        {"q\n", "Error! Unknown command \"q\"; type ? for help.\n"},
        {"close\n", "Error! This is the only window; type quit to leave.\n"},
        // A key the terminal sent as a sequence is named without acting on the screen.
        {"\033[Z\n", "Error! Unknown command \"^[[z\"; type ? for help.\n"},
    };
    for (const Case& c : cases) {
        int fetches = 0;
        Session s(c.line);
        s.open(campusmenu(&fetches));
        s.run();
        // The error follows the menu directly: a refused line does not make the menu appear a
        // second time.
        EXPECT_EQ(s.output(), std::string(campusshown) + c.error) << c.line;
        // The one fetch comes from opening the menu. A higher count would mean that the line had
        // reached the engine and made it load the menu again.
        EXPECT_EQ(fetches, 1) << c.line;
    }
}

TEST(TtyCommands, EmptyLineChoosesAndDotsMoveThePointer)
{
    // The pointer starts at row 1 and goes to 2, 3 and back to 2; the empty line then opens row 2.
    // Each move prints only the row it arrives at, not the whole menu.
    Session s(".\n.\n,\n\n");
    s.open(campusmenu());
    s.run();
    std::string after = s.output().substr(std::string(campusshown).size());
    EXPECT_EQ(after, "-->  2. Campus map\n-->  3. Cafeteria\n-->  2. Campus map\n\nNorth\nSouth\n");
}

// The menu help's head, as the help text of menus has it.
const char* const menuhelphead = "Morlo Short Help -- Using Menus Help\n"
                                 "------------------------------------\n"
                                 "  The \"-->\" pointer represents the current menu option.  To choose the\n"
                                 "current option, press return.  To choose a different option, type the number\n"
                                 "of the option and press return.  \n"
                                 "\n"
                                 "--------------  Keys  -------------------    ---------  Commands  -------------\n";

// "?" lists the commands that do something for the row under the pointer:
// all of them beside a document, and without save and download beside a
// menu, whose commands then move up beside the keys. Up leaves the help.
TEST(TtyCommands, QuestionMarkListsTheCommandsThatApplyAndUpLeavesIt)
{
    struct Case {
        const char* what;
        std::function<CannedMenu*()> menu;
        const char* table;
    } cases[] = {
        {"a document under the pointer", [] { return campusmenu(); },
         "\".\" or Down-Arrow   Move pointer down        save      Saves current option\n"
         "\",\" or Up-Arrow     Move pointer up          top       Returns to main menu\n"
         "Return or Rt-Arrow  Choose current option    download  Downloads current option\n"
         "Control-N           Show next page           quit      Exit Morlo\n"
         "Control-P           Show previous page       help      Show longer help\n"},
        {"a menu under the pointer",
         [] {
             return new CannedMenu(nullptr, "Main Menu", true, [](CannedMenu& m) {
                 m.add(std::make_unique<CannedMenu>(&m, "Departments", true, [](CannedMenu&) { return true; }));
                 m.add(std::make_unique<CannedMenu>(&m, "Clubs", true, [](CannedMenu&) { return true; }));
                 return true;
             });
         },
         "\".\" or Down-Arrow   Move pointer down        top       Returns to main menu\n"
         "\",\" or Up-Arrow     Move pointer up          quit      Exit Morlo\n"
         "Return or Rt-Arrow  Choose current option    help      Show longer help\n"
         "Control-N           Show next page\n"
         "Control-P           Show previous page\n"},
    };
    for (const Case& c : cases) {
        Session s("?\nup\n");
        CannedMenu* menu = c.menu();
        s.open(menu);
        std::string before = s.output();
        s.run();
        std::string out = s.output();
        EXPECT_NE(out.find(std::string("\n") + menuhelphead + c.table), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(out.substr(out.size() - before.size()), before) << c.what << ": up shows the menu again";
    }
}

TEST(TtyCommands, ArgumentReachesTheEngineWithTheCommand)
{
    // The name given after save becomes the value offered in the save dialog, and the empty line
    // that follows accepts it.
    Session s("2\nsave copy.txt\n\n");
    s.open(campusmenu());
    s.run();
    EXPECT_EQ(readfile("copy.txt"), "North\nSouth\n");
    EXPECT_NE(s.output().find("File Save As [./copy.txt]: \n"), std::string::npos) << s.output();
}

TEST(TtyCommands, SaveAsksForTheNameAndAppendsToTheFile)
{
    // The first save answers the dialog with a name. The second is cancelled with an Esc line, so
    // "Soup" may be appended only once.
    Session s("3\nsave\nlunch.txt\nsave\n\033\n");
    s.open(campusmenu());
    // The file has to exist beforehand to tell appending from replacing.
    writefile("lunch.txt", "Menu:\n");
    s.run();
    EXPECT_EQ(readfile("lunch.txt"), "Menu:\nSoup\n");
    EXPECT_NE(s.output().find("File Save As [./]: lunch.txt\n"), std::string::npos) << s.output();
}

TEST(TtyCommands, EndOfInputQuits)
{
    Session s("2\n");
    s.open(campusmenu());
    s.run();
    EXPECT_TRUE(s.fe.ended());
}

TEST(TtyCommands, CtrlCAtTheCommandPromptDoesNothing)
{
    Session s("\x03" "2\n");
    s.open(campusmenu());
    s.run();
    EXPECT_NE(s.output().find("North\nSouth\n"), std::string::npos);
    EXPECT_FALSE(cancel::pressed());
}

TEST(TtyWindows, UpAtTheTopOfALaterWindowClosesItAndShowsThePreviousOne)
{
    // "up" has no parent menu to go to in the Help window, so it closes that window. "close" then
    // meets the first window, the only one left, and is refused.
    Session s("up\nclose\n");
    s.open(campusmenu());
    s.open(new CannedMenu(nullptr, "Help", true, [](CannedMenu& m) {
        m.document("Reading\tr", "news.txt");
        m.document("Writing\tw", "map.txt");
        return true;
    }));
    s.run();
    // Back in the first window, which is shown again; it cannot be closed.
    EXPECT_EQ(s.output(), std::string(campusshown) + "\nHelp\n-->  1. Reading\n     2. Writing\n\n" +
                              campusshown + "Error! This is the only window; type quit to leave.\n");
}

// Output that is only printed takes a document from its file: through the
// kernel's copy to a descriptor, else through the stream, both without the
// file's last byte and ending in a line feed.
TEST(TtyOutput, PrintedDocumentsComeStraightFromTheirFile)
{
    // For each file, shown is the expected text: the last byte is dropped and a line feed added if
    // the rest does not end in one. So "ab" gives "a" and a line feed, "a\n\n" gives "a\n" as it
    // is, and an empty file gives nothing.
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
    };
    const Case cases[] = {
        {"ending in a line feed", "CR LF line\r\nlone\rCR\n\nlast\n", "CR LF line\r\nlone\rCR\n\nlast\n"},
        {"a blank last line", "a\n\n", "a\n"},
        {"without a last line feed", "ab", "a\n"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        for (bool todescriptor : {false, true}) {
            // The descriptor is a file in memory that can be read back afterwards; -1 stands for
            // having none, so the document goes through the stream.
            int fd = todescriptor ? ::memfd_create("shown", 0) : -1;
            TtyOptions options;
            options.outfd = fd;
            // Even with a descriptor the menu is written to the stream, and only the document's
            // bytes go to the descriptor.
            Session s("1\n", options);
            writefile("doc.txt", c.file);
            s.open(new CannedMenu(nullptr, "Docs", true, [](CannedMenu& m) {
                m.document("Doc\td", "doc.txt");
                return true;
            }));
            s.run();
            std::string out = s.output();
            if (todescriptor) {
                // One byte more than the file holds, so that surplus output would show up in the
                // comparison.
                std::string shown(c.file.size() + 1, '\0');
                // Reading at offset 0 does not depend on the file position, which the front end
                // has moved by writing.
                ssize_t n = ::pread(fd, shown.data(), shown.size(), 0);
                ::close(fd);
                // An empty document gives 0 and a failed read gives -1; both count as no text.
                shown.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
                // What the file lacks comes after it, through the stream.
                EXPECT_EQ(shown + out.substr(out.rfind("-->  1. Doc\n\n") + 13),
                          c.shown) << c.name;
            } else {
                // Only 12 are skipped here, so the blank line before the document stays part of
                // the comparison.
                EXPECT_EQ(out.substr(out.rfind("-->  1. Doc\n") + 12), "\n" + c.shown) << c.name;
            }
        }
    }
}

namespace {

// A text document whose fetch hands its bytes to the front end's text sink in
// pieces of a given size as it writes its local copy, as a fetch from a
// server does.
class StreamedDoc final : public LeafFile {
public:
    StreamedDoc(Node* parent, std::string text, std::size_t piece)
        : LeafFile(parent, "Doc\td", String(), false), m_text(std::move(text)), m_piece(piece) {}

    bool fetch(bool forviewing) override
    {
        if (!filename().empty())
            return true;
        ++fetches;
        writefile("streamed.txt", m_text);
        TextSink* sink = forviewing ? frontend().textsink() : nullptr;
        if (sink) {
            sink->begin();
            for (std::size_t at = 0; at < m_text.size(); at += m_piece)
                sink->write(std::string_view(m_text).substr(at, m_piece));
            sink->end("streamed.txt");
        }
        setfilename("streamed.txt");
        return true;
    }

    int fetches = 0;

private:
    std::string m_text;
    std::size_t m_piece;
};

// Writes what the stream takes to a descriptor at once, as a program's
// standard output does beside the descriptor's own writes.
class DescriptorBuf final : public std::streambuf {
public:
    explicit DescriptorBuf(int fd) : m_fd(fd) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        char byte = traits_type::to_char_type(c);
        return ::write(m_fd, &byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* bytes, std::streamsize n) override
    {
        return ::write(m_fd, bytes, static_cast<std::size_t>(n));
    }

private:
    int m_fd;
};

// What a session printed, to a stream alone or to a descriptor as well.
std::string printdoc(const std::string& input, const std::string& text, std::size_t piece, bool todescriptor)
{
    int fd = todescriptor ? ::memfd_create("shown", 0) : -1;
    DescriptorBuf buf(fd);
    TtyOptions options;
    options.outfd = fd;
    std::string printed;
    {
        Session s(input, options, todescriptor ? &buf : nullptr);
        writefile("doc.txt", text);
        s.open(new CannedMenu(nullptr, "Docs", true, [&text, piece](CannedMenu& m) {
            if (piece == 0)
                m.document("Doc\td", "doc.txt");
            else
                m.add(std::make_unique<StreamedDoc>(&m, text, piece));
            m.document("Other\to", "doc.txt");
            return true;
        }));
        s.run();
        printed = s.output();
    }
    if (fd >= 0) {
        printed.assign(4 * text.size() + 200, '\0');
        ssize_t n = ::pread(fd, printed.data(), printed.size(), 0);
        ::close(fd);
        printed.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return printed;
}

}

// Output that only prints takes a text as it arrives; what goes out, and in
// what order, is what printing its local copy afterwards gives.
TEST(TtyOutput, ATextPrintedAsItArrivesIsPrintedAsItsFileWouldBe)
{
    const std::string texts[] = {"CR LF line\r\nlone\rCR\n\nlast\n", "a\n\n", "ab", "", "\n", "x\n"};
    // Shown, up and shown again, saved: only showing prints it.
    const std::string inputs[] = {"1\n", "1\nu\n1\n", "save s1.txt\n\n"};
    for (const std::string& text : texts)
        for (const std::string& input : inputs)
            for (bool todescriptor : {false, true}) {
                std::string want = printdoc(input, text, 0, todescriptor);
                for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{64}})
                    EXPECT_EQ(printdoc(input, text, piece, todescriptor), want)
                        << "text '" << text << "' input '" << input << "' pieces of " << piece
                        << (todescriptor ? " to a descriptor" : "");
            }
}

// The document's file may go while the document is shown; showing it again
// still prints it whole.
TEST(TtyWindows, ADocumentShownAgainNeedsItsFileNoLonger)
{
    Session s("close\n");
    auto* menu = campusmenu();
    s.open(menu);
    menu->setcurrentrow(2);
    // The document is opened directly and not by typed input, so it is already current in the
    // first window when the second window opens.
    setcurrentobject(menu->choose(nocommand()));
    // From here on the text can come only from what was read when the document was opened.
    std::filesystem::remove("map.txt");
    s.open(new CannedMenu(nullptr, "Help", true, [](CannedMenu& m) {
        m.document("Reading\tr", "news.txt");
        return true;
    }));
    s.run();
    std::string out = s.output();
    // The expected ending is 14 characters long: two line feeds and two lines of six.
    EXPECT_EQ(out.substr(out.size() - 14), "\n\nNorth\nSouth\n") << out;
}

TEST(TtyWindows, ClosingAWindowShowsTheDocumentLeftOpenBehindIt)
{
    Session s("close\n");
    auto* menu = campusmenu();
    s.open(menu);
    menu->setcurrentrow(2);
    setcurrentobject(menu->choose(nocommand()));
    // This window opens on top of the document. Closing it has to bring back the document, not the
    // menu it was chosen from.
    s.open(new CannedMenu(nullptr, "Help", true, [](CannedMenu& m) {
        m.document("Reading\tr", "news.txt");
        m.document("Writing\tw", "map.txt");
        return true;
    }));
    s.run();
    std::string out = s.output();
    EXPECT_EQ(out.substr(out.size() - 14), "\n\nNorth\nSouth\n") << out;
}

TEST(TtyWindows, AWindowThatCouldNotOpenLeavesTheScreenAsItWas)
{
    Session s("");
    s.open(campusmenu());
    // The message is reported before the fetch fails. It stays pending until run calls showerror,
    // since open only closes the window.
    EXPECT_EQ(s.open(new CannedMenu(nullptr, "Broken", true, [](CannedMenu&) {
        reporterror("Could not connect to nowhere (70)");
        return false;
    })), nullptr);
    s.run();
    // Neither a "Broken" caption nor a second showing of the campus menu appears.
    EXPECT_EQ(s.output(), std::string(campusshown) + "Error! Could not connect to nowhere (70)\n");
}

namespace {

// A menu of two documents, both long.txt.
CannedMenu* longdocuments()
{
    return new CannedMenu(nullptr, "Docs", true, [](CannedMenu& m) {
        m.document("Long\tl", "long.txt");
        m.document("Other\to", "long.txt");
        return true;
    });
}

}

TEST(TtyPaging, TerminalDocumentsArePagedWithMorePrompts)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "line " + std::to_string(i) + "\n";
    // Five rows: four lines a page, then the prompt.
    Session s("1\n\n,\n\nq\n", terminal(5));
    writefile("long.txt", text);
    s.open(longdocuments());
    s.run();
    std::string shown = s.output();
    std::size_t first = shown.find("line 1\nline 2\nline 3\nline 4\n--More--(40%) ");
    ASSERT_NE(first, std::string::npos) << shown;
    std::size_t second = shown.find("line 5\nline 6\nline 7\nline 8\n--More--(80%) ", first);
    ASSERT_NE(second, std::string::npos) << shown;
    // "," shows the first page again; then on to the end and "q" goes back to the menu.
    std::size_t again = shown.find("line 1\nline 2\nline 3\nline 4\n--More--(40%) ", second);
    ASSERT_NE(again, std::string::npos) << shown;
    std::size_t last = shown.find("line 5\nline 6\nline 7\nline 8\n--More--(80%) ", again);
    ASSERT_NE(last, std::string::npos) << shown;
    std::size_t menuagain = shown.find("--> ", last);
    EXPECT_NE(menuagain, std::string::npos) << shown;
    EXPECT_EQ(shown.find("line 9", last), std::string::npos) << shown;
}

TEST(TtyPaging, LinesWiderThanTheTerminalBreakBetweenWords)
{
    // At 20 columns the blanks at a break are dropped, even a run of four, while blanks inside a
    // line or at its start stay. A line of exactly 20 fits, and a word of 34 letters is cut after
    // the 20th because it has no blank to break at.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"The quick brown fox jumps over the lazy dog\n", "The quick brown fox\njumps over the lazy\ndog\n"},
        {"exactly twenty chars\n", "exactly twenty chars\n"},
        {"two  blanks    between  words here\n", "two  blanks\nbetween  words here\n"},
        {"Supercalifragilisticexpialidocious word\n", "Supercalifragilistic\nexpialidocious word\n"},
        {"    indented line that goes on and on\n", "    indented line\nthat goes on and on\n"},
    };
    // A function, because each session needs a menu of its own.
    auto docs = [] {
        return new CannedMenu(nullptr, "Docs", true, [](CannedMenu& m) {
            m.document("Wide\tw", "wide.txt");
            m.document("Other\to", "wide.txt");
            return true;
        });
    };
    for (const Case& c : cases) {
        // With 24 rows no text here fills a page, so no --More-- prompt gets between the lines.
        Session s("1\n", terminal(24, 20));
        writefile("wide.txt", c.text);
        s.open(docs());
        s.run();
        std::string out = s.output();
        EXPECT_NE(out.find(std::string("> \n") + c.shown + "--Done-- "), std::string::npos) << c.text << out;
    }
    // Printed whole, not on a terminal, the text keeps its lines as they are.
    Session plain("1\n");
    writefile("wide.txt", cases[0].text);
    plain.open(docs());
    plain.run();
    EXPECT_NE(plain.output().find(std::string("\n") + cases[0].text), std::string::npos) << plain.output();
}

TEST(TtyPaging, APageEndingInsideABrokenLineGoesOnWithItsNextPiece)
{
    // Four lines a page, twenty columns: the long line breaks into five pieces.
    const std::string text = "first\nsecond\nthird\n"
                             "piece one is here piece two is here piece three is here piece four is here piece five\n"
                             "last\n";
    Session s("1\n\n,\n\n\nq\n", terminal(5, 20));
    writefile("long.txt", text);
    s.open(longdocuments());
    s.run();
    std::string out = s.output();
    const std::string first = "first\nsecond\nthird\npiece one is here\n--More--(17%) ";
    const std::string second = "piece two is here\npiece three is here\npiece four is here\npiece five\n--More--(96%) ";
    std::size_t at = 0;
    for (const std::string& page : {first, second, first, second, std::string("last\n--Done-- ")}) {
        at = out.find(page, at);
        ASSERT_NE(at, std::string::npos) << page << "\nin\n" << out;
        at += page.size();
    }
}

TEST(TtyPaging, AFileLineLongerThanAPieceComesInPiecesAndNothingIsLost)
{
    TempDir dir;
    std::string longline(FileLines::linepiece + 10, 'x');
    writefile("lines.txt", "one\n" + longline + "\n\nend\n" + "!");
    DocFile file;
    ASSERT_TRUE(file.open("lines.txt"));
    FileLines lines(file);
    std::vector<std::string> got;
    std::vector<bool> fed;
    std::string line;
    for (std::uint64_t pos = 0; lines.line(pos, line);) {
        got.push_back(line);
        fed.push_back(lines.fed());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"one", std::string(FileLines::linepiece, 'x'), std::string(10, 'x'), "",
                                             "end"}));
    EXPECT_EQ(fed, (std::vector<bool>{true, false, true, true, true}));

    // An empty document is one empty line.
    writefile("empty.txt", "!");
    ASSERT_TRUE(file.open("empty.txt"));
    FileLines none(file);
    std::uint64_t pos = 0;
    ASSERT_TRUE(none.line(pos, line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(none.line(pos, line));
}

TEST(TtyOutput, ControlCharactersFromServersCannotActOnTheTerminal)
{
    const std::string hostile = "Title\033]0;owned\007 \033[2J\rend\f";
    // It also writes the document, so it has to be called after the session whose directory should
    // hold the file.
    auto menu = [&] {
        writefile("doc.txt", hostile + "\n\tindented\n");
        return new CannedMenu(nullptr, "Menu\033[31m", true, [&](CannedMenu& m) {
            m.info("Info\033[5m");
            m.document("Row\033[8m\tr", "doc.txt");
            m.document("Other\to", "doc.txt");
            return true;
        });
    };
    Session tty("1\n", terminal());
    tty.open(menu());
    // Server text can reach the screen as a message too, so that path is checked along with
    // captions, rows and documents.
    tty.fe.showmessage("Refused\033[?25l");
    tty.run();
    std::string out = tty.output();
    for (const char* sequence : {"\033]", "\033[2J", "\033[31m", "\033[5m", "\033[8m", "\033[?25l", "\007", "\f"})
        EXPECT_EQ(out.find(sequence), std::string::npos) << sequence << out;
    EXPECT_NE(out.find("Menu^[[31m\nInfo^[[5m\n-->  1. Row^[[8m\n"), std::string::npos) << out;
    // Control characters are spelled with a caret, the CR inside the line as ^M. Tabs and line
    // feeds are the exceptions, since the layout of the text depends on them.
    EXPECT_NE(out.find("Title^[]0;owned^G ^[[2J^Mend^L\n\tindented\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error! Refused^[[?25l\n"), std::string::npos) << out;

    // Not on a terminal the bytes stay as they were sent.
    Session plain("1\n");
    plain.open(menu());
    plain.run();
    EXPECT_NE(plain.output().find(hostile + "\n\tindented\n"), std::string::npos) << plain.output();
}

TEST(TtyPaging, MenusLongerThanTheScreenArePagedThenEnterChooses)
{
    // The first empty line answers the --More-- prompt and the second, at the command prompt,
    // chooses row 1.
    Session s("\n\n", terminal(6));
    writefile("doc.txt", "Chosen\n");
    s.open(new CannedMenu(nullptr, "Many", true, [](CannedMenu& m) {
        for (int i = 0; i < 8; ++i)
            m.document("Row\td", "doc.txt");
        return true;
    }));
    s.run();
    // Caption and four rows fill the five lines above the prompt.
    EXPECT_EQ(s.output(), "Many\n-->  1. Row\n     2. Row\n     3. Row\n     4. Row\n--More--(55%) "
                          "     5. Row\n     6. Row\n     7. Row\n     8. Row\n> \nChosen\n--Done-- \n");
}

TEST(TtyPaging, EscSkipsTheRestOfAMenuAndEnterThenChooses)
{
    // The Esc line only ends the paging; the pointer is still on row 1 for the empty line after
    // it.
    Session s("\033\n\n", terminal(6));
    writefile("doc.txt", "Chosen\n");
    s.open(new CannedMenu(nullptr, "Many", true, [](CannedMenu& m) {
        for (int i = 0; i < 8; ++i)
            m.document("Row\td", "doc.txt");
        return true;
    }));
    s.run();
    std::string out = s.output();
    EXPECT_EQ(out.find("     5. Row"), std::string::npos) << out;
    EXPECT_NE(out.find("--More--(55%) > \nChosen\n"), std::string::npos) << out;
}

TEST(TtyDialogs, AskLineShowsThePromptAndKeepsTheValueOnCancel)
{
    // An empty line accepts the value in brackets, while Esc, Ctrl+C and the end of input cancel.
    // Input is not a terminal here, so the front end writes the answer out itself, and a cancelled
    // prompt still gets its line feed.
    struct Case {
        const char* input;
        bool ok;
        const char* value;
        const char* shown;
    } cases[] = {
        {"library\n", true, "library", "Destination [old]: library\n"},
        {"\n", true, "old", "Destination [old]: \n"},
        {"\033\n", false, "old", "Destination [old]: \n"},
        {"\x03", false, "old", "Destination [old]: \n"},
        {"", false, "old", "Destination [old]: \n"},
    };
    for (const Case& c : cases) {
        Session s(c.input);
        String value("old");
        EXPECT_EQ(s.fe.askline("Destination", value), c.ok) << c.input;
        EXPECT_EQ(value.str(), c.value) << c.input;
        EXPECT_EQ(s.output(), c.shown) << c.input;
    }
}

TEST(TtyDialogs, EndOfInputInADialogCancelsItAndTheProgramQuits)
{
    Session s("");
    s.open(campusmenu());
    String value;
    EXPECT_FALSE(s.fe.askline("Newsgroup: ", value));
    // From here on nothing waits for input: the next dialog answers no and the wait for a command
    // answers quit, although a menu is open.
    EXPECT_TRUE(s.fe.ended());
    EXPECT_FALSE(s.fe.confirm("Are you sure?"));
    Node* current = nullptr;
    EXPECT_EQ(s.fe.waitforcommand(current).code(), op::quit);
}

// Blanks around the answer and its case do not count, but only the two exact words do: "yeah" is a
// no, like an empty line or a cancel.
TEST(TtyDialogs, ConfirmTakesYOrYesAsYes)
{
    struct Case {
        const char* input;
        bool yes;
    } cases[] = {
        {"y\n", true}, {"yes\n", true}, {" YES \n", true}, {"n\n", false},
        {"\n", false}, {"yeah\n", false}, {"\033\n", false}, {"\x03", false},
    };
    for (const Case& c : cases) {
        Session s(c.input);
        EXPECT_EQ(s.fe.confirm("Delete this note?"), c.yes) << c.input;
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // output begins.
        EXPECT_EQ(s.output().rfind("Delete this note? (y/n) ", 0), 0u) << c.input;
    }
}

TEST(TtyDialogs, ACertificateQuestionShowsHostReasonAndFingerprintAndRefusesUnlessTold)
{
    struct Case {
        const char* input;
        CertChoice choice;
    } cases[] = {
        {"o\n", CertChoice::once}, {"a\n", CertChoice::remember}, {" Once \n", CertChoice::once},
        {"r\n", CertChoice::refuse}, {"\n", CertChoice::refuse}, {"yes\n", CertChoice::refuse},
        {"\x03", CertChoice::refuse},
    };
    CertQuestion q{"news.example.edu", 563, "self-signed", "AB:CD"};
    for (const Case& c : cases) {
        Session s(c.input);
        EXPECT_EQ(s.fe.askcertificate(q), c.choice) << c.input;
        EXPECT_EQ(s.output().rfind("The certificate of news.example.edu:563 could not be verified (self-signed).\n"
                                   "SHA-256 fingerprint: AB:CD\n"
                                   "Refuse, accept Once, or Accept and remember? (r/o/a) ",
                                   0),
                  0u)
            << s.output();
    }
}

TEST(TtyDialogs, MessagesAreOneErrorLine)
{
    Session s("");
    // The CR and the line feed together become one blank, not two.
    s.fe.showmessage("Could not connect\r\nto the server");
    EXPECT_EQ(s.output(), "Error! Could not connect to the server\n");
}

// The name is stored without the blanks around it. On a cancel the caller's name stays as it was.
TEST(TtyDialogs, SaveDialogOffersTheNameAndKeepsItOnAnEmptyLine)
{
    struct Case {
        const char* input;
        bool ok;
        const char* name;
    } cases[] = {
        {"\n", true, "NOTES.TXT"},
        {"  /tmp/out.txt \n", true, "/tmp/out.txt"},
        {"\033\n", false, "NOTES.TXT"},
        {"", false, "NOTES.TXT"},
    };
    for (const Case& c : cases) {
        Session s(c.input);
        String name("NOTES.TXT");
        EXPECT_EQ(s.fe.savedialog(name), c.ok) << c.input;
        EXPECT_EQ(name.str(), c.name) << c.input;
        EXPECT_EQ(s.output().rfind("File Save As [NOTES.TXT]: ", 0), 0u) << c.input;
    }
}

namespace {

// The form points at the strings in this same object, so the object must stay where it is; a
// copy's form would still refer to the original's strings.
struct MailForm {
    String to{"bob@campus"};
    String subject;
    String password{"secret"};
    String file{"body.txt"};
    Form form;

    MailForm()
    {
        form.lines = {"Send a message"};
        // The third value hides the field's content. "<text>" in a label makes the field a text
        // area whose string names the file to edit; the mark itself is not displayed.
        form.fields = {{"To:", &to},
                       {"Subject:", &subject},
                       {"Password:", &password, true},
                       {"<text>Message:", &file}};
    }
};

}

TEST(TtyForms, FieldsAndTextAreReadInTurn)
{
    // The empty line keeps the old address. In the text area a single dot ends the input, so a
    // line that should be just a dot is typed as two and stored as one.
    Session s("\nLunch\nhunter2\nMeet at noon.\n..\n.\n");
    writefile("body.txt", "> earlier text\n");
    MailForm m;
    EXPECT_EQ(s.fe.promptform("Mail", m.form), 1);
    EXPECT_EQ(m.to.str(), "bob@campus");
    EXPECT_EQ(m.subject.str(), "Lunch");
    EXPECT_EQ(m.password.str(), "hunter2");
    // The earlier content stays and the new lines come after it.
    EXPECT_EQ(readfile("body.txt"), "> earlier text\nMeet at noon.\n.\n");
    std::string out = s.output();
    // The hidden field has no value in brackets, unlike the address, and its answer is not written
    // out either.
    EXPECT_EQ(out.rfind("Mail\nSend a message\nTo: [bob@campus] \nSubject: Lunch\nPassword: \nMessage:\n"
                        "> earlier text\n",
                        0),
              0u)
        << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    EXPECT_EQ(out.find("secret"), std::string::npos);
}

TEST(TtyForms, CancelAnywhereChangesNoFieldAndNoFile)
{
    // The cancels come at the first field, at the third, inside the text area, and by input ending
    // before the closing dot. The answers already given must not reach the strings or the file
    // before the whole form is done.
    const char* inputs[] = {"\033\n", "x\ny\n\x03", "x\ny\nz\nsome text\n\033\n", "x\ny\nz\nunfinished\n"};
    for (const char* input : inputs) {
        Session s(input);
        writefile("body.txt", "kept\n");
        MailForm m;
        EXPECT_EQ(s.fe.promptform("Mail", m.form), 0) << input;
        EXPECT_EQ(m.to.str(), "bob@campus") << input;
        EXPECT_EQ(m.subject.str(), "") << input;
        EXPECT_EQ(m.password.str(), "secret") << input;
        EXPECT_EQ(readfile("body.txt"), "kept\n") << input;
    }
}

namespace {

// Reads what the program wrote to the terminal until text shows up.
std::string readuntil(int master, const std::string& text, int timeoutms = 5000)
{
    std::string seen;
    while (seen.find(text) == std::string::npos) {
        // The timeout applies to each wait, not to the whole call: every chunk that arrives starts
        // it again.
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, timeoutms) <= 0)
            break;
        char buffer[256];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        // Reading also ends when the other side is closed. The caller gets what was seen so far
        // and finds the missing text itself.
        if (n <= 0)
            break;
        // Whole chunks are kept, so the result can go on beyond the text that was waited for.
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
}

}

TEST(TtyForms, AHiddenFieldIsNotEchoedOnATerminal)
{
    TempDir dir;
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    FdInBuf input(slave);
    std::istream in(&input);
    // Output goes to the same terminal as input, through a descriptor of its own, so prompts and
    // echoed typing arrive together at the master side.
    std::ofstream out(::ttyname(slave));
    TtyOptions options;
    options.interminal = true;
    // Echo is a setting of the terminal and not of a C++ stream, so the front end needs the
    // descriptor to turn it off.
    options.infd = slave;
    String name;
    String password;
    int button = -1;
    {
        TtyFrontEnd fe(in, out, options);
        Form form;
        form.fields = {{"Name:", &name}, {"Password:", &password, true}};
        // promptform blocks until it is answered, so it runs on its own thread while this one
        // plays the user at the master side.
        std::thread user([&] { button = fe.promptform("Login", form); });
        std::string screen = readuntil(master, "Name: ");
        ASSERT_EQ(::write(master, "Ada\n", 4), 4);
        // The password is typed only after its prompt is seen. Typed earlier, it could still be
        // echoed under the settings of the field before.
        screen += readuntil(master, "Password: ");
        ASSERT_EQ(::write(master, "hunter2\n", 8), 8);
        // The results belong to the other thread until it has been joined.
        user.join();
        out.flush();
        ::close(slave);
        // This text is not expected; waiting for it collects whatever is left until 200
        // milliseconds pass without output or the terminal ends.
        screen += readuntil(master, "never shown", 200);
        // The echoed name shows that echo was on for the plain field, so the missing password is
        // not just the effect of a silent terminal.
        EXPECT_NE(screen.find("Name: Ada"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("hunter2"), std::string::npos) << screen;
    }
    ::close(master);
    EXPECT_EQ(button, 1);
    EXPECT_EQ(name.str(), "Ada");
    EXPECT_EQ(password.str(), "hunter2");
}

TEST(TtyForms, LongFieldsKeepTheirFirst98Bytes)
{
    // Of the 120 bytes typed, 22 are cut off, and the form still counts as filled in.
    Session s(std::string(120, 'a') + "\n");
    String value;
    Form form;
    form.fields = {{"Name:", &value}};
    EXPECT_EQ(s.fe.promptform("Who", form), 1);
    EXPECT_EQ(value.str(), std::string(98, 'a'));
}

TEST(TtyDialogs, StartupFormTakesTheWordOrItsFirstLetter)
{
    // Case is ignored and an empty line takes the choice in brackets. "maybe" is no choice, so the
    // question is asked again and "q" answers it. Esc and the end of input both mean quit.
    struct Case {
        const char* input;
        StartupChoice choice;
    } cases[] = {
        {"\n", StartupChoice::login},      {"Login\n", StartupChoice::login},
        {"p\n", StartupChoice::publicuse}, {"PUBLIC\n", StartupChoice::publicuse},
        {"c\n", StartupChoice::config},    {"quit\n", StartupChoice::quit},
        {"maybe\nq\n", StartupChoice::quit}, {"\033\n", StartupChoice::quit},
        {"", StartupChoice::quit},
    };
    for (const Case& c : cases) {
        Session s(c.input);
        EXPECT_EQ(s.fe.startupform(), c.choice) << c.input;
        EXPECT_EQ(s.output().rfind("Startup\nWelcome to Morlo!\nLogin, Public, Config or Quit [Login]: ", 0), 0u);
    }
}

TEST(TtyDialogs, ConfigDialogRunsTheHostsDialogOnHosts)
{
    // The word and its first letter each run the callback once and return to the dialog; "ok"
    // leaves it.
    Session s("hosts\nh\nok\n");
    int hosts = 0;
    s.fe.configdialog([&] { ++hosts; });
    EXPECT_EQ(hosts, 2);
    EXPECT_EQ(s.output().rfind("Configuration\nMorlo Configuration Options\n", 0), 0u);
}

TEST(TtyDialogs, HostsDialogAsksEveryFieldShowingItsValue)
{
    std::string input = "gopher.campus\n8070\n";
    // The two typed answers and 14 empty lines make up the 16 fields.
    for (int i = 2; i < 16; ++i)
        input += "\n";
    Session s(input);
    HostFields fields;
    // The last two fields stay empty, so that their prompts can be checked for having no brackets.
    for (std::size_t i = 0; i < 14; ++i)
        fields[i] = String("v" + std::to_string(i));
    HostFields before = fields;
    EXPECT_TRUE(s.fe.hostsdialog(fields));
    EXPECT_EQ(fields[0].str(), "gopher.campus");
    EXPECT_EQ(fields[1].str(), "8070");
    for (std::size_t i = 2; i < 16; ++i)
        EXPECT_EQ(fields[i], before[i]) << i;
    std::string out = s.output();
    EXPECT_EQ(out.rfind("Morlo Hosts\nInitial Host: [v0] gopher.campus\nPort: [v1] 8070\nInitial Path: [v2] \n", 0), 0u)
        << out;
    EXPECT_NE(out.find("Mail Path: [v13] \nFirewall Host: \nPort: \n"), std::string::npos) << out;

    // The first field is answered before the Esc, so this shows that answers are held back until
    // the last field is done.
    Session cancelled("other\n\033\n");
    HostFields kept = before;
    EXPECT_FALSE(cancelled.fe.hostsdialog(kept));
    EXPECT_EQ(kept, before);
}

TEST(TtyStatus, StatusIsShownOnlyOnATerminalOnTheLineItReplaces)
{
    Session plain("");
    plain.fe.setstatus("Receiving menu...");
    EXPECT_EQ(plain.output(), "");

    Session tty("", terminal());
    tty.fe.setstatus("Receiving menu...");
    tty.fe.setstatus("Done.");
    tty.fe.showmessage("Oops");
    // \r goes back to the start of the line and \033[K clears what is left of it. Without the
    // clearing, "Done." would leave the tail of the longer status behind. The status is wiped
    // before the error line is printed.
    EXPECT_EQ(tty.output(), "\rReceiving menu...\033[K\rDone.\033[K\r\033[KError! Oops\n");
}

TEST(TtyBusy, TicksShowNothingAndCostLittleWhenNotATerminal)
{
    Session s("");
    s.fe.allowwaitwindow(true);
    s.fe.setstatus("Receiving article...");
    constexpr int ticks = 200000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i)
        s.fe.busy();
    auto spent = std::chrono::steady_clock::now() - start;
    s.fe.idle();
    EXPECT_EQ(s.output(), "");
    // A few microseconds a tick at most, with room for slow builds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::microseconds>(spent).count() / ticks, 5);
}

TEST(TtyBusy, OnATerminalLongWorkTurnsASpinnerBesideTheStatus)
{
    Session s("", terminal());
    s.fe.allowwaitwindow(true);
    s.fe.setstatus("Receiving menu...");
    s.fe.busy();
    s.fe.busy();
    // Quick work shows nothing beyond the status itself.
    EXPECT_EQ(s.output(), "\rReceiving menu...\033[K");
    // The spinner waits for time to pass, not for a number of ticks; this pause is long enough for
    // the next tick to draw it.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    s.fe.busy();
    EXPECT_NE(s.output().find("\r| Receiving menu...  (Ctrl+C cancels)\033[K"), std::string::npos) << s.output();
    s.fe.idle();
    // The last 21 characters are the \r, 17 of status and 3 of clearing: idle puts the plain
    // status back in place of the spinner.
    EXPECT_EQ(s.output().substr(s.output().size() - 21), "\rReceiving menu...\033[K");
}

TEST(TtyInterrupt, CtrlCDuringAnOperationSetsTheInterruptFlag)
{
    installinterrupt();
    cancel::reset();
    tty_presses = 0;
    std::raise(SIGINT);
    EXPECT_TRUE(cancel::pressed());
    cancel::reset();
    tty_atprompt = 1;
    std::raise(SIGINT);
    tty_atprompt = 0;
    EXPECT_FALSE(cancel::pressed());
    EXPECT_EQ(tty_interrupted, 1);
    tty_interrupted = 0;
    tty_presses = 0;
    std::signal(SIGINT, SIG_DFL);
}

namespace {

// Ctrl+C handled on one thread while it is blocked, as the terminal would
// deliver it; sent again until that thread is done, since a signal that
// lands just before the thread blocks is taken without ending its wait.
void interruptuntil(std::thread& blocked, const std::atomic<bool>& done)
{
    // The signal goes to that one thread, so it is its blocking call that gets interrupted. The
    // thread must not be joined yet, or its handle would be invalid. Five hundred tries of 10
    // milliseconds give up after about five seconds.
    for (int i = 0; i < 500 && !done; ++i) {
        ::pthread_kill(blocked.native_handle(), SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The handler installed as at a prompt (so the presses neither interrupt an
// operation nor end the program), and the default one back afterwards.
struct AtPrompt {
    AtPrompt()
    {
        installinterrupt();
        tty_atprompt = 1;
    }
    ~AtPrompt()
    {
        tty_atprompt = 0;
        tty_interrupted = 0;
        tty_presses = 0;
        cancel::reset();
        std::signal(SIGINT, SIG_DFL);
    }
};

}

TEST(TtyInterrupt, CtrlCEndsAWaitForInputOnceAndReadingGoesOn)
{
    AtPrompt prompt;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    FdInBuf input(fds[0]);
    std::istream in(&input);
    std::atomic<bool> done{false};
    // getline empties its string before reading, so an empty result shows that it was really
    // called.
    std::string first = "unset";
    std::thread reader([&] {
        tty_interrupted = 0;
        std::getline(in, first);
        done = true;
    });
    interruptuntil(reader, done);
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(first, "");
    // The interrupted read left the stream at its end, and without clearing that the next getline
    // would fail before trying to read.
    in.clear();
    tty_interrupted = 0;
    // The pipe stayed open throughout, so the end seen above came from the signal alone and new
    // data can still arrive.
    ASSERT_EQ(::write(fds[1], "next\n", 5), 5);
    std::string second;
    EXPECT_TRUE(std::getline(in, second));
    EXPECT_EQ(second, "next");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TtyInterrupt, CtrlCDoesNotCutOutputShort)
{
    AtPrompt prompt;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // One mebibyte is far more than a pipe holds by default, so the writer has to block until
    // someone reads.
    const std::string text(1 << 20, 'x');
    std::atomic<bool> done{false};
    // Starts as true, so only a flush that is reached and succeeds can clear it.
    bool failed = true;
    // The writer blocks on the full pipe while nobody reads, and is interrupted there.
    std::thread writer([&] {
        std::FILE* out = ::fdopen(fds[1], "w");
        std::fwrite(text.data(), 1, text.size(), out);
        // The error check also catches a failure inside fwrite, which a later successful flush
        // would not report. stdio takes a write broken off by a signal for an error, so the
        // handler must let such writes be resumed.
        failed = std::fflush(out) != 0 || std::ferror(out);
        // The stream owns the write end, so this closes it and gives the reading loop its end of
        // file.
        std::fclose(out);
        done = true;
    });
    // The signals are sent before anything is read, while the pipe is full.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::pthread_kill(writer.native_handle(), SIGINT);
    }
    std::string received;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    // Joining comes after the reading: the writer cannot finish until the pipe is drained, so
    // joining first would wait for ever.
    writer.join();
    ::close(fds[0]);
    EXPECT_FALSE(failed);
    EXPECT_EQ(received.size(), text.size());
}
