#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "mail/smtp.h"
#include "tests/mail/mailfixture.h"
#include "net/sockstream.h"
#include "tests/support/fakeserver.h"
#include "tests/support/hostile.h"

namespace {

// A fixed date makes the expected headers exact. It appears in both the envelope line and the Date
// header.
const char date[] = "Wed Mar 03 14:07:09 1993";

// The commands up to DATA, each with the reply that lets the dialogue go on.
struct Exchange {
    // Empty for the greeting, where the server speaks first and there is nothing to expect.
    std::string command;
    std::string reply;
};

// Tests pick steps by index: 0 is the greeting, 1 HELO, 2 VRFY, 3 MAIL FROM and 4 RCPT TO. Copies
// follow from 5, and DATA comes last, so it is step 5 without copies and step 6 with one.
std::vector<Exchange> dialogue(const std::vector<std::string>& copies = {})
{
    std::vector<Exchange> steps = {
        {"", "220 campus.edu mail service ready"},
        {"HELO pc7.campus", "250 campus.edu"},
        {"VRFY alice@campus.edu", "250 Alice Liddell <alice@campus.edu>"},
        {"MAIL FROM: jdoe@campus", "250 Ok"},
        {"RCPT TO: alice@campus.edu", "250 Ok"},
    };
    // Each copy gets an RCPT TO of its own after the main recipient, and no VRFY.
    for (const std::string& copy : copies)
        steps.push_back({"RCPT TO: " + copy, "250 Ok"});
    steps.push_back({"DATA", "354 End data with <CR><LF>.<CR><LF>"});
    return steps;
}

// The server's side of steps; the step at index fail (if any) gets badreply
// and the script ends there.
FakeScript script(const std::vector<Exchange>& steps, std::size_t fail = SIZE_MAX, const std::string& badreply = "")
{
    FakeScript s;
    // The default fail is SIZE_MAX, which no index reaches, so the whole list is scripted. With
    // fail at 1 the script is greeting, expect HELO, bad reply, and then it ends.
    for (std::size_t i = 0; i < steps.size() && i <= fail; ++i) {
        if (!steps[i].command.empty())
            s.push_back(fake::expect(steps[i].command));
        // The line end is added here, so a reply of several lines needs CR LF between its lines
        // but not after the last.
        s.push_back(fake::send((i == fail ? badreply : steps[i].reply) + "\r\n"));
    }
    return s;
}

// What the client sends for steps, up to and including the one at last.
std::string commands(const std::vector<Exchange>& steps, std::size_t last = SIZE_MAX)
{
    std::string out;
    for (std::size_t i = 0; i < steps.size() && i <= last; ++i)
        if (!steps[i].command.empty())
            out += steps[i].command + "\r\n";
    return out;
}

FakeScript then(FakeScript first, const FakeScript& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Adds a ready-made message to alice and a way to aim the mail host at a scripted server.
class Smtp : public MailTest {
protected:
    Outgoing mail(const std::string& text, const std::string& subject = "Lunch", std::vector<String> copies = {})
    {
        // The message refers to its text by file name, so the file has to stay in the working
        // directory until sendsmtp has read it. A second call overwrites the text of the first.
        writefile("text", text);
        Outgoing m;
        m.recipient = "alice@campus.edu";
        m.subject = subject;
        m.copies = std::move(copies);
        m.textfile = "text";
        m.date = date;
        return m;
    }
    void use(const FakeServer& server) { settings().mailhost = server.hostport(); }
};

// The part of the header block that is the same in these tests. Cc, Subject and the empty line
// that ends the headers come after it and are added by each test.
const std::string headers =
    "From jdoe@campus Wed Mar 03 14:07:09 1993\r\n"
    "Return-Path: <jdoe@campus>\r\n"
    "Date: Wed Mar 03 14:07:09 1993\r\n"
    "From: Jane Doe <jdoe@campus>\r\n"
    "To: alice@campus.edu\r\n";

}

TEST_F(Smtp, SendsHeadersAndEscapedTextThenTheFinalDot)
{
    FakeScript s = script(dialogue({"bob@campus.edu", "carol@campus.edu"}));
    // Waits for a dot alone on a line. The body's own "." line goes out as "..", so it cannot end
    // the wait early.
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("250 2.0.0 Ok: queued as 4F2A\r\n"));
    FakeServer server({s}, {3});
    use(server);

    // One line for each escaping rule: "From" at the start of a line gets a ">", even in
    // "Fromage"; a leading dot is doubled; and a blank before "From" leaves the line as it is.
    sendsmtp(mail("Hello Alice,\nFrom the desk of Jane\nFromage at noon?\n.\n.hidden\n From, with a blank\n",
                  "Lunch", {"bob@campus.edu", "carol@campus.edu"}));
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
    // The full byte stream is compared, so the order of commands, headers and text is checked as
    // well as their content. Copies share one Cc line, joined by a comma and a blank.
    EXPECT_EQ(server.received(),
              commands(dialogue({"bob@campus.edu", "carol@campus.edu"})) + headers +
                  "Cc: bob@campus.edu, carol@campus.edu\r\n"
                  "Subject: Lunch\r\n"
                  "\r\n"
                  "Hello Alice,\r\n"
                  ">From the desk of Jane\r\n"
                  ">Fromage at noon?\r\n"
                  "..\r\n"
                  "..hidden\r\n"
                  " From, with a blank\r\n"
                  // The read past the final line feed gives one more empty line.
                  "\r\n"
                  "\r\n"
                  ".\r\n");
    EXPECT_FALSE(errorpending());
    // Success is reported through the same message text as errors, so both the text and the
    // missing error flag are checked.
    EXPECT_EQ(messagetext(), "Mail message has been sent");

    for (const char* line : {"Connecting to mail server...", "Reading connection string...",
                             "Sending HELO command...", "Sending VRFY command...", "Sending MAIL FROM command...",
                             "Sending RCPT TO command...", "Sending DATAcommand...", "Sending headers...",
                             "Sending data...", "Sending: >From the desk of Jane", "Sending final dot..."})
        EXPECT_TRUE(logged(line)) << line;
    EXPECT_TRUE(logged("Connected to " + server.hostport() + "/25"));
}

TEST_F(Smtp, AnEmptySubjectSendsNoSubjectLine)
{
    FakeScript s = script(dialogue());
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("250 Ok\r\n"));
    FakeServer server(s);
    use(server);
    sendsmtp(mail("No subject today", ""));
    ASSERT_TRUE(server.waitdone());
    // The text has no final line feed, so just one empty line comes before the dot, where a text
    // that ends in one gives two.
    EXPECT_EQ(server.received(), commands(dialogue()) + headers + "\r\nNo subject today\r\n\r\n.\r\n");
}

TEST_F(Smtp, RepliesThatLetTheDialogueGoOn)
{
    // A HELO answered 553 is taken as it is; a VRFY the server will not
    // answer for (252) or does not offer (500, 502) still lets mail go out.
    struct Case {
        std::size_t step;
        const char* reply;
    } cases[] = {{1, "553 you are not who you say"},
                 {2, "252 2.0.0 alice@campus.edu"},
                 {2, "500 5.5.2 command unrecognized"},
                 {2, "502 5.5.1 VRFY command is disabled"}};
    for (const Case& c : cases) {
        clearmessages();
        // A fresh list for each case, so a reply changed for one case does not carry over into the
        // next.
        std::vector<Exchange> steps = dialogue();
        steps[c.step].reply = c.reply;
        FakeScript s = script(steps);
        s.push_back(fake::until("\r\n.\r\n"));
        s.push_back(fake::send("250 Ok\r\n"));
        FakeServer server(s);
        use(server);
        sendsmtp(mail("hi\n"));
        ASSERT_TRUE(server.waitdone()) << c.reply;
        EXPECT_FALSE(errorpending()) << c.reply << ": " << messagetext().str();
        EXPECT_EQ(messagetext(), "Mail message has been sent") << c.reply;
    }
}

// Breaks the dialogue at each step in turn. The first digit of a reply is not enough: a greeting
// of 200 and a 251 to RCPT TO are refused too. A refused VRFY names the recipient, while the later
// commands name only themselves.
TEST_F(Smtp, EveryRefusalEndsTheDialogueWithItsMessage)
{
    struct Case {
        const char* name;
        std::size_t step;
        const char* reply;
        const char* message;
    } cases[] = {
        {"greeting", 0, "421 4.3.2 service not available", "Bad response from mail server"},
        {"greeting of another protocol", 0, "200 news server ready", "Bad response from mail server"},
        {"HELO", 1, "501 5.5.4 syntax", "Bad response from mail server: HELO"},
        {"VRFY unknown", 2, "550 5.1.1 <nobody>: Recipient address rejected", "Unknown recipient: alice@campus.edu"},
        {"VRFY ambiguous", 2, "553 ambiguous", "Unknown recipient: alice@campus.edu"},
        {"MAIL FROM", 3, "553 5.7.1 sender rejected", "Bad response from server: MAIL FROM"},
        {"RCPT TO", 4, "550 5.1.1 rejected", "Bad response from server: RCPT TO"},
        {"RCPT TO a 251", 4, "251 will forward", "Bad response from server: RCPT TO"},
        {"RCPT TO of a copy", 5, "550 5.1.1 rejected", "Bad response from server: RCPT TO"},
        {"DATA", 6, "554 5.5.1 no valid recipients", "Bad response from server: DATA"},
    };
    for (const Case& c : cases) {
        clearmessages();
        // One copy is included so that step 5 is the RCPT TO for bob and DATA moves to step 6.
        std::vector<Exchange> steps = dialogue({"bob@campus.edu"});
        FakeServer server(script(steps, c.step, c.reply));
        use(server);
        sendsmtp(mail("hi\n", "Lunch", {"bob@campus.edu"}));
        ASSERT_TRUE(server.waitdone()) << c.name;
        EXPECT_TRUE(errorpending()) << c.name;
        EXPECT_EQ(messagetext(), c.message) << c.name;
        // The refused command itself was sent, so it is counted; a later command or any mail text
        // would make the strings differ.
        EXPECT_EQ(server.received(), commands(steps, c.step)) << c.name << ": nothing after the refusal";
        EXPECT_TRUE(fe.messages.empty()) << c.name << ": pending, not shown at once";
    }
    // The log runs on over all the cases, so the line from the HELO case is still there.
    EXPECT_TRUE(logged("Response from mail server was 501 5.5.4 syntax"));
}

TEST_F(Smtp, AFinalRefusalGivesTheServersText)
{
    FakeScript s = script(dialogue());
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("550 No such user\r\n"));
    FakeServer server(s);
    use(server);
    sendsmtp(mail("hi\n"));
    EXPECT_TRUE(errorpending());
    // The reply code and the blank after it are cut off, so "550 No such user" leaves "No such
    // user".
    EXPECT_EQ(messagetext(), "Could not send mail: No such user");
}

TEST_F(Smtp, AServerOutOfReachOrGoneMidway)
{
    settings().mailhost = "127.0.0.1:" + std::to_string(FakeServer::closedport());
    sendsmtp(mail("hi\n"));
    EXPECT_EQ(messagetext(), "Cannot connect to mail server");

    clearmessages();
    std::vector<Exchange> steps = dialogue();
    // Ending at step 1 gives the greeting, the expected HELO and an empty reply. That reply is
    // taken off again and a close put in its place, so the connection ends just when the client
    // waits for its HELO answer.
    FakeScript s = script(steps, 1, "");
    s.pop_back();
    s.push_back(fake::close());
    FakeServer server(s);
    use(server);
    sendsmtp(mail("hi\n"));
    // A closed connection is reported like a bad reply to the command that was waiting.
    EXPECT_EQ(messagetext(), "Bad response from mail server: HELO");
}

TEST_F(Smtp, ContinuedRepliesAreReadToTheirLastLine)
{
    std::vector<Exchange> steps = dialogue();
    // A dash after the code means that more lines follow. A client that stopped at the first line
    // would take "220-rules apply" for the answer to HELO and be out of step from then on.
    steps[0].reply = "220-campus.edu welcome\r\n220-rules apply\r\n220 ready";
    steps[1].reply = "250-campus.edu\r\n250 hello";
    FakeScript s = script(steps);
    s.push_back(fake::until("\r\n.\r\n"));
    s.push_back(fake::send("250 Ok\r\n"));
    FakeServer server(s);
    use(server);
    sendsmtp(mail("hi\n"));
    EXPECT_EQ(messagetext(), "Mail message has been sent");
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

// A reply without end: a continued one stops at Cancel, one endless line at
// its cap; nothing more is sent and nothing written.
TEST_F(Smtp, AnEndlessReplyStops)
{
    struct Case {
        const char* name;
        FakeScript script;
        bool cancel;
        std::string sent;
        std::string error;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"GreetingWithoutEnd", {fake::flood("220-campus.edu welcome\r\n")}, true, "", "Sending mail cancelled", {}},
        {"HeloReplyWithoutEnd",
         {fake::send("220 ready\r\n"), fake::expect("HELO pc7.campus"), fake::flood("250-more\r\n")},
         true,
         "HELO pc7.campus\r\n",
         "Sending mail cancelled",
         {}},
        {"OneEndlessGreetingLine", {fake::flood("220 x")}, false, "", "Bad response from mail server",
         {sockstream::overlongmessage().str()}},
    };
    Outgoing m = mail("hi\n");
    const std::vector<std::string> before = hostile::written();
    for (const Case& c : cases) {
        clearmessages();
        fe.messages.clear();
        FakeServer server(c.script);
        use(server);
        if (c.cancel) {
            hostile::Presser presser(server);
            sendsmtp(m);
            auto stopped = presser.since();
            EXPECT_LT(stopped.count(), hostile::stoplimitms) << c.name;
        } else {
            sendsmtp(m);
        }
        EXPECT_EQ(messagetext().str(), c.error) << c.name;
        EXPECT_TRUE(errorpending()) << c.name;
        EXPECT_EQ(fe.messages, c.shown) << c.name;
        EXPECT_EQ(cancel::pressed(), c.cancel) << c.name << ": Cancel stands until the next command";
        cancel::reset();
        EXPECT_EQ(server.received(), c.sent) << c.name;
        EXPECT_EQ(hostile::written(), before) << c.name;
    }
}

TEST(CopyAddresses, SplitAtCommasWithBlanksAndEmptiesDropped)
{
    // The commas give five pieces: " bob@x", "carol@y ", an empty one, one with a tab around
    // dave@z, and a blank one. Trimming leaves three addresses, in their order.
    std::vector<String> got = copyaddresses(" bob@x,carol@y ,, \t dave@z , ");
    EXPECT_EQ(got, (std::vector<String>{"bob@x", "carol@y", "dave@z"}));
    EXPECT_TRUE(copyaddresses("").empty());
    EXPECT_TRUE(copyaddresses("  ").empty());
}

TEST_F(Smtp, AReplyCutShortIsNoSuccess)
{
    struct Case {
        const char* name;
        std::string finalreply;
        FakeStep end;
    };
    const Case cases[] = {
        {"closed after 250-", "250-2.0.0 Ok\r\n", fake::close()},
        {"closed inside the last line", "250-2.0.0 Ok\r\n250 queu", fake::close()},
        {"reset after 250-", "250-2.0.0 Ok\r\n", fake::reset()},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeScript s = script(dialogue());
        s.push_back(fake::until("\r\n.\r\n"));
        s.push_back(fake::send(c.finalreply));
        s.push_back(c.end);
        FakeServer server(s);
        use(server);
        sendsmtp(mail("hi\n"));
        EXPECT_TRUE(errorpending()) << c.name;
        EXPECT_EQ(messagetext(), "Could not send mail: 2.0.0 Ok") << c.name;
        EXPECT_EQ(server.accepted(), 1u) << c.name << ": a message the server may hold is not sent twice";
    }
}

TEST_F(Smtp, ADroppedConnectionIsOpenedAfreshOnce)
{
    struct Case {
        const char* name;
        FakeScript first;
        // What the first connection received.
        std::string sent;
    };
    std::vector<Exchange> steps = dialogue();
    const Case cases[] = {
        {"closing reply to HELO", {fake::send("220 ready\r\n"), fake::closing("421 4.4.2 Timeout")}, "HELO pc7.campus\r\n"},
        {"closed at VRFY", then(script({steps[0], steps[1]}), {fake::closeafter(1)}), commands(steps, 2)},
        {"closing reply to the final dot",
         then(script(steps), {fake::until("\r\n.\r\n"), fake::send("421 4.3.0 Try again\r\n"), fake::close()}),
         ""},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeScript again = script(steps);
        again.push_back(fake::until("\r\n.\r\n"));
        again.push_back(fake::send("250 Ok\r\n"));
        FakeServer server({c.first, again}, {});
        use(server);
        sendsmtp(mail("hi\n"));
        EXPECT_FALSE(errorpending()) << c.name << ": " << messagetext().str();
        EXPECT_EQ(messagetext(), "Mail message has been sent") << c.name;
        ASSERT_TRUE(server.waitdone()) << c.name;
        if (!c.sent.empty()) {
            EXPECT_EQ(server.received(0), c.sent) << c.name;
        }
        // The new connection goes through the whole dialogue from its start.
        EXPECT_EQ(server.received(1).substr(0, commands(steps).size()), commands(steps)) << c.name;
        EXPECT_EQ(server.failures(), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(Smtp, AServerThatDropsEveryConnectionIsToldOnce)
{
    FakeScript dropping = {fake::send("220 ready\r\n"), fake::closing("421 4.4.2 Timeout")};
    FakeServer server({dropping, dropping, dropping}, {});
    use(server);
    sendsmtp(mail("hi\n"));
    EXPECT_EQ(messagetext(), "Bad response from mail server: HELO");
    EXPECT_EQ(server.accepted(), 2u) << "one new connection, no more";
    EXPECT_TRUE(fe.messages.empty()) << "pending, not shown at once";
}
