#include <gtest/gtest.h>

#include <string>

#include "mime/columns.h"
#include "mime/headertext.h"
#include "mime/outgoingtext.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

TEST(HeaderText, EncodedWordsAndEightBitTextDecodeToOneLine)
{
    struct Case {
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"Lunch at noon", "Lunch at noon"},
        {"=?UTF-8?Q?Caf=C3=A9?=", "Café"},
        {"=?utf-8?b?w5xiZXI=?= =?utf-8?b?IGFsbGVz?=", "Über alles"},
        {"Re: =?ISO-8859-1?Q?Cr=E8me?= again", "Re: Crème again"},
        {"=?windows-1252?Q?=80_5?=", "€ 5"},
        {"=?x-unknown?Q?abc?=", "abc"},
        {"=?utf-8?q?a?= =?utf-8?q?_b?=  =?utf-8?b?w5xi?= =?utf-8?b?ZXI=?= \t=?utf-8?b?IGFsbGVz?= end", "a bÜber alles end"},
        {"raw caf\xc3\xa9", "raw café"},
        {"raw caf\xe9", "raw café"},
        {"=?UTF-8?Q?a=0D=0Ab=1Bc?=", "a  b c"},
        {"tab\there", "tab\there"},
        {"bell\x07", "bell "},
        {"a =?broken", "a =?broken"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodedheader(c.raw), c.shown) << c.raw;
        String inplace(c.raw);
        decodeheader(inplace);
        EXPECT_EQ(inplace, c.shown) << c.raw;
    }
}

TEST(HeaderText, OnlyTextBeyondAsciiIsEncoded)
{
    EXPECT_EQ(encodedheader("Lunch at noon"), "Lunch at noon");
    String encoded = encodedheader("Café au lait");
    EXPECT_EQ(encoded.str().find("=?UTF-8?"), 0u) << encoded.str();
    EXPECT_EQ(decodedheader(encoded), "Café au lait");
}

TEST(Columns, RowsCountCharactersNotBytes)
{
    struct Case {
        std::string text;
        std::size_t width;
        std::string row;
    };
    const Case cases[] = {
        {"Alice", 8, "Alice   "},
        {"René", 6, "René  "},
        {"Ünïcödé names here", 7, "Ünïcödé"},
        {"日本語のテキスト", 3, "日本語"},
        {"emoji 😀 x", 8, "emoji 😀 "},
        {"bad \xff\xfe byte", 7, "bad \xff\xfe "},
        {"cut \xc3", 6, "cut \xc3 "},
        {"", 3, "   "},
    };
    for (const Case& c : cases) {
        std::string out = "[";
        appendcolumns(out, c.text, c.width);
        EXPECT_EQ(out, "[" + c.row) << c.text;
    }
}

TEST(OutgoingTextTest, AsciiGoesAsItIsAndOtherTextAsUtf8Mime)
{
    TempDir dir;
    writefile("ascii", "Hello\r\nthere\n");
    OutgoingText plain("ascii", "Lunch");
    EXPECT_TRUE(plain.ascii());
    EXPECT_EQ(plain.subject(), "Lunch");
    EXPECT_TRUE(plain.mimeheaders(true).empty());
    String same = plain.bodyfile(false);
    EXPECT_EQ(readfile(same.str()), "Hello\r\nthere\n");

    writefile("utf8", "Grüße,\r\nline = sign and a very long line that goes beyond seventy-six characters of width\n");
    OutgoingText text("utf8", "Köln");
    EXPECT_FALSE(text.ascii());
    EXPECT_EQ(decodedheader(text.subject()), "Köln");
    EXPECT_EQ(text.mimeheaders(false), (std::vector<String>{"MIME-Version: 1.0",
                                                            "Content-Type: text/plain; charset=UTF-8",
                                                            "Content-Transfer-Encoding: quoted-printable"}));
    EXPECT_EQ(text.mimeheaders(true).back(), "Content-Transfer-Encoding: 8bit");
    EXPECT_EQ(readfile(text.bodyfile(true).str()),
              "Grüße,\nline = sign and a very long line that goes beyond seventy-six characters of width\n");
    EXPECT_EQ(readfile(text.bodyfile(false).str()),
              "Gr=C3=BC=C3=9Fe,\nline =3D sign and a very long line that goes beyond seventy-six characters =\n"
              "of width\n");

    writefile("latin1", "caf\xe9\n");
    EXPECT_EQ(readfile(OutgoingText("latin1", "").bodyfile(true).str()), "café\n")
        << "bytes that are not UTF-8 are taken as Windows-1252";
    EXPECT_FALSE(OutgoingText("missing", "").readable());
    EXPECT_TRUE(OutgoingText("missing", "").bodyfile(true).empty());
}
