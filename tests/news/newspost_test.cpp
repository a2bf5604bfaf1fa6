#include <regex>

#include "news/newsgroup.h"
#include "news/newsnote.h"
#include "news/newsrc.h"
#include "tests/news/newsfixture.h"

using namespace newsscript;

namespace {

// The Message-ID varies with the clock: each becomes <ID>, and the ids are kept.
std::string masked(const std::string& sent, std::vector<std::string>& ids)
{
    // Digits, a dash and more digits must stand before the @. An id of another shape is not
    // masked, stays in the text and makes the comparison fail.
    static const std::regex id("Message-ID: <([0-9]+-[0-9]+@[^>]*)>");
    std::string out;
    auto begin = std::sregex_iterator(sent.begin(), sent.end(), id);
    std::size_t at = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Copies what lies between the end of the previous match and the start of this one, then
        // the mask. The rest after the last match is added on return, so text without a match
        // comes back unchanged.
        out += sent.substr(at, static_cast<std::size_t>(it->position()) - at) + "Message-ID: <ID>";
        ids.push_back((*it)[1]);
        at = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + sent.substr(at);
}

void login()
{
    // A reference to the shared user, so the values stay in force after this returns. The machine
    // name ends up behind the @ of the Message-ID.
    User& u = user();
    u.loggedin = true;
    u.fullname = "Ada Lovelace";
    u.email = "ada@campus";
    u.machinename = "lab1";
}

}

TEST_F(NewsTest, ANewPostSendsTheHeaderInOrderAndStuffsDots)
{
    login();
    newsrcfile("comp.ai: 0\n");
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 1 1 1 comp.ai"}),
        ask("POST", {"340 send article"}),
        {fake::until("\r\n.\r\n"), fake::send("240 article posted\r\n")},
        // Posted, the group takes its range afresh: the new article is counted.
        ask("GROUP comp.ai", {"211 2 1 2 comp.ai"}),
        ask("POST", {"340 send article"}),
        {fake::until("\r\n.\r\n"), fake::send("240 article posted\r\n")},
        ask("GROUP comp.ai", {"211 3 1 3 comp.ai"}),
    }));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    fe.answerform({1, {"Lunch plans", "food, campus"}, ".sig line\nsecond\n"});
    fe.answerconfirm(true);
    EXPECT_EQ(group->write(Command(op::write, "offered")), group);
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Posting to \"comp.ai\""});
    const Form& form = fe.formsasked.front();
    EXPECT_EQ(form.lines, std::vector<String>{"Please enter information about your post"});
    ASSERT_EQ(form.fields.size(), 3u);
    EXPECT_EQ(form.fields[0].label, " Subject: ");
    EXPECT_EQ(form.fields[1].label, "Keywords: ");
    EXPECT_EQ(form.fields[2].label, "<text>\t Text:");
    EXPECT_EQ(fe.questions, std::vector<std::string>{"Are you sure you want to post the note?"});
    EXPECT_EQ(fe.statuses.back(), "Message posted");
    EXPECT_EQ(group->name().str(), "comp.ai (2 unread notes)");
    // No keywords: no Keywords line; the subject offered by the command stays.
    fe.answerform({1, {}, "body\n"});
    fe.answerconfirm(true);
    group->write(Command(op::write, "Lunch"));
    EXPECT_EQ(sharednewscxn()->references(), 1) << "the post's reference is given back";
    fe.closewindow(fe.active());
    std::vector<std::string> ids;
    const std::string header = "Path: morlo\r\nFrom: Ada Lovelace <ada@campus>\r\nNewsgroups: comp.ai\r\n";
    EXPECT_EQ(masked(sent(server), ids),
              "CAPABILITIES\r\nGROUP comp.ai\r\nPOST\r\n" + header +
                  "Subject: Lunch plans\r\nOrganization: Morlo\r\nMessage-ID: <ID>\r\n"
                  "Reply-To: Ada Lovelace <ada@campus>\r\nKeywords: food, campus\r\n\r\n..sig line\r\nsecond\r\n.\r\n"
                  "GROUP comp.ai\r\nPOST\r\n" +
                  header +
                  "Subject: Lunch\r\nOrganization: Morlo\r\nMessage-ID: <ID>\r\n"
                  "Reply-To: Ada Lovelace <ada@campus>\r\n\r\nbody\r\n.\r\nGROUP comp.ai\r\nQUIT\r\n");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]) << "two posts in one second still differ";
    EXPECT_EQ(ids[0].substr(ids[0].size() - 5), "@lab1");
}

TEST_F(NewsTest, AFollowUpQuotesTheArticleAndNamesWhatItAnswers)
{
    newsrcfile("comp.ai: 0\n");
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 1 7 7 comp.ai"}),
        ask("ARTICLE 7", {"220 7 <m7@campus>", "From: Ada Lovelace <ada@campus>", "Subject: RE: lunch",
                          "Message-ID: <m7@campus>", "", "Noon?", "..at the pond", "."}),
        ask("POST", {"340 send article"}),
        {fake::until("\r\n.\r\n"), fake::send("441 posting failed\r\n")},
    }));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    auto* note = new NewsNote(nullptr, "comp.ai", 7, "lunch", group->cxn());
    shown(std::unique_ptr<NewsNote>(note));
    fe.answerconfirm(true);
    fe.answerform({1, {}, std::nullopt});
    fe.answerconfirm(true);
    // Not logged in: a follow-up goes out all the same, with the placeholder name.
    EXPECT_EQ(note->followup(nocommand()), note);
    EXPECT_EQ(fe.questions, (std::vector<std::string>{"Include text of current note?",
                                                      "Are you sure you want to post the note?"}));
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Followup to \"comp.ai\""});
    EXPECT_EQ(messagetext(), "Posting did not succeed");
    EXPECT_TRUE(errorpending());
    while (!fe.windows.empty())
        fe.closewindow(fe.windows.front().get());
    std::vector<std::string> ids;
    EXPECT_EQ(masked(sent(server), ids),
              "CAPABILITIES\r\nGROUP comp.ai\r\nARTICLE 7\r\nPOST\r\nPath: morlo\r\nFrom: Unknown_DOS_User <>\r\n"
              "Newsgroups: comp.ai\r\nSubject: Re: RE: lunch\r\nOrganization: Morlo\r\nMessage-ID: <ID>\r\n"
              "Reply-To: Unknown_DOS_User <>\r\nReferences:  <m7@campus>\r\n\r\n"
              "In note <m7@campus>, Ada Lovelace  writes: \r\n>Noon?\r\n>.at the pond\r\n>\r\n.\r\nQUIT\r\n");
}

TEST_F(NewsTest, PostsThatGoNowhereSayWhy)
{
    struct Case {
        const char* name;
        bool loggedin;
        int button;
        bool confirmed;
        std::vector<std::vector<FakeStep>> exchanges;
        std::string tail;
        const char* error;
    } cases[] = {
        {"NotLoggedIn", false, -1, false, {}, "", "You cannot post to UseNet without logging in"},
        {"FormCancelled", true, 0, false, {}, "", "Posting aborted by user"},
        {"NotConfirmed", true, 1, false, {}, "", "Posting aborted by user"},
        {"PostRefused", true, 1, true, {ask("POST", {"440 posting not allowed"})}, "POST\r\n",
         "Cannot post to this newsserver"},
    };
    for (const Case& c : cases) {
        resetnews();
        clearmessages();
        setplaceholderuser();
        if (c.loggedin)
            login();
        newsrcfile("comp.ai: 0\n");
        FakeScript s = script({ask("GROUP comp.ai", {"211 1 1 1 comp.ai"})});
        for (const auto& e : c.exchanges)
            s.insert(s.end(), e.begin(), e.end());
        FakeServer server(s);
        use(server);
        NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
        if (c.button >= 0)
            fe.answerform({c.button, {"Subject"}, "text\n"});
        if (c.button == 1)
            fe.answerconfirm(c.confirmed);
        EXPECT_EQ(group->write(nocommand()), group) << c.name;
        EXPECT_EQ(messagetext(), c.error) << c.name;
        EXPECT_TRUE(errorpending()) << c.name;
        EXPECT_EQ(sharednewscxn()->references(), 1) << c.name;
        fe.closewindow(fe.active());
        EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\n" + c.tail + "QUIT\r\n") << c.name;
        int left = 0;
        for (const auto& f : std::filesystem::directory_iterator("."))
            left += f.path().filename().string().rfind("tmp", 0) == 0;
        EXPECT_EQ(left, 0) << c.name << ": the text file goes";
    }
}
