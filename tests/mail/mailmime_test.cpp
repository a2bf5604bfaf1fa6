#include <gtest/gtest.h>

#include <filesystem>

#include "mail/composemail.h"
#include "mail/smtp.h"
#include "mime/columns.h"
#include "tests/mail/mailfixture.h"
#include "tests/support/fakeserver.h"
#include "tests/support/mimefixtures.h"

namespace {

class MailMime : public MailTest {};

std::string row(const MimeFixture& c)
{
    std::string out = " ";
    appendcolumns(out, c.from, 20);
    return out + " " + c.subject;
}

// The SMTP dialogue of a message that needs MIME: EHLO with the extensions
// given, then the rest; the client's side ends with the final dot.
FakeScript ehlodialogue(const std::vector<std::string>& extensions, const std::string& mailfrom)
{
    FakeScript s = {fake::send("220 campus.edu ready\r\n"), fake::expect("EHLO pc7.campus")};
    std::string reply = "250-campus.edu\r\n";
    for (const std::string& e : extensions)
        reply += "250-" + e + "\r\n";
    s.push_back(fake::send(reply + "250 HELP\r\n"));
    for (const auto& [command, answer] : std::vector<std::pair<std::string, std::string>>{
             {"VRFY alice@campus.edu", "252 send some mail"},
             {mailfrom, "250 Ok"},
             {"RCPT TO: alice@campus.edu", "250 Ok"},
             {"DATA", "354 go ahead"}}) {
        s.push_back(fake::expect(command));
        s.push_back(fake::send(answer + "\r\n"));
    }
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("250 queued\r\n"));
    return s;
}

// A mail of the given text to alice, sent on a fixed date.
Outgoing mailto(const std::string& text, const std::string& subject)
{
    writefile("text", text);
    Outgoing mail;
    mail.recipient = "alice@campus.edu";
    mail.subject = subject;
    mail.textfile = "text";
    mail.date = "Sat Jan 02 10:00:00 2027";
    return mail;
}

}

// Each fixture in a folder: its row decoded and laid out in characters, its
// local copy the decoded text with the attachments below it.
TEST_F(MailMime, FolderRowsAndCopiesShowMessagesAsTheirAuthorsWroteThem)
{
    std::string box;
    for (const MimeFixture& c : mimefixtures())
        box += "From sender@campus Sat Jan  2 10:00:00 2027\n" + c.message;
    inbox(box);
    ScriptedWindow* w = nullptr;
    MailFolder* f = inwindow(folder("mail:inbox"), &w);
    ASSERT_EQ(f->current(nocommand()), f);
    ASSERT_EQ(w->rows.size(), mimefixtures().size());
    EXPECT_EQ(w->rows[0], " René                 Café au lait");
    for (std::size_t i = 0; i < mimefixtures().size(); ++i) {
        const MimeFixture& c = mimefixtures()[i];
        EXPECT_EQ(w->rows[i], row(c)) << c.name;
        ASSERT_TRUE(message(*f, static_cast<int>(i))->fetch(true)) << c.name;
        EXPECT_EQ(readfile(message(*f, static_cast<int>(i))->filename().str()),
                  "From: " + c.from + " on \nSubject: " + c.subject + "\n\n" + c.shown)
            << c.name;
    }
}

TEST_F(MailMime, ARowOfAFoldedEncodedSubjectKeepsItsColumns)
{
    inbox("From x Sat\nFrom: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller-L=C3=BCdenscheid?= <j@campus>\n"
          "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\n =?UTF-8?Q?_aus_K=C3=B6ln?=\n\nHallo\n");
    ScriptedWindow* w = nullptr;
    MailFolder* f = inwindow(folder("mail:inbox"), &w);
    ASSERT_EQ(f->current(nocommand()), f);
    EXPECT_EQ(w->rows, std::vector<std::string>{" Jürgen Müller-Lüdens Grüße aus Köln"});
}

// A reply quotes the text as shown, and a save writes an attachment's bytes
// under the name its sender gave.
TEST_F(MailMime, RepliesQuoteTheDecodedTextAndSaveTakesARow)
{
    inbox("From sender@campus Sat\n" + mimefixtures()[0].message + "From sender@campus Sat\n" +
          mimefixtures()[4].message);
    MailFolder* f = inwindow(folder("mail:inbox"));
    setcurrentobject(f->current(nocommand()));
    std::string quoted;
    fe.onform = [&quoted](const Form& form) { quoted = readfile(form.fields.back().value->str()); };
    fe.answerconfirm(true);
    fe.answerform({0, {}, {}});
    message(*f, 0)->reply(nocommand());
    EXPECT_EQ(quoted, "René writes:\n"
                      ">Café opens at nine, and this line is long enough that it was broken \n"
                      ">= the end\n"
                      ">\n");

    fe.answerline("1");
    fe.answersave("saved.pdf");
    message(*f, 1)->save(nocommand());
    EXPECT_EQ(fe.offerednames, std::vector<std::string>{"./report.pdf"});
    EXPECT_EQ(readfile("saved.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

// A UTF-8 mail goes out as MIME: 8 bits where EHLO offers 8BITMIME, else
// quoted-printable; its subject and the sender's name in encoded words.
TEST_F(MailMime, TextBeyondAsciiGoesOutAsUtf8Mime)
{
    struct Case {
        std::vector<std::string> extensions;
        std::string mailfrom;
        std::string encoding;
        std::string body;
    };
    const Case cases[] = {
        {{"PIPELINING", "8BITMIME"}, "MAIL FROM: jdoe@campus BODY=8BITMIME", "8bit",
         "Grüße aus Köln\r\n..und tschüss\r\n"},
        {{"PIPELINING"}, "MAIL FROM: jdoe@campus", "quoted-printable",
         "Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\n..und tsch=C3=BCss\r\n"},
    };
    user().fullname = "Jörg Doe";
    for (const Case& c : cases) {
        FakeServer server({ehlodialogue(c.extensions, c.mailfrom)}, {});
        settings().mailhost = server.hostport();
        sendsmtp(mailto("Grüße aus Köln\n.und tschüss\n", "Grüße"));
        ASSERT_TRUE(server.waitdone());
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
        EXPECT_EQ(messagetext(), "Mail message has been sent");
        EXPECT_EQ(server.received(), "EHLO pc7.campus\r\nVRFY alice@campus.edu\r\n" + c.mailfrom +
                                         "\r\nRCPT TO: alice@campus.edu\r\nDATA\r\n"
                                         "From jdoe@campus Sat Jan 02 10:00:00 2027\r\n"
                                         "Return-Path: <jdoe@campus>\r\n"
                                         "Date: Sat Jan 02 10:00:00 2027\r\n"
                                         "From: =?UTF-8?b?SsO2cmc=?= Doe <jdoe@campus>\r\n"
                                         "To: alice@campus.edu\r\n"
                                         "Subject: =?UTF-8?b?R3LDvMOfZQ==?=\r\n"
                                         "MIME-Version: 1.0\r\n"
                                         "Content-Type: text/plain; charset=UTF-8\r\n"
                                         "Content-Transfer-Encoding: " +
                                         c.encoding + "\r\n\r\n" + c.body + "\r\n\r\n.\r\n");
    }
}

// A server that refuses EHLO is greeted with HELO as ever, and gets
// quoted-printable.
TEST_F(MailMime, AServerWithoutEhloGetsHeloAndQuotedPrintable)
{
    FakeScript s = {fake::send("220 old.campus ready\r\n"), fake::expect("EHLO pc7.campus"),
                    fake::send("500 what?\r\n"), fake::expect("HELO pc7.campus"), fake::send("250 old.campus\r\n")};
    for (const char* command : {"VRFY alice@campus.edu", "MAIL FROM: jdoe@campus", "RCPT TO: alice@campus.edu"}) {
        s.push_back(fake::expect(command));
        s.push_back(fake::send("250 Ok\r\n"));
    }
    s.push_back(fake::expect("DATA"));
    s.push_back(fake::send("354 go\r\n"));
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("250 queued\r\n"));
    FakeServer server({s}, {});
    settings().mailhost = server.hostport();
    sendsmtp(mailto("café\n", ""));
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(messagetext(), "Mail message has been sent");
    EXPECT_NE(server.received().find("Content-Transfer-Encoding: quoted-printable\r\n\r\ncaf=C3=A9\r\n"),
              std::string::npos)
        << server.received();
}
