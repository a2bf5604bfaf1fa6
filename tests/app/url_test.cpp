#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/families.h"
#include "app/url.h"
#include "engine/family.h"
#include "tests/support/casenames.h"

namespace {

using casenames::PrintTo;

// An address that opens, and what it opens: descriptor, then the search
// words (gopher) or the news server (news).
struct Opens {
    const char* name;
    std::string url;
    std::string scheme;
    std::string descriptor;
    // Left empty unless the address carries search words or names a news server. It is compared
    // for every row, so the ftp rows also check that words stays empty.
    std::string extra = "";
    // Expected true for ftp addresses whose path is missing or ends in a slash; "/pub/README" is a
    // file and stays false.
    bool directory = false;
};

class UrlOpens : public testing::TestWithParam<Opens> {};

TEST_P(UrlOpens, ReadsAs)
{
    const Opens& c = GetParam();
    Url url = readurl(c.url);
    ASSERT_TRUE(url.ok()) << url.error.str();
    EXPECT_EQ(url.scheme.str(), c.scheme);
    EXPECT_EQ(url.descriptor.str(), c.descriptor);
    EXPECT_EQ((c.scheme == "gopher" ? url.words : url.server).str(), c.extra);
    EXPECT_EQ(url.directory, c.directory);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlOpens, testing::Values(
    Opens{"GopherRootWithSlash", "gopher://campus.example/", "gopher",
          "1Gopher -- campus.example\t\tcampus.example\t70"},
    Opens{"GopherRootWithoutSlash", "gopher://campus.example", "gopher",
          "1Gopher -- campus.example\t\tcampus.example\t70"},
    Opens{"GopherMenuTypeOnly", "gopher://campus.example:7070/1", "gopher",
          "1Gopher -- campus.example\t\tcampus.example\t7070"},
    Opens{"GopherDocument", "gopher://127.0.0.1:8337/0/files/readme.txt", "gopher",
          "0readme.txt\t/files/readme.txt\t127.0.0.1\t8337"},
    Opens{"GopherSelectorRepeatsItsType", "gopher://h/00/notes", "gopher", "0notes\t0/notes\th\t70"},
    Opens{"GopherPercentDecoded", "gopher://h/1/My%20Files/caf%C3%a9/", "gopher",
          "1caf\xC3\xA9\t/My Files/caf\xC3\xA9/\th\t70"},
    Opens{"GopherTypeItselfEncoded", "gopher://h/%31/menu", "gopher", "1menu\t/menu\th\t70"},
    Opens{"GopherSearchWithWords", "gopher://h/7/search%09opening%20hours", "gopher",
          "7search\t/search\th\t70", "opening hours"},
    Opens{"GopherSearchWithoutWords", "gopher://h/7/search", "gopher", "7search\t/search\th\t70"},
    Opens{"GopherPlusItem", "gopher://h/0/doc%09%09+", "gopher", "0doc\t/doc\th\t70\t+"},
    Opens{"GopherPlusQuery", "gopher://h/0/book%09%09?", "gopher", "0book\t/book\th\t70\t?"},
    Opens{"GopherSchemeAndHostInCapitals", "GOPHER://Campus.Example/", "gopher",
          "1Gopher -- Campus.Example\t\tCampus.Example\t70"},
    Opens{"GophersCarriesTheSchemeInTheHostField", "gophers://h:7443/0/doc", "gophers",
          "0doc\t/doc\tgophers://h\t7443"},
    Opens{"GophersRoot", "gophers://h", "gophers", "1Gopher -- h\t\tgophers://h\t70"},
    Opens{"NntpsServerKeepsTheScheme", "nntps://news.example/comp.ai", "nntps", "comp.ai\tcomp.ai\t\t0",
          "nntps://news.example"},
    Opens{"NntpsOtherPort", "nntps://news.example:8563/comp.ai", "nntps", "comp.ai\tcomp.ai\t\t0",
          "nntps://news.example:8563"},
    Opens{"GopherBlanksAroundIgnored", "  gopher://h/1/x  ", "gopher", "1x\t/x\th\t70"},
    Opens{"GopherEmptyPortIsTheUsualOne", "gopher://h:/1/x", "gopher", "1x\t/x\th\t70"},
    Opens{"GopherLeadingZerosInPort", "gopher://h:0070/1/x", "gopher", "1x\t/x\th\t70"},
    Opens{"FtpRoot", "ftp://ftp.example", "ftp",
          "FTP to ftp.example\tftp.example@/\tftp.example\t21", "", true},
    Opens{"FtpDirectory", "ftp://ftp.example/pub/", "ftp",
          "FTP to ftp.example\tftp.example@/pub/\tftp.example\t21", "", true},
    Opens{"FtpFile", "ftp://ftp.example/pub/README", "ftp",
          "FTP to ftp.example\tftp.example@/pub/README\tftp.example\t21"},
    Opens{"FtpSiteCarriesItsPort", "ftp://127.0.0.1:8021/pub/a%20b.txt", "ftp",
          "FTP to 127.0.0.1:8021\t127.0.0.1:8021@/pub/a b.txt\t127.0.0.1:8021\t21"},
    Opens{"FtpUsualPortLeftOut", "ftp://ftp.example:21/", "ftp",
          "FTP to ftp.example\tftp.example@/\tftp.example\t21", "", true},
    Opens{"FtpUser", "ftp://ada@ftp.example:2121/home/", "ftp",
          "FTP to ada@ftp.example:2121\tada@ftp.example:2121@/home/\tada@ftp.example:2121\t21", "", true},
    Opens{"NewsGroup", "news:comp.lang.c", "news", "comp.lang.c\tcomp.lang.c\t\t0"},
    Opens{"NewsAllGroups", "news:*", "news", "*\t*\t\t0"},
    Opens{"NewsGroupsUnderAPrefix", "news:comp.*", "news", "comp.*\tcomp.*\t\t0"},
    Opens{"NntpWithServer", "nntp://news.example/campus.general", "nntp",
          "campus.general\tcampus.general\t\t0", "news.example"},
    Opens{"NntpServerWithPort", "nntp://127.0.0.1:8119/campus.general/", "nntp",
          "campus.general\tcampus.general\t\t0", "127.0.0.1:8119"},
    Opens{"NntpUsualPortLeftOut", "nntp://news.example:119/a.b", "nntp", "a.b\ta.b\t\t0", "news.example"},
    Opens{"NewsWithServer", "news://news.example/a.b", "news", "a.b\ta.b\t\t0", "news.example"}),
    CaseName());

// An address that cannot be opened, and the words its error must hold.
struct Refused {
    const char* name;
    std::string url;
    // Just a part of the expected message, so the wording around it may change without touching
    // the row.
    std::string error;
};

class UrlRefused : public testing::TestWithParam<Refused> {};

TEST_P(UrlRefused, SaysWhy)
{
    const Refused& c = GetParam();
    Url url = readurl(c.url);
    EXPECT_FALSE(url.ok());
    EXPECT_NE(url.error.str().find(c.error), std::string::npos) << url.error.str();
    EXPECT_TRUE(url.descriptor.empty());
    // Holds for long input too: the row with 3000 nines as its port expects the number cut short
    // and ended with "...".
    EXPECT_LT(url.error.length(), 200) << "a message, not an echo of the input";
}

INSTANTIATE_TEST_SUITE_P(Table, UrlRefused, testing::Values(
    Refused{"Empty", "", "begins with none of gopher:, gophers:, ftp:, mailto:, imap:, imaps:, news:, nntp: and nntps:"},
    Refused{"NoScheme", "campus.example/1/menu", "begins with none of"},
    Refused{"OtherScheme", "http://campus.example/", "cannot open http: addresses"},
    Refused{"FileScheme", "file:///etc/passwd", "cannot open file: addresses"},
    Refused{"GopherWithoutSlashes", "gopher:campus.example", "A gopher: address begins with gopher://"},
    Refused{"GopherNoHost", "gopher:///1/menu", "names no host"},
    Refused{"GopherHostWithBlank", "gopher://campus example/", "is not a host name"},
    Refused{"GopherHostEncoded", "gopher://h%0d%0aost/", "is not a host name"},
    Refused{"GopherHostIPv6", "gopher://[::1]/", "is not a host name"},
    Refused{"GopherHostLikeAnOption", "gopher://-oProxyCommand/", "is not a host name"},
    Refused{"GopherUser", "gopher://user@h/", "names a user"},
    Refused{"PortZero", "gopher://h:0/", "There is no port \"0\""},
    Refused{"PortTooBig", "gopher://h:65536/", "There is no port \"65536\""},
    Refused{"PortHuge", "gopher://h:" + std::string(3000, '9') + "/", "There is no port \"9999999999999999...\""},
    Refused{"PortNegative", "gopher://h:-70/", "is not a number"},
    Refused{"PortNotANumber", "gopher://h:gopher/", "is not a number"},
    Refused{"RawLineFeed", "gopher://h/1/a\nb", "control character"},
    Refused{"RawCarriageReturn", "ftp://h/a\rRETR b", "control character"},
    Refused{"RawNul", std::string("gopher://h/1/a\0b", 16), "control character"},
    Refused{"RawTab", "gopher://h/1/a\tb", "control character"},
    Refused{"EncodedLineFeedInSelector", "gopher://h/1/a%0a/etc", "control character"},
    Refused{"EncodedCrLfInFtpPath", "ftp://h/pub%0D%0ADELE%20x", "control character"},
    Refused{"EncodedNulInSelector", "gopher://h/0/a%00b", "control character"},
    Refused{"EncodedEscape", "gopher://h/0/a%1b[2J", "control character"},
    Refused{"BrokenEscapeAtEnd", "gopher://h/0/a%4", "broken %-escape"},
    Refused{"BrokenEscapeNotHex", "gopher://h/0/a%zz", "broken %-escape"},
    Refused{"LonePercent", "gopher://h/0/100%", "broken %-escape"},
    Refused{"TelnetSession", "gopher://h/8/bbs", "cannot open Gopher items of type 8."},
    Refused{"InformationLine", "gopher://h/iWelcome", "cannot open Gopher items of type i."},
    Refused{"TabAsType", "gopher://h/%09x", "no type of Gopher item"},
    Refused{"ThreeTabs", "gopher://h/7/s%09w%09+%09more", "more than two tabs"},
    Refused{"WordsForAMenu", "gopher://h/1/menu%09words", "Only a search (type 7)"},
    Refused{"TooLong", "gopher://h/0/" + std::string(65536, 'a'), "up to 4096 bytes"},
    Refused{"JustTooLong", "gopher://h/0/" + std::string(maxurllength - 12, 'a'), "up to 4096 bytes"},
    Refused{"FtpWithPassword", "ftp://root:secret@h/", "carries a password"},
    Refused{"FtpEmptyUser", "ftp://@h/", "is not a name WinMorlo logs in with"},
    Refused{"FtpUserWithSpace", "ftp://a%20b@h/", "is not a name WinMorlo logs in with"},
    Refused{"FtpUserNoHost", "ftp://ada@/", "names no host"},
    Refused{"GopherWithUser", "gopher://ada@h/1/", "names a user"},
    Refused{"FtpNoHost", "ftp:///pub/", "names no host"},
    Refused{"FtpWithoutSlashes", "ftp:h/pub", "A ftp: address begins with ftp://"},
    Refused{"NewsNoGroup", "news:", "names no newsgroup"},
    Refused{"NewsArticleById", "news:1234@campus.example", "not single articles"},
    Refused{"NewsBadGroup", "news:comp lang", "is not a group name"},
    Refused{"NewsFlagInGroup", "news:[sub", "is not a group name"},
    Refused{"NewsWildcardInside", "news:comp.*.c", "is not a group name"},
    Refused{"NewsEncodedLineFeed", "news:a%0aGROUP%20b", "control character"},
    Refused{"NntpNoGroup", "nntp://news.example", "names no newsgroup"},
    Refused{"NntpArticleNumber", "nntp://news.example/a.b/12", "not single articles"},
    Refused{"NntpPortTooBig", "nntp://news.example:119119/a.b", "There is no port"},
    Refused{"MailtoLineBreakInRecipient", "mailto:a@b%0d%0aDATA", "control character"},
    Refused{"MailtoLineBreakInSubject", "mailto:a@b?subject=x%0AFrom:%20boss", "control character"},
    Refused{"MailtoTabInCopies", "mailto:a@b?cc=c@d%09e", "control character"},
    Refused{"MailtoNulInBody", "mailto:a@b?body=x%00y", "control character"},
    Refused{"MailtoBrokenEscape", "mailto:a@b?subject=100%", "broken %-escape"}),
    CaseName());

// The other side of the limit from the "JustTooLong" row: exactly maxurllength bytes must be
// accepted.
TEST(UrlLength, LongestAddressIsStillRead)
{
    std::string url = "gopher://h/0/";
    // size() is still 13 here, the length of the prefix, so the padding brings the whole to
    // maxurllength. Taking it from the string keeps this right if the prefix changes.
    url += std::string(maxurllength - url.size(), 'a');
    EXPECT_TRUE(readurl(url).ok());
}

// A scheme is one row of a family's table: once plugged in, readurl hands
// what follows its colon to the row's reader and names it among the schemes
// it opens; unplugged, it is refused again.
Url readtest(std::string_view rest)
{
    Url url;
    url.descriptor = String(rest);
    return url;
}

TEST(UrlSchemes, ComeFromTheFamilyTables)
{
    static constexpr SchemeRow rows[] = {{"wm-test", readtest}};
    unplugall();
    plugin(Family{.schemes = rows});
    Url url = readurl("WM-Test:some/thing");
    EXPECT_TRUE(url.ok()) << url.error.str();
    EXPECT_EQ(url.scheme.str(), "wm-test");
    EXPECT_EQ(url.descriptor.str(), "some/thing");
    EXPECT_NE(readurl("gopher://h/").error.str().find("it opens wm-test: ones"), std::string::npos);
    unplugall();
    plugfamilies();
    EXPECT_NE(readurl("wm-test:x").error.str().find("cannot open wm-test: addresses"), std::string::npos);
    EXPECT_TRUE(readurl("gopher://h/").ok());
}

struct Mail {
    const char* name;
    std::string url;
    // Given in the order recipient, subject, copies, body; an empty string means that the field
    // must stay empty.
    MailFields fields;
};

class MailtoFills : public testing::TestWithParam<Mail> {};

TEST_P(MailtoFills, TheForm)
{
    const Mail& c = GetParam();
    Url url = readurl(c.url);
    ASSERT_TRUE(url.ok()) << url.error.str();
    EXPECT_EQ(url.scheme.str(), "mailto");
    EXPECT_EQ(url.mail.to.str(), c.fields.to.str());
    EXPECT_EQ(url.mail.subject.str(), c.fields.subject.str());
    EXPECT_EQ(url.mail.copies.str(), c.fields.copies.str());
    EXPECT_EQ(url.mail.body.str(), c.fields.body.str());
}

// The first recipient found stays in to; further ones, from the path, to= or cc=, join the copies
// in order, so "a@h,%20b@h?to=c@h&cc=d@h,e@h&cc=f@h" leaves a@h and five copies. Empty entries are
// skipped, as in "to=,a@h". Fields are split at & before decoding, which lets "%26" stand inside a
// subject. In the body CR LF, CR and LF each become one "\n" and a tab is kept, though copies
// refuse a tab. Fields such as bcc are dropped without an error.
INSTANTIATE_TEST_SUITE_P(Table, MailtoFills, testing::Values(
    Mail{"RecipientOnly", "mailto:ada@campus.example", {"ada@campus.example", "", "", ""}},
    Mail{"NothingFilledIn", "mailto:", {"", "", "", ""}},
    Mail{"SubjectAndCopies", "mailto:ada@campus.example?subject=Study%20room&cc=grace@campus.example",
         {"ada@campus.example", "Study room", "grace@campus.example", ""}},
    Mail{"FieldNamesInAnyCase", "MAILTO:ada@h?Subject=Hi&CC=b@h", {"ada@h", "Hi", "b@h", ""}},
    Mail{"PlusIsAPlus", "mailto:ada+lists@h?subject=1+1", {"ada+lists@h", "1+1", "", ""}},
    Mail{"FurtherRecipientsBecomeCopies", "mailto:a@h,%20b@h?to=c@h&cc=d@h,e@h&cc=f@h",
         {"a@h", "", "b@h, c@h, d@h, e@h, f@h", ""}},
    Mail{"RecipientOnlyInAField", "mailto:?to=,a@h", {"a@h", "", "", ""}},
    Mail{"OnlyAFieldNoRecipient", "mailto:?to=a@h&subject=x", {"a@h", "x", "", ""}},
    Mail{"BodyLineBreaks", "mailto:a@h?body=line%20one%0D%0Aline%20two%0Dthree%0Afour%09tabbed",
         {"a@h", "", "", "line one\nline two\nthree\nfour\ttabbed"}},
    Mail{"UnknownFieldsLeftOut", "mailto:a@h?bcc=spy@h&in-reply-to=%3Cx@h%3E&subject=s",
         {"a@h", "s", "", ""}},
    Mail{"AmpersandInsideAValue", "mailto:a@h?subject=fish%26chips", {"a@h", "fish&chips", "", ""}},
    Mail{"FieldWithoutValue", "mailto:a@h?subject&cc=", {"a@h", "", "", ""}}),
    CaseName());

}
