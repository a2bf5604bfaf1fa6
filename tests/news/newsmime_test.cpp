#include <regex>
#include <sstream>

#include "news/newsgroup.h"
#include "news/newsnote.h"
#include "tests/news/newsfixture.h"
#include "mime/headertext.h"
#include "tests/support/mimefixtures.h"

using namespace newsscript;

namespace {

// The article reply for a message as a file holds it: its lines, dot-stuffed.
std::vector<std::string> articlelines(int n, const std::string& message)
{
    std::vector<std::string> lines{"220 " + std::to_string(n) + " <m" + std::to_string(n) + "@campus> article"};
    std::istringstream in(message);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.starts_with(".") ? "." + line : line);
    lines.push_back(".");
    return lines;
}

std::string withoutids(const std::string& sent)
{
    return std::regex_replace(sent, std::regex("Message-ID: <[^>]*>"), "Message-ID: <ID>");
}

}

TEST_F(NewsTest, ArticlesShowAsTheirAuthorsWroteThem)
{
    for (std::size_t i = 0; i < mimefixtures().size(); ++i) {
        const MimeFixture& c = mimefixtures()[i];
        int n = static_cast<int>(i) + 1;
        FakeServer server(script({
            ask("GROUP comp.ai", {"211 9 1 9 comp.ai"}),
            ask("ARTICLE " + std::to_string(n), articlelines(n, c.message)),
        }));
        use(server);
        {
            NNTPCxn* cxn = getnewscxn();
            NewsNote note(nullptr, "comp.ai", n, "key", cxn);
            releasenewscxn(cxn);
            ASSERT_TRUE(note.fetch(true)) << c.name;
            std::string shown = readfile(note.filename().str());
            std::string top = "Note " + std::to_string(n) + " in newsgroup comp.ai\nFrom: " + c.from;
            EXPECT_EQ(shown.rfind(top, 0), 0u) << shown;
            std::string rest = "\nSubject: " + c.subject + "\n\n" + c.shown;
            EXPECT_TRUE(shown.ends_with(rest)) << c.name << ":\n" << shown;
            // Body lines that look like a header count too: the attached
            // message's header names the author a follow-up quotes.
            bool nested = c.message.find("message/rfc822") != std::string::npos;
            EXPECT_EQ(note.subject(), nested ? "Menü" : c.subject);
            EXPECT_EQ(note.from().str().rfind(nested ? "Inner Sender" : c.from, 0), 0u) << note.from().str();
        }
        resetnews();
    }
}

// Threads gather by the subject as shown, and their rows keep 40 columns of
// characters whatever their bytes.
TEST_F(NewsTest, ThreadRowsAreDecodedAndKeepTheirColumns)
{
    newsrcfile("comp.ai: 0\n");
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 3 101 103 comp.ai"}),
        ask("XHDR Subject 101-103", {"221 Subject fields follow", "101 =?UTF-8?Q?Caf=C3=A9_=C3=A0_Z=C3=BCrich?=",
                                     "102 Re: =?ISO-8859-1?Q?Caf=E9_=E0_Z=FCrich?=", "103 Men\xfc", "."}),
    }));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    ASSERT_EQ(group->current(nocommand()), group);
    EXPECT_EQ(fe.active()->rows,
              (std::vector<std::string>{" Café à Zürich" + std::string(27, ' ') + "   2 notes",
                                        " Menü" + std::string(36, ' ') + "   1 note"}));
}

// A post beyond ASCII goes as UTF-8 in 8 bits with its subject in encoded
// words; a follow-up quotes the decoded text of the article.
TEST_F(NewsTest, PostsAndFollowUpsBeyondAsciiGoAsUtf8Mime)
{
    User& u = user();
    u.loggedin = true;
    u.fullname = "Ada Lovelace";
    u.email = "ada@campus";
    newsrcfile("comp.ai: 0\n");
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 1 1 1 comp.ai"}),
        ask("POST", {"340 send article"}),
        {fake::until("\r\n.\r\n"), fake::send("240 article posted\r\n")},
        // Posted, the group takes its range afresh.
        ask("GROUP comp.ai", {"211 2 1 2 comp.ai"}),
        ask("ARTICLE 1", articlelines(1, mimefixtures()[0].message)),
        ask("POST", {"340 send article"}),
        {fake::until("\r\n.\r\n"), fake::send("240 article posted\r\n")},
    }));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    fe.answerform({1, {"Grüße", ""}, "Schöne Grüße\n.aus Köln\n"});
    fe.answerconfirm(true);
    group->write(nocommand());
    EXPECT_EQ(fe.statuses.back(), "Message posted");

    auto* note = new NewsNote(nullptr, "comp.ai", 1, "Café au lait", group->cxn());
    shown(std::unique_ptr<NewsNote>(note));
    std::string quoted;
    fe.onform = [&quoted](const Form& form) { quoted = readfile(form.fields.back().value->str()); };
    fe.answerconfirm(true);
    fe.answerform({1, {}, std::nullopt});
    fe.answerconfirm(true);
    note->followup(nocommand());
    EXPECT_EQ(quoted, "In note , René  writes: \n"
                      ">Café opens at nine, and this line is long enough that it was broken \n"
                      ">= the end\n"
                      ">\n");
    EXPECT_EQ(fe.statuses.back(), "Message posted");
    while (!fe.windows.empty())
        fe.closewindow(fe.windows.front().get());
    std::string sent = withoutids(NewsTest::sent(server));
    const std::string header = "Path: morlo\r\nFrom: Ada Lovelace <ada@campus>\r\nNewsgroups: comp.ai\r\n";
    const std::string mime = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n\r\n";
    EXPECT_EQ(sent.substr(0, sent.find("ARTICLE 1")),
              "CAPABILITIES\r\nGROUP comp.ai\r\nPOST\r\n" + header +
                  "Subject: =?UTF-8?b?R3LDvMOfZQ==?=\r\nOrganization: Morlo\r\nMessage-ID: <ID>\r\n"
                  "Reply-To: Ada Lovelace <ada@campus>\r\n" +
                  mime + "Schöne Grüße\r\n..aus Köln\r\n.\r\nGROUP comp.ai\r\n");
    std::size_t subject = sent.find("Subject: ", sent.find("ARTICLE 1"));
    ASSERT_NE(subject, std::string::npos);
    EXPECT_EQ(decodedheader(sent.substr(subject + 9, sent.find("\r\n", subject) - subject - 9)), "Re: Café au lait");
    EXPECT_NE(sent.find("References:  \r\n" + mime + "In note , René  writes: \r\n>Café opens"), std::string::npos)
        << sent;
}
