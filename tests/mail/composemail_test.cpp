#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/family.h"
#include "gopher/gopherfamily.h"
#include "mail/composemail.h"
#include "mail/mailfamily.h"
#include "menus/leaf.h"
#include "tests/mail/mailfixture.h"
#include "tests/support/fakeserver.h"

namespace {

// A mail server that takes one message for that many recipients, whatever it is.
FakeScript acceptall(int recipients)
{
    // The server speaks first, then answers one command at a time: three commands before the
    // recipients, one for each recipient, and one that opens the message. With 3 recipients that
    // makes seven commands. The count has to be exact, or the "354 go" reply would answer the
    // wrong command.
    FakeScript s = {fake::send("220 ready\r\n"), fake::expectany(), fake::send("250 hi\r\n"),
                    fake::expectany(), fake::send("252 will try\r\n"), fake::expectany(),
                    fake::send("250 ok\r\n")};
    for (int i = 0; i < recipients; ++i) {
        s.push_back(fake::expectany());
        s.push_back(fake::send("250 ok\r\n"));
    }
    // The message itself is read up to its closing "." line, whatever number of lines it has, and
    // gets a single reply.
    for (FakeStep step : {fake::expectany(), fake::send("354 go\r\n"), fake::until("\r\n.\r\n"),
                          fake::send("250 queued\r\n")})
        s.push_back(step);
    return s;
}

class Compose : public MailTest {
protected:
    void SetUp() override
    {
        MailTest::SetUp();
        // Runs while the form is up, the one moment when the text file can be read.
        fe.onform = [this](const Form& form) {
            for (const FormField& field : form.fields)
                initial.push_back(field.value->str());
            // The last field's value is not text but the name of the file that holds it.
            textfile = form.fields.back().value->str();
            text = readfile(textfile);
        };
    }
    // What the form showed: its fields' first values, and its text file.
    std::vector<std::string> initial;
    // Keeps its value after the form has closed, which lets tests check that the file is gone.
    std::string textfile;
    std::string text;
};

}

TEST_F(Compose, TheFormAndItsTextFile)
{
    // Skipping drops everything up to the first blank line. The rest loses its carriage return and
    // gets a ">" on each line, and the newline at the end of the file yields one more, empty,
    // quoted line.
    writefile("doc", "Header: skipped\n\nfirst line\r\n\nlast line\n");
    fe.answerform({0, {}, {}});
    composemail(Command(op::none, "alice@campus.edu"), "bob@x", "Minutes", "Jane writes:", "doc", true);

    ASSERT_EQ(fe.formtitles, std::vector<std::string>{"Sending Mail"});
    const Form& form = fe.formsasked[0];
    EXPECT_EQ(form.lines, std::vector<String>{"Please enter your mail message"});
    std::vector<std::string> labels;
    for (const FormField& f : form.fields)
        labels.push_back(f.label.str());
    EXPECT_EQ(labels, (std::vector<std::string>{"Recipient: ", "  Subject: ", "Copies To: ", "<text>     Text:"}));
    // Leaves out the last value, the text file's name, which is checked by pattern below.
    EXPECT_EQ(std::vector<std::string>(initial.begin(), initial.end() - 1),
              (std::vector<std::string>{"alice@campus.edu", "Minutes", "bob@x"}));
    EXPECT_TRUE(std::regex_match(textfile, std::regex("tmp......"))) << textfile;
    EXPECT_EQ(text, "Jane writes:\n>first line\n>\n>last line\n>\n");

    EXPECT_EQ(messagetext(), "Sending mail cancelled");
    EXPECT_TRUE(errorpending());
    EXPECT_FALSE(std::filesystem::exists(textfile)) << "the text file goes whatever the outcome";
}

TEST_F(Compose, QuotingWithoutSkippingAndWithoutAnything)
{
    // The file "a\n\nb" has no final newline, so no bare ">" follows "b". In "a\nb\n" there is no
    // blank line to end the header, so skipping it leaves nothing to quote.
    struct Case {
        const char* name;
        std::string file;
        bool skip;
        std::string text;
    } cases[] = {
        {"whole file", "a\n\nb", false, ">a\n>\n>b\n"},
        {"header only", "a\nb\n", true, ""},
        {"nothing to quote", "", false, ""},
    };
    for (const Case& c : cases) {
        writefile("doc", c.file);
        fe.answerform({0, {}, {}});
        composemail(nocommand(), "", "", "", c.file.empty() ? "" : "doc", c.skip);
        EXPECT_EQ(text, c.text) << c.name;
        initial.clear();
    }
}

TEST_F(Compose, WhatEndsItBeforeTheServerIsAsked)
{
    // Nobody listens on this port, so an attempt to send would end in a connection error and not
    // in the messages expected here.
    std::uint16_t unused = FakeServer::closedport();
    settings().mailhost = "127.0.0.1:" + std::to_string(unused);
    struct Case {
        const char* name;
        int button;
        std::vector<std::string> fields;
        // Without a value the question is not expected, since a cancelled form ends matters before
        // it.
        std::optional<bool> confirm;
        const char* message;
        // Whether the front end shows the message at once. All three outcomes can be read from
        // messagetext(), but only the missing recipient is also put in front of the user.
        bool shown;
    } cases[] = {
        {"cancelled form", 0, {}, std::nullopt, "Sending mail cancelled", false},
        {"declined", 1, {"alice@x"}, false, "Mail message cancelled", false},
        {"no recipient", 1, {""}, true, "No recipient specified", true},
    };
    for (const Case& c : cases) {
        clearmessages();
        fe.messages.clear();
        fe.questions.clear();
        fe.answerform({c.button, c.fields, {}});
        if (c.confirm)
            fe.answerconfirm(*c.confirm);
        // The question comes before the check for a recipient, which is why the last case has to
        // say yes first.
        composemail(nocommand(), "", "", "", "", false);
        EXPECT_EQ(messagetext(), c.message) << c.name;
        EXPECT_EQ(fe.messages.size(), c.shown ? 1u : 0u) << c.name;
        if (c.confirm) {
            EXPECT_EQ(fe.questions, std::vector<std::string>{"Send the message?"}) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(textfile)) << c.name;
    }
}

TEST_F(Compose, ThePublicClientCannotSend)
{
    // With neither a login nor an address there is nobody to name as sender, and the refusal comes
    // before the form opens.
    user().loggedin = false;
    user().email = "";
    composemail(nocommand(), "", "", "", "", false);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"You cannot send mail from the public client"});
    EXPECT_TRUE(fe.formtitles.empty());

    // An e-mail address is identity enough without a login.
    user().email = "jdoe@campus";
    fe.answerform({0, {}, {}});
    composemail(nocommand(), "", "", "", "", false);
    EXPECT_EQ(fe.formtitles.size(), 1u);
}

TEST_F(Compose, SendsWhatTheFormHoldsDatedNow)
{
    // One recipient and two copies: "bob@x, carol@y" counts as two addresses.
    FakeServer server(acceptall(3));
    settings().mailhost = server.hostport();
    // The third member stands for text typed by the user and takes the place of what the text file
    // held.
    fe.answerform({1, {"alice@campus.edu", "Minutes", "bob@x, carol@y"}, std::string("Typed text\n")});
    fe.answerconfirm(true);
    composemail(nocommand(), "", "", "", "", false);
    // The server has to finish its script before received() is read, or the end of the message
    // could be missing.
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(messagetext(), "Mail message has been sent");
    EXPECT_TRUE(std::find(fe.statuses.begin(), fe.statuses.end(), "Sending message to alice@campus.edu...") !=
                fe.statuses.end());
    std::string sent = server.received();
    std::smatch m;
    // The message starts with a "From" line that carries the sender and the time. The outer group
    // captures the time, and the Date header must repeat it to the second.
    ASSERT_TRUE(std::regex_search(sent, m,
                                  std::regex("\r\nFrom jdoe@campus ((Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                             "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                             "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4})\r\n")))
        << sent;
    EXPECT_NE(sent.find("\r\nDate: " + m[1].str() + "\r\n"), std::string::npos);
    // The typed newline goes out as CRLF, and the copies stay together in one header.
    EXPECT_NE(sent.find("\r\nCc: bob@x, carol@y\r\nSubject: Minutes\r\n\r\nTyped text\r\n"), std::string::npos);
    // In the envelope each copy has a command of its own, without the blank that followed the
    // comma.
    EXPECT_NE(sent.find("RCPT TO: carol@y\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(textfile));
}

TEST_F(Compose, RepliesQuoteTheMessageOrNot)
{
    // The first message has only a From header, and its "re:" in small letters does not count as a
    // reply mark, so the subject becomes "Re: re: lunch". The second has a Reply-To, which wins
    // over From, and its "Re:" is not doubled.
    inbox("From alice@campus.edu Wed\nFrom: Alice Liddell <alice@campus.edu>\nSubject: re: lunch\n\nNoon?\n"
          "From bob@campus.edu Thu\nFrom: Bob <bob@campus.edu>\nReply-To: desk@campus.edu\nSubject: Re: desk\n\n"
          "Hi\n");
    MailFolder* f = inwindow(folder("mail:inbox"));
    setcurrentobject(f->current(nocommand()));

    fe.answerconfirm(true);
    fe.answerform({0, {}, {}});
    EXPECT_EQ(f->reply(nocommand()), f);
    EXPECT_EQ(fe.questions, std::vector<std::string>{"Include text of note?"});
    EXPECT_EQ(std::vector<std::string>(initial.begin(), initial.end() - 1),
              (std::vector<std::string>{"alice@campus.edu", "Re: re: lunch", ""}));
    // The opening line takes the name from the From header without the address, and the message's
    // own headers are not quoted.
    EXPECT_EQ(text, "Alice Liddell writes:\n>Noon?\n>\n");

    initial.clear();
    f->setcurrentrow(1);
    fe.answerconfirm(false);
    fe.answerform({0, {}, {}});
    f->reply(nocommand());
    EXPECT_EQ(std::vector<std::string>(initial.begin(), initial.end() - 1),
              (std::vector<std::string>{"desk@campus.edu", "Re: desk", ""}));
    // Declining the quote drops the "writes:" line as well.
    EXPECT_EQ(text, "");
}

TEST_F(Compose, TheMailCommandAndSendItems)
{
    inbox("From a@x Mon\nSubject: s\n\nb\n");
    Node* menu = inwindow(makeobject(Command(op::none, "1Mail\tmail:inbox"), nullptr));
    setcurrentobject(menu->current(nocommand()));

    fe.answerform({0, {}, {}});
    EXPECT_EQ(dispatch(Command(op::mail)), menu);
    // With no argument the form opens blank except for the text file's name.
    EXPECT_EQ(initial, (std::vector<std::string>{"", "", "", textfile}));

    initial.clear();
    fe.answerform({0, {}, {}});
    dispatch(Command(op::mail, "alice@campus.edu"));
    EXPECT_EQ(initial[0], "alice@campus.edu") << "a typed argument is the recipient";

    // A "send:" item opens the form to its address when chosen, and the menu stays.
    initial.clear();
    std::unique_ptr<MailFolder> send = folder("mail:send:helpdesk@campus.edu", "Write to the Help Desk");
    EXPECT_FALSE(send->isinbox());
    fe.answerform({0, {}, {}});
    // Choosing the item gives back the menu that was current, so no new window content replaces
    // it.
    EXPECT_EQ(send->current(nocommand()), menu);
    EXPECT_EQ(initial, (std::vector<std::string>{"helpdesk@campus.edu", "", "", textfile}));
}

// A message forwarded carries its own Subject, not its padded list row.
TEST_F(Compose, AMailMessageForwardsWithItsSubject)
{
    inbox("From a@x Mon\nFrom: Professor Bartholomew Fitzgerald <bart@x>\nSubject: Lunch with the dean\n\nNoon?\n");
    auto* menu = static_cast<Menu*>(inwindow(makeobject(Command(op::none, "1Mail\tmail:inbox"), nullptr)));
    setcurrentobject(menu->current(nocommand()));
    ASSERT_EQ(menu->count(), 1);
    Node* message = menu->item(0);
    EXPECT_NE(message->name(), "Lunch with the dean") << "the row is padded";
    fe.answerform({0, {}, {}});
    setcurrentobject(message);
    dispatch(Command(op::forward, "alice@campus.edu"));
    ASSERT_GE(initial.size(), 2u);
    EXPECT_EQ(initial[1], "Lunch with the dean");
}

TEST_F(Compose, DocumentsForwardThemselvesQuotedWhole)
{
    writefile("notes.txt", "Line one\n\nLine three\n");
    LeafFile doc(nullptr, "Meeting notes\tsel\thost\t70", "notes.txt", false);
    fe.answerform({0, {}, {}});
    setcurrentobject(&doc);
    EXPECT_EQ(dispatch(Command(op::forward, "alice@campus.edu")), &doc);
    EXPECT_EQ(std::vector<std::string>(initial.begin(), initial.end() - 1),
              (std::vector<std::string>{"alice@campus.edu", "Meeting notes", ""}));
    EXPECT_EQ(text, ">Line one\n>\n>Line three\n>\n");
    EXPECT_EQ(readfile("notes.txt"), "Line one\n\nLine three\n");

    // A document that cannot be fetched is not forwarded.
    LeafFile empty(nullptr, "Nothing yet", "", false);
    fe.formtitles.clear();
    EXPECT_EQ(empty.forward(nocommand()), &empty);
    EXPECT_EQ(fe.messages.back(), "Could not fetch file.");
    EXPECT_TRUE(fe.formtitles.empty());

    // Without a family that sends mail, documents cannot be forwarded at all.
    unplugall();
    EXPECT_EQ(doc.forward(nocommand()), &doc);
    EXPECT_EQ(fe.messages.back(), "You cannot forward this item");
    // The families this program's main plugged in, for the tests after this one.
    plugin(mailfamily());
    plugin(gopherfamily());
    EXPECT_NE(composer(), nullptr);
}
