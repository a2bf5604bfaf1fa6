#include "imap/imapreply.h"

#include <string>

#include <gtest/gtest.h>

namespace {

ImapResponse parsed(std::string_view bytes, ImapRead expected = ImapRead::ok)
{
    ImapResponse r;
    ImapRead failure = ImapRead::ok;
    const std::size_t used = parseresponse(bytes, r, failure);
    EXPECT_EQ(failure, expected) << bytes;
    if (expected == ImapRead::ok) {
        EXPECT_EQ(used, bytes.size()) << bytes;
    }
    return r;
}

}

TEST(ImapReply, StatusResponsesKeepTheirTextWholeAndName)
{
    struct Case {
        const char* bytes;
        const char* tag;
        const char* status;
        const char* text;
        const char* code;
    } cases[] = {
        {"* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n", "*", "OK", "[CAPABILITY IMAP4rev1 STARTTLS] ready", "CAPABILITY"},
        {"a1 ok [READ-WRITE] SELECT done\r\n", "a1", "OK", "[READ-WRITE] SELECT done", "READ-WRITE"},
        {"a2 NO [AUTHENTICATIONFAILED] (bad \"pass\" {3}\r\n", "a2", "NO", "[AUTHENTICATIONFAILED] (bad \"pass\" {3}", "AUTHENTICATIONFAILED"},
        {"* BYE\r\n", "*", "BYE", "", ""},
        {"+ \r\n", "+", "", "", ""},
        {"+ UGFzc3dvcmQ6\r\n", "+", "", "UGFzc3dvcmQ6", ""},
    };
    for (const auto& c : cases) {
        const auto r = parsed(c.bytes);
        EXPECT_EQ(r.tag, c.tag) << c.bytes;
        EXPECT_EQ(r.status, c.status) << c.bytes;
        EXPECT_EQ(r.text, c.text) << c.bytes;
        EXPECT_EQ(r.code(), c.code) << c.bytes;
        EXPECT_TRUE(r.values.empty()) << c.bytes;
    }
}

TEST(ImapReply, AFetchWithNestedListsQuotedStringsNilAndLiteralsReadsWhole)
{
    const std::string bytes =
        "* 12 FETCH (UID 40 FLAGS (\\Seen \\Answered) RFC822.SIZE 2048 ENVELOPE (\"Mon, 6 Sep 1993\" "
        "{11}\r\nCaf\xc3\xa9 \"x\"\r\n ((\"Ada \\\"L\\\"\" NIL \"ada\" \"campus\")) NIL NIL NIL NIL NIL NIL \"<id@x>\") "
        "BODY[HEADER.FIELDS (FROM DATE)] {5}\r\nab\r\nc)\r\n";
    const auto r = parsed(bytes);
    ASSERT_EQ(r.values.size(), 3u);
    EXPECT_EQ(r.values[0].number(), 12);
    EXPECT_EQ(r.name(), "FETCH");
    const auto& attrs = r.values[2];
    ASSERT_TRUE(attrs.islist());
    EXPECT_EQ(attrs.find("uid")->number(), 40);
    ASSERT_EQ(attrs.find("FLAGS")->items.size(), 2u);
    EXPECT_TRUE(attrs.find("FLAGS")->items[0].isatom("\\seen"));
    EXPECT_EQ(attrs.find("RFC822.SIZE")->number(), 2048);
    const auto& env = *attrs.find("ENVELOPE");
    ASSERT_EQ(env.items.size(), 10u);
    EXPECT_EQ(env.items[1].str(), "Caf\xc3\xa9 \"x\"\r\n");
    EXPECT_EQ(env.items[2].items[0].items[0].str(), "Ada \"L\"");
    EXPECT_EQ(env.items[2].items[0].items[1].kind, ImapValue::Kind::nil);
    EXPECT_EQ(env.items[9].str(), "<id@x>");
    ASSERT_NE(attrs.find("BODY[HEADER.FIELDS (FROM DATE)]"), nullptr);
    EXPECT_EQ(attrs.find("BODY[HEADER.FIELDS (FROM DATE)]")->str(), "ab\r\nc");
}

TEST(ImapReply, BrokenCutShortAndOversizedResponsesAreRefused)
{
    const std::string deep = "* LIST " + std::string(100, '(') + std::string(100, ')') + "\r\n";
    struct Case {
        std::string bytes;
        ImapRead why;
    } cases[] = {
        {"* 1 FETCH (UID 4\r\n", ImapRead::broken},          // list never closed
        {"* 1 FETCH (UID 4))\r\n", ImapRead::broken},        // one ")" too many
        {"* LIST () \"/\" \"INBOX\r\n", ImapRead::broken},   // quote never closed
        {"* 1 FETCH (BODY[] {10}\r\nabc", ImapRead::closed}, // literal cut short
        {"* 1 FETCH (BODY[] {x}\r\n", ImapRead::broken},
        {"* 1 FETCH (BODY[] {5} more\r\n", ImapRead::broken}, // a literal ends its line
        {"* 1 FETCH (BODY[] {2147483648}\r\n", ImapRead::toolong},
        {"* 1 FETCH (BODY[] {2000000}\r\n", ImapRead::toolong}, // no file to spool to
        {"a3 FETCH (UID 1)\r\n", ImapRead::broken},           // data is never tagged
        {deep, ImapRead::broken},
        {"* 1 FETCH (UID 1)", ImapRead::closed},              // no line end yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        parsed(c.bytes, c.why);
    }
}

TEST(ImapReply, ArgumentsAreQuotedOrSentAsLiteralsSoNoByteChangesTheCommand)
{
    struct Case {
        const char* text;
        const char* wire;
        bool literal;
    } cases[] = {
        {"INBOX", "INBOX", false},
        {"Lists/campus", "Lists/campus", false},
        {"", "\"\"", false},
        {"My Mail", "\"My Mail\"", false},
        {"pa\"ss\\word", "\"pa\\\"ss\\\\word\"", false},
        {"a*", "\"a*\"", false},
        {"line\r\nA2 DELETE INBOX", "{21}\r\nline\r\nA2 DELETE INBOX", true},
        {"caf\xc3\xa9", "{5}\r\ncaf\xc3\xa9", true},
    };
    for (const auto& c : cases) {
        bool literal = !c.literal;
        EXPECT_EQ(imapquoted(c.text, literal), c.wire) << c.text;
        EXPECT_EQ(literal, c.literal) << c.text;
    }
}
