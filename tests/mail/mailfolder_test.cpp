#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cancel.h"
#include "mail/mailfile.h"
#include "mail/mailheader.h"
#include "menus/menu.h"
#include "tests/support/fakeserver.h"
#include "tests/mail/mailfixture.h"

namespace {

// Three messages: a name with an address in angle brackets, an address with a
// name in parentheses and a Reply-To, and one whose header runs straight into
// the next message's "From " line.
const std::string threemessages =
    "From alice@campus.edu Wed Mar  3 14:07:09 1993\n"
    "Return-Path: <alice@campus.edu>\n"
    "From: Alice Liddell <alice@campus.edu>\n"
    "Subject: Lunch\n"
    "Message-Id: <1@campus.edu>\n"
    "Date: Wed, 3 Mar 1993 14:07:09\n"
    "Status: RO\n"
    "\n"
    "Shall we meet at noon?\n"
    ">From the kitchen: soup.\n"
    "\n"
    "From bob@campus.edu Thu Mar  4 09:00:00 1993\n"
    "From: bob@campus.edu (Bob Builder)\n"
    "Reply-To: Builders <builders@campus.edu>\n"
    "Subject:    Scaffolding for the new library wing\n"
    "From carol@campus.edu Fri Mar  5 10:30:00 1993\n"
    "From: <carol@campus.edu>\n"
    "Subject: re: lunch\n"
    "\n"
    "Yes please.\n";

class MailFolderTest : public MailTest {};

// The parameter is true for CR LF line ends and false for bare LF. The expected rows and copies
// are the same for both, so line ends must not leak into names, subjects or text.
class MailFolderLineEnds : public MailTest, public ::testing::WithParamInterface<bool> {};

}

TEST_P(MailFolderLineEnds, InboxListsEachMessageWithSenderAndSubject)
{
    // The mailbox has to be written before the folder is asked for its name, since the inbox title
    // is a count taken from the file.
    inbox(GetParam() ? crlf(threemessages) : threemessages);
    ScriptedWindow* w = nullptr;
    // The window owns the folder from here on, so f is a plain pointer that must not be deleted.
    MailFolder* f = inwindow(folder("mail:inbox", "Your Mailbox"), &w);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isinbox());
    // The title counts the messages before current has been called, so the file has already been
    // read without the list being opened.
    EXPECT_EQ(f->name(), "Incoming Mail (3 messages)");
    EXPECT_TRUE(fe.messages.empty());

    ASSERT_EQ(f->current(nocommand()), f);
    // A row is a mark column, the sender padded to 21 columns, then the subject: "Alice Liddell"
    // has 13 characters and gets 8 blanks. The extra blanks before "Scaffolding" in the header are
    // dropped, and the mark is blank although Alice's header carries a Status line.
    EXPECT_EQ(w->rows, (std::vector<std::string>{
                           " Alice Liddell        Lunch",
                           " Bob Builder          Scaffolding for the new library wing",
                           " carol@campus.edu     re: lunch",
                       }));
    EXPECT_EQ(w->caption, "Incoming Mail (3 messages)");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f->item(i)->number(), i + 1);

    MailHeader alice = message(*f, 0)->header();
    EXPECT_EQ(alice.from, "Alice Liddell");
    EXPECT_EQ(alice.subject, "Lunch");
    EXPECT_EQ(alice.messageid, "<1@campus.edu>");
    EXPECT_EQ(alice.date, "Wed, 3 Mar 1993 14:07:09");
    EXPECT_EQ(alice.replyaddress, "alice@campus.edu") << "no Reply-To: the envelope sender";
    EXPECT_EQ(message(*f, 1)->header().replyaddress, "builders@campus.edu");
    EXPECT_EQ(message(*f, 2)->header().from, "carol@campus.edu");

    // The header that ran into the next message: no body, and the log says so.
    EXPECT_TRUE(logged("WARNING: No body found for a message!"));
    // The count runs up to and includes the line that ended the message: the noon line, the
    // kitchen line, the empty line and Bob's "From " line make 4.
    EXPECT_EQ(message(*f, 0)->bodylines(), 4) << "three body lines and the next From line";
}

INSTANTIATE_TEST_SUITE_P(Files, MailFolderLineEnds, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });

TEST_P(MailFolderLineEnds, ReadingAMessageCopiesItsTextAndMarksItsRow)
{
    std::string bytes = GetParam() ? crlf(threemessages) : threemessages;
    inbox(bytes);
    ScriptedWindow* w = nullptr;
    MailFolder* f = inwindow(folder("mail:inbox"), &w);
    setcurrentobject(f->current(nocommand()));

    // The last message first, so the first one is read by seeking back.
    f->setcurrentrow(2);
    Node* shown = f->choose(nocommand());
    EXPECT_EQ(shown, f->item(2));
    EXPECT_EQ(readfile(message(*f, 2)->filename().str()),
              "From: carol@campus.edu on \nSubject: re: lunch\n\nYes please.\n");
    f->setcurrentrow(0);
    ASSERT_EQ(f->choose(nocommand()), f->item(0));
    MailMessage* alice = message(*f, 0);
    EXPECT_EQ(readfile(alice->filename().str()),
              "From: Alice Liddell on Wed, 3 Mar 1993 14:07:09\n"
              "Subject: Lunch\n"
              "\n"
              "Shall we meet at noon?\n"
              ">From the kitchen: soup.\n"
              "\n");
    EXPECT_NE(w->panel.find("Subject: Lunch\n\nShall we meet at noon?"), std::string::npos) << "[" << w->panel << "]";

    EXPECT_EQ(alice->up(nocommand()), f);
    EXPECT_EQ(w->rows[0], "+Alice Liddell        Lunch");
    EXPECT_EQ(w->rows[1][0], ' ');
    EXPECT_EQ(alice->readstate(), 2);
    EXPECT_EQ(message(*f, 1)->readstate(), 0);

    std::string local = alice->filename().str();
    fe.answerconfirm(false);
    f->release();
    EXPECT_FALSE(std::filesystem::exists(local)) << "the copy goes with its message";
    EXPECT_EQ(readfile(mailfile("jdoe")), bytes) << "the mail file is never written";
}

// Checks both parsers on the same values. A name in parentheses wins over the text before an angle
// bracket, so the quoted "Liddell, A." yields "Alice". An address without angle brackets is
// returned whole, with its parenthesised name, and a missing ">" lets the address run to the end
// of the value.
TEST_F(MailFolderTest, NamesAndAddressesAsTheHeadersGiveThem)
{
    struct Case {
        const char* value;
        const char* name;
        const char* address;
    } cases[] = {
        {"Alice Liddell <alice@campus.edu>", "Alice Liddell", "alice@campus.edu"},
        {"Alice Liddell   <alice@campus.edu>", "Alice Liddell", "alice@campus.edu"},
        {"alice@campus.edu (Alice Liddell)", "Alice Liddell", "alice@campus.edu (Alice Liddell)"},
        {"<alice@campus.edu>", "alice@campus.edu", "alice@campus.edu"},
        {"alice@campus.edu", "alice@campus.edu", "alice@campus.edu"},
        {"\"Liddell, A.\" (Alice) <alice@campus.edu>", "Alice", "alice@campus.edu"},
        {"Alice <alice@campus.edu", "Alice", "alice@campus.edu"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameoffrom(c.value), c.name) << c.value;
        EXPECT_EQ(addressofreplyto(c.value), c.address) << c.value;
    }
}

// A message begins at any line starting with "From ", even in the middle of a body. The second
// message here has no From header, so its sender is the second word of that line, "here".
TEST_F(MailFolderTest, ABodyLineStartingWithFromSplitsTheMessage)
{
    inbox("From a@x Mon\nSubject: one\n\nbody\nFrom here on it is another message\n\nsecond body\n");
    std::unique_ptr<MailFolder> f = folder("mail:inbox");
    EXPECT_EQ(f->name(), "Incoming Mail (2 messages)");
    EXPECT_EQ(message(*f, 1)->header().from, "here");
}

// The body is passed over a read buffer (256 KB) at a time: a "From " line
// that begins at or straddles a buffer's end still starts the next message,
// and the body's lines are counted once each.
TEST_F(MailFolderTest, AFromLineAtTheReadBufferEdgeStillSplits)
{
    constexpr long buffer = 256 * 1024;
    const std::string head = "From a@x Mon\nSubject: one\n\n";
    for (long shift : {-7L, -5L, -4L, -1L, 0L, 1L, 2L}) {
        // Lines of 64 bytes, the last one cut so the second message's line
        // begins shift bytes from the buffer's end.
        std::string body(static_cast<std::size_t>(buffer + shift) - head.size(), 'b');
        long lines = 0;
        for (std::size_t at = 63; at < body.size(); at += 64, ++lines)
            body[at] = '\n';
        if (body.back() != '\n') {
            body.back() = '\n';
            ++lines;
        }
        inbox(head + body + "From c@x Tue\nSubject: two\n\nlast\n");
        std::unique_ptr<MailFolder> f = folder("mail:inbox");
        ASSERT_EQ(f->name(), "Incoming Mail (2 messages)") << shift;
        EXPECT_EQ(message(*f, 0)->bodylines(), lines + 1) << shift << ": the body and the next From line";
        EXPECT_EQ(message(*f, 1)->header().subject, "two") << shift;
        EXPECT_EQ(message(*f, 1)->bodylines(), 1) << shift;
    }
}

TEST_F(MailFolderTest, OneMessageStillShowsItsList)
{
    inbox("From a@x Mon\nSubject: only\n\nbody");
    ScriptedWindow* w = nullptr;
    MailFolder* f = inwindow(folder("mail:inbox"), &w);
    EXPECT_EQ(f->name(), "Incoming Mail (1 message)");
    // A single message is not opened directly: current returns the folder itself, with one row.
    EXPECT_EQ(f->current(nocommand()), f);
    EXPECT_EQ(w->rows.size(), 1u);
    f->setcurrentrow(0);
    f->choose(nocommand());
    // There is no From header, so the sender comes from the envelope line "From a@x Mon". Its
    // "Mon" is not used as a date.
    EXPECT_EQ(readfile(message(*f, 0)->filename().str()), "From: a@x on \nSubject: only\n\nbody\n")
        << "a last line without a line feed is still a line";
}

// A selector may name a folder by its path, with or without a leading "1". A missing file and one
// that does not start with an envelope line put up a box, while an empty file only sets the status
// line, yet fetch returns false for all three.
TEST_F(MailFolderTest, OtherFoldersByPathAndTheirFailures)
{
    writefile(mailfile("archive"), threemessages);
    writefile(mailfile("empty"), "");
    writefile(mailfile("notmail"), "Subject: no envelope\n\nbody\n");
    struct Case {
        std::string selector;
        std::size_t rows;
        // Null means that no box may appear.
        const char* shown;
        // Null means that the status line is not checked; an empty string requires the last status
        // to be blank.
        const char* status;
    } cases[] = {
        {"mail:" + mailfile("archive"), 3, nullptr, ""},
        {"1mail:" + mailfile("archive"), 3, nullptr, ""},
        {"mail:" + mailfile("missing"), 0, "No mail messages", nullptr},
        {"mail:" + mailfile("empty"), 0, nullptr, "No mail messages"},
        {"mail:" + mailfile("notmail"), 0, "Could not open mail folder; corrupted header", nullptr},
    };
    for (const Case& c : cases) {
        fe.messages.clear();
        fe.statuses.clear();
        std::unique_ptr<MailFolder> f = folder(c.selector);
        // The name is checked before the fetch, so this shows that asking for it does not add a
        // count.
        EXPECT_EQ(f->name(), "Mail") << "only the inbox counts its messages in its title";
        EXPECT_EQ(f->fetch(), c.rows > 0) << c.selector;
        EXPECT_EQ(static_cast<std::size_t>(f->count()), c.rows) << c.selector;
        if (c.shown) {
            EXPECT_EQ(fe.messages, std::vector<std::string>{c.shown}) << c.selector;
        } else {
            EXPECT_TRUE(fe.messages.empty()) << c.selector;
        }
        if (c.status) {
            EXPECT_EQ(fe.statuses.back(), c.status) << c.selector;
        }
        // Drops an error left by this case before the next one starts.
        clearmessages();
    }
    EXPECT_TRUE(logged("Error: first line was Subject: no envelope"));
}

TEST_F(MailFolderTest, AnInboxThatCannotBeReadSaysSoOnlyWhenOpened)
{
    // A menu listing the inbox item reads the inbox for its title; a missing
    // one must not put up an error box while the menu is merely shown.
    MailFolder* f = inwindow(folder("mail:inbox"));
    // Asking for the title hits the missing file but shows no box; the failure turns into "no
    // messages".
    EXPECT_EQ(f->name(), "Incoming Mail (no messages)");
    EXPECT_TRUE(fe.messages.empty());
    EXPECT_EQ(f->path(), mailfile("jdoe"));

    // Opening the folder is the point where the same failure is shown, and null tells the caller
    // that there is nothing to display.
    EXPECT_EQ(f->current(nocommand()), nullptr);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"No mail messages"});
}

TEST_F(MailFolderTest, FoldersOutsideTheMailPathAreNotOpened)
{
    // The target is a well-formed mailbox with three messages, so a refusal comes from its place
    // and not from its contents.
    writefile((dir.path() / "private").string(), threemessages);
    std::filesystem::create_symlink(dir.path() / "private", mailfile("link"));
    // Four ways to name that one file: its full path, a climb out with "..", a link whose own name
    // lies within the mail path, and a bare relative name. The link shows that the target counts
    // and not just the spelling of the path.
    for (const std::string& path : {(dir.path() / "private").string(), mailfile("../private"),
                                    mailfile("link"), std::string("private")}) {
        fe.messages.clear();
        std::unique_ptr<MailFolder> f = folder("mail:" + path);
        EXPECT_FALSE(f->fetch()) << path;
        EXPECT_EQ(fe.messages, std::vector<std::string>{"Mail folders outside the mail path are not opened"})
            << path;
    }
    // A login name cannot lead the inbox out either.
    user().loginname = "../private";
    // The inbox path is the mail path plus the login name, so this name would reach the same three
    // messages. The title must report none instead of three.
    EXPECT_EQ(folder("mail:inbox")->name(), "Incoming Mail (no messages)");
}

TEST_F(MailFolderTest, LeavingTheInboxAsksNothingMovesNothingAndListsAgainWhenBack)
{
    inbox(threemessages);
    MailFolder* f = inwindow(folder("mail:inbox"));
    setcurrentobject(f->current(nocommand()));

    f->release();
    EXPECT_TRUE(fe.questions.empty()) << "nothing read yet";
    EXPECT_EQ(f->count(), 0);

    // Mail that came in meanwhile shows in the list and the title.
    writefile(mailfile("jdoe"), threemessages + "From dave@x Sat\nSubject: late\n\nhi\n");
    EXPECT_EQ(f->current(nocommand()), f);
    EXPECT_EQ(f->count(), 4);
    EXPECT_EQ(f->name(), "Incoming Mail (4 messages)");

    // A question whose answer would change nothing is not asked.
    f->setcurrentrow(3);
    f->choose(nocommand());
    f->release();
    EXPECT_TRUE(fe.questions.empty());
    EXPECT_EQ(readfile(mailfile("jdoe")).size(), threemessages.size() + 34) << "and nothing is moved";
}

TEST_F(MailFolderTest, DownloadOfAMessageDoesNothing)
{
    inbox(threemessages);
    std::unique_ptr<MailFolder> f = folder("mail:inbox");
    MailMessage* m = message(*f, 0);
    // Returning the message itself keeps it as the current object; no copy is made and no box is
    // shown.
    EXPECT_EQ(m->download(nocommand()), m);
    EXPECT_TRUE(m->filename().empty());
    EXPECT_TRUE(fe.messages.empty());
}

TEST_F(MailFolderTest, TheInboxCommandGoesToTheInboxAlias)
{
    inbox(threemessages);
    // The server answers the alias request with a single menu line. Its selector is mail:inbox, so
    // the folder that opens reads the local mailbox and not the server.
    FakeServer server({{fake::expect("ainbox"), fake::send("1Incoming Mail\tmail:inbox\r\n.\r\n")}}, {});
    settings().aliashost = "127.0.0.1";
    settings().aliasport = server.port();
    Node* shown = dispatch(Command(op::inbox));
    ASSERT_EQ(fe.windows.size(), 1u);
    EXPECT_EQ(shown, fe.windows[0]->menu());
    auto* f = dynamic_cast<MailFolder*>(shown);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fe.windows[0]->caption, "Incoming Mail (3 messages)");
    EXPECT_EQ(fe.windows[0]->rows.size(), 3u);
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

TEST_F(MailFolderTest, CancelStopsTheListingAndTheCopyWithNothingHalfDone)
{
    inbox(threemessages);
    std::unique_ptr<MailFolder> f = folder("mail:" + mailfile("jdoe"));
    int ticks = 0;
    fe.onevents = [&ticks] {
        if (++ticks == 2)
            cancel::press();
    };
    EXPECT_FALSE(f->fetch());
    EXPECT_EQ(f->count(), 0) << "no list that passes for the whole folder";
    EXPECT_EQ(messagetext(), "Retrieval aborted by user.");
    EXPECT_TRUE(cancel::pressed()) << "Cancel stands until the next command";

    cancel::reset();
    fe.onevents = nullptr;
    clearmessages();
    ASSERT_TRUE(f->fetch());
    EXPECT_EQ(f->count(), 3);
    cancel::press();
    EXPECT_FALSE(message(*f, 0)->fetch(true));
    EXPECT_TRUE(message(*f, 0)->filename().empty());
    EXPECT_EQ(messagetext(), "Retrieval aborted by user.");
    cancel::reset();
    EXPECT_TRUE(message(*f, 0)->fetch(true)) << "and the next command copies it whole";
    EXPECT_NE(readfile(message(*f, 0)->filename().str()).find(">From the kitchen: soup.\n"), std::string::npos);
}

// A folder of more messages than a menu takes lists as many as it can and
// says so; the ones listed are the first, in order.
TEST_F(MailFolderTest, AFolderBeyondTheMenuCapStopsWhenFull)
{
    std::string box;
    box.reserve(static_cast<std::size_t>(Menu::maxitems + 10) * 9);
    // Writes ten messages more than a menu holds, each a minimal one with an empty header.
    for (int i = 0; i < Menu::maxitems + 10; ++i)
        box += "From a\n\nb\n";
    inbox(box);
    std::unique_ptr<MailFolder> f = folder("mail:" + mailfile("jdoe"));
    ASSERT_TRUE(f->fetch());
    EXPECT_EQ(f->count(), Menu::maxitems);
    // Numbers start at 1 while items are indexed from 0, so the last item's number equals the cap.
    EXPECT_EQ(f->item(Menu::maxitems - 1)->number(), Menu::maxitems);
    // The fetch succeeds with a partial list, so the pending error is what tells the user that
    // messages were left out.
    EXPECT_TRUE(errorpending());
    EXPECT_EQ(messagetext(), Menu::fullmessage());
}

// A line of a mail file without end is cut at the line cap: the list and
// the message's copy stay bounded, the messages after it are still found,
// and the copy says it was cut.
TEST_F(MailFolderTest, AnEndlessLineIsCutAndTheRestStillRead)
{
    // 1000 characters over the cap, used both as a subject and as a body line.
    const std::string huge(String::linelimit + 1000, 'x');
    inbox("From a\nSubject: " + huge + "\n\n" + huge + "\nend of one\nFrom b\nSubject: two\n\nbody\n");
    std::unique_ptr<MailFolder> f = folder("mail:" + mailfile("jdoe"));
    ASSERT_TRUE(f->fetch());
    ASSERT_EQ(f->count(), 2);
    // The 21 is the padded sender column that comes before the subject in an item's name.
    EXPECT_LE(f->item(0)->name().length(), static_cast<long>(String::linelimit) + 21);
    EXPECT_EQ(f->item(1)->name().str(), std::string("b") + std::string(20, ' ') + "two");

    ASSERT_TRUE(message(*f, 0)->fetch(true));
    std::string copy = readfile(message(*f, 0)->filename().str());
    EXPECT_LT(copy.size(), 2 * String::linelimit + 200);
    // The body line is cut at exactly the cap and the 1000 characters beyond it are skipped, not
    // passed on as a line of their own: "end of one" follows at once.
    EXPECT_NE(copy.find("\n" + std::string(String::linelimit, 'x') + "\nend of one\n"), std::string::npos);
    // The boxes were not cleared after the listing, so this also shows that the cut subject put up
    // none there; the one box comes from the copy.
    EXPECT_EQ(fe.messages, std::vector<std::string>{MailFile::cutmessage().str()});
    EXPECT_FALSE(errorpending()) << messagetext().str();
}
