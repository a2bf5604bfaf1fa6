#include "news/newsgroup.h"
#include "news/newsmenu.h"
#include "news/newsnote.h"
#include "news/newsrc.h"
#include "news/newsthread.h"
#include "tests/news/newsfixture.h"

using namespace newsscript;

namespace {

// Builds a full ARTICLE reply: status line, header, blank line, body and the closing dot. Number
// 101 gives the id <m101@campus>. The body goes in as it is, so a caller who wants a line to start
// with a dot must pass it with the dot doubled.
std::vector<std::string> articlereply(int n, const std::string& subject, std::vector<std::string> body)
{
    std::vector<std::string> lines{"220 " + std::to_string(n) + " <m" + std::to_string(n) + "@campus> article",
                                   "Path: campus!ada",
                                   "From: Ada Lovelace <ada@campus>",
                                   "Newsgroups: comp.ai",
                                   "Subject: " + subject,
                                   "Message-ID: <m" + std::to_string(n) + "@campus>",
                                   ""};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back(".");
    return lines;
}

// Within 100-108 the numbers 100, 103 and 104 are absent, which lets the tests see how gaps are
// treated. The four Help subjects differ in the case and spacing of "Re:", and 107 carries it
// twice.
const std::vector<std::string> subjects{"221 Subject fields follow", "101 Help", "102 Re: Help", "105 re:Help",
                                        "106 RE: Help", "107 Re: Re: Help", "108 Lunch", "."};

// The key fills 40 columns and three spaces come before the count, so "Help" is followed by 36 + 3
// spaces. The key must not be longer than 40 characters, as the subtraction is unsigned.
std::string padded(const std::string& key, const std::string& count)
{
    return key + std::string(40 - key.size(), ' ') + "   " + count;
}

}

TEST_F(NewsTest, SubjectsAreThreadedByKeyAndMissingNumbersCountAsRead)
{
    newsrcfile("comp.ai: 0\n");
    FakeServer server(script({ask("GROUP comp.ai", {"211 8 100 108 comp.ai"}),
                              ask("XHDR Subject 100-108", subjects)}));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    EXPECT_EQ(group->name(), "comp.ai (9 unread notes)");
    EXPECT_EQ(group->current(nocommand()), group);
    EXPECT_EQ(fe.active()->rows,
              (std::vector<std::string>{" " + padded("Help", "4 notes"), " " + padded("Re: Help", "1 note"),
                                        " " + padded("Lunch", "1 note")}));
    auto* help = dynamic_cast<NewsThread*>(group->item(0));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->articles().write(), "101-102,105-106");
    EXPECT_EQ(newsrc().entryfor("comp.ai").read.write(), "0-100,103-104");
    EXPECT_EQ(group->name(), "comp.ai (6 unread notes)");
    EXPECT_EQ(fe.active()->caption, "comp.ai (6 unread notes)");
    fe.closewindow(fe.active());
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\nXHDR Subject 100-108\r\nQUIT\r\n");
}

// One "Re:" is removed together with the space behind it, if there is one. A subject of "Re:"
// alone stays whole instead of turning into an empty key, and "Rex" shows that the colon is
// required. No fixture is needed, as the function works on its argument alone.
TEST(SubjectKey, OneLeadingReInAnyCaseGoes)
{
    EXPECT_EQ(subjectkey("Help"), "Help");
    EXPECT_EQ(subjectkey("Re: Help"), "Help");
    EXPECT_EQ(subjectkey("re:Help"), "Help");
    EXPECT_EQ(subjectkey("RE: Help"), "Help");
    EXPECT_EQ(subjectkey("Re: Re: Help"), "Re: Help");
    EXPECT_EQ(subjectkey("Re:"), "Re:");
    EXPECT_EQ(subjectkey("Rex"), "Rex");
}

TEST_F(NewsTest, UnreadGroupsListOnlyWhatIsLeftToRead)
{
    struct Case {
        const char* read;
        const char* xhdr;
        std::vector<std::string> reply;
        std::vector<std::string> rows;
    } cases[] = {
        // 102 is read already: left out although its thread is listed.
        {"comp.ai: 1-100,102\n", "XHDR Subject 101-108", subjects,
         {" " + padded("Help", "3 notes"), " " + padded("Re: Help", "1 note"), " " + padded("Lunch", "1 note")}},
        // Everything read: only the last subject is asked for, and it is read too.
        {"comp.ai: 1-108\n", "XHDR Subject 108-108", {"221 ok", "108 Lunch", "."}, {}},
    };
    for (const Case& c : cases) {
        resetnews();
        clearmessages();
        fe.messages.clear();
        newsrcfile(c.read);
        FakeServer server(script({ask("GROUP comp.ai", {"211 8 100 108 comp.ai"}), ask(c.xhdr, c.reply)}));
        use(server);
        NewsMenu* menu = shown(std::make_unique<NewsMenu>(nullptr, "News\t[unr]comp.ai", String(), nullptr));
        Node* result = menu->current(nocommand());
        if (c.rows.empty()) {
            EXPECT_EQ(fe.messages, std::vector<std::string>{"No items available."});
            EXPECT_EQ(result, menu) << "back to the list of one group";
        } else {
            EXPECT_EQ(fe.active()->rows, c.rows);
        }
        while (!fe.windows.empty())
            fe.closewindow(fe.windows.front().get());
        EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\n" + std::string(c.xhdr) + "\r\nQUIT\r\n") << c.read;
    }
}

TEST_F(NewsTest, ReadingAThreadMarksEachArticleAndMovesOnToTheNextThread)
{
    newsrcfile("comp.ai: 0\n");
    // The script lists the commands in the order the steps below cause them. Article 106 is
    // answered with 423 though its subject was listed, and HEAD 107 serves the info document.
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 8 100 108 comp.ai"}),
        ask("XHDR Subject 100-108", subjects),
        ask("ARTICLE 101", articlereply(101, "Help", {"First line", "..dotted", "", "From: Grace <grace@campus>"})),
        ask("ARTICLE 102", articlereply(102, "Re: Help", {"two"})),
        ask("ARTICLE 105", articlereply(105, "re:Help", {"five"})),
        ask("ARTICLE 106", {"423 no such article number in this group"}),
        ask("ARTICLE 107", articlereply(107, "Re: Re: Help", {"seven"})),
        ask("HEAD 107", {"221 107 <m107@campus> head", "From: Ada Lovelace <ada@campus>", "Subject: Re: Re: Help", "."}),
    }));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    ASSERT_EQ(group->current(nocommand()), group);
    // Choosing a row opens the thread's first article at once; no list of its articles comes in
    // between.
    Node* at = group->choose(nocommand());
    auto* note = dynamic_cast<NewsNote*>(at);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->articlenumber(), 101);
    // "3 more unread" counts the rest of this thread: 102, 105 and 106. Of the header, only From
    // and Subject reach the file, and "..dotted" has lost its extra dot.
    EXPECT_EQ(readfile(note->filename().str()),
              "Note 101 in newsgroup comp.ai (3 more unread)\nFrom: Ada Lovelace <ada@campus>\nSubject: Help\n\n"
              "First line\n.dotted\n\nFrom: Grace <grace@campus>\n");
    EXPECT_EQ(note->messageid(), "<m101@campus>");
    EXPECT_EQ(note->from(), "Grace <grace@campus>") << "a body line that looks like a header counts too";
    EXPECT_TRUE(newsrc().entryfor("comp.ai").read.contains(101));
    // Copied now, because the note is left in the next step and its file name is needed afterwards
    // to see that the file is gone.
    String file = note->filename();

    note = dynamic_cast<NewsNote*>(note->next(nocommand()));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->articlenumber(), 102);
    EXPECT_FALSE(std::filesystem::exists(file.str())) << "moving on removes the article's copy";
    note = dynamic_cast<NewsNote*>(note->next(nocommand()));
    ASSERT_NE(note, nullptr);
    // The first line is 46 characters long with its line end; the one note left is 106.
    EXPECT_EQ(readfile(note->filename().str()).substr(0, 46), "Note 105 in newsgroup comp.ai (1 more unread)\n");

    // 106 has expired: the error is shown and the group's list comes back.
    fe.messages.clear();
    EXPECT_EQ(note->next(nocommand()), group);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not retrieve article"});
    EXPECT_TRUE(newsrc().entryfor("comp.ai").read.contains(106)) << "read once it became current";

    // The next command carries on with the next thread that has something to read.
    fe.statuses.clear();
    // The group remembers where reading stopped: the Help thread is used up, so this opens 107 in
    // the thread "Re: Help".
    note = dynamic_cast<NewsNote*>(group->next(nocommand()));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->articlenumber(), 107);
    // 107 is the last note of its thread, so the first line has no count in brackets. 32
    // characters reach two letters into the From line.
    EXPECT_EQ(readfile(note->filename().str()).substr(0, 32), "Note 107 in newsgroup comp.ai\nFr");

    setcurrentobject(note);
    // Info fetches the header with a HEAD request of its own and shows it in a separate document,
    // below an introduction that ends in "field of interest."
    auto* info = dynamic_cast<LeafFile*>(note->info(nocommand()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name(), "Info on article 107");
    std::string infotext = readfile(info->filename().str());
    EXPECT_EQ(infotext.substr(0, 5), "\n    ");
    EXPECT_NE(infotext.find("field of interest.\n\nInformation on article 107 in newsgroup comp.ai\n"
                            "From: Ada Lovelace <ada@campus>\nSubject: Re: Re: Help\n"),
              std::string::npos);
    // The name is taken from the note, which owns the file: it must outlive the info document and
    // go when the note is left, as the check after previous shows.
    String infofile = note->infofile();
    // The info document leaves its file to the article.
    info->up(nocommand());
    EXPECT_TRUE(std::filesystem::exists(infofile.str()));

    fe.messages.clear();
    // 107 is the first note of its thread, so there is nothing before it and the group's list
    // comes back with a message.
    EXPECT_EQ(note->previous(nocommand()), group);
    EXPECT_EQ(messagetext(), "No previous notes");
    EXPECT_FALSE(std::filesystem::exists(infofile.str()));
    fe.closewindow(fe.active());
    // The gaps and the articles opened join up to 0-107; 108 was not opened and stays unread.
    EXPECT_EQ(newsrc().entryfor("comp.ai").read.write(), "0-107") << "kept in memory";
    EXPECT_EQ(savednewsrc(), "comp.ai: 0-107\n") << "and saved by the last release";
    // The fake server records what did not go by the script, so an empty list means that the
    // commands came as planned.
    EXPECT_TRUE(server.failures().empty());
}

TEST_F(NewsTest, EndOfAThreadReadsTheNextOneWhileTheGroupHasUnreadNotes)
{
    // Only 108 is unread, yet the subject request starts at 107: a group opened directly lists all
    // its articles, not just the unread ones. That is why 107 can be chosen here although it was
    // read before.
    newsrcfile("comp.ai: 0-107\n");
    FakeServer server(script({
        ask("GROUP comp.ai", {"211 2 107 108 comp.ai"}),
        ask("XHDR Subject 107-108", {"221 ok", "107 Lunch", "108 Dinner", "."}),
        ask("ARTICLE 107", articlereply(107, "Lunch", {"x"})),
        ask("ARTICLE 108", articlereply(108, "Dinner", {"y"})),
    }));
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    ASSERT_EQ(group->current(nocommand()), group);
    auto* note = dynamic_cast<NewsNote*>(group->choose(nocommand()));
    ASSERT_NE(note, nullptr);
    // Clears earlier statuses, so that the search below can find only what this move reports.
    fe.statuses.clear();
    note = dynamic_cast<NewsNote*>(note->next(nocommand()));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->articlenumber(), 108);
    EXPECT_NE(std::find(fe.statuses.begin(), fe.statuses.end(), "End of thread.  Reading next thread."),
              fe.statuses.end());
    fe.statuses.clear();
    // With 108 read the group has no unread notes, so next must not announce another thread.
    EXPECT_EQ(note->next(nocommand()), group) << "nothing left: the list again";
    EXPECT_EQ(std::find(fe.statuses.begin(), fe.statuses.end(), "End of thread.  Reading next thread."),
              fe.statuses.end());
    EXPECT_EQ(group->name(), "comp.ai (0 unread notes)");
}

TEST_F(NewsTest, JunkAllInAListedGroupMovesOnToTheNextGroup)
{
    newsrcfile("a.one: 0\na.two: 0\n");
    // The menu asks for each group once to build its list. Opening a.one needs GROUP again,
    // because a.two was selected last and article numbers refer to the selected group; going on to
    // a.two repeats it for the same reason.
    FakeServer server(script({
        ask("GROUP a.one", {"211 3 1 3 a.one"}),
        ask("GROUP a.two", {"211 1 1 1 a.two"}),
        ask("GROUP a.one", {"211 3 1 3 a.one"}),
        ask("XHDR Subject 1-3", {"221 ok", "1 Hello", "2 Re: Hello", "3 Bye", "."}),
        ask("GROUP a.two", {"211 1 1 1 a.two"}),
        ask("XHDR Subject 1-1", {"221 ok", "1 Only", "."}),
    }));
    use(server);
    NewsMenu* menu = shown(std::make_unique<NewsMenu>(nullptr, "News\t[sub]a.*", String(), nullptr));
    ASSERT_EQ(menu->current(nocommand()), menu);
    auto* one = dynamic_cast<NewsGroup*>(menu->choose(nocommand()));
    ASSERT_NE(one, nullptr);
    // Counts threads, not articles: 1 and 2 share the key "Hello", and 3 is "Bye".
    EXPECT_EQ(one->count(), 2);
    setcurrentobject(one);
    // Junking "all" marks 1 to 3 as read without fetching an article, then opens the group that
    // follows in the menu and returns it.
    auto* two = dynamic_cast<NewsGroup*>(one->junk(Command(op::junk, "all")));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->groupname(), "a.two");
    EXPECT_EQ(newsrc().entryfor("a.one").read.write(), "0-3");
    EXPECT_EQ(one->count(), 0) << "the junked group's threads are let go";
    EXPECT_EQ(one->name(), "a.one (0 unread notes)");
    EXPECT_TRUE(server.failures().empty());
}

TEST_F(NewsTest, TwoGroupWindowsAndAnArticleShareOneConnection)
{
    newsrcfile("comp.ai: 0\nlocal.talk: 0\n");
    FakeServer server(script({ask("GROUP comp.ai", {"211 1 1 1 comp.ai"}),
                              ask("GROUP local.talk", {"211 1 1 1 local.talk"})}));
    use(server);
    shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    shown(std::make_unique<NewsGroup>(nullptr, "local.talk", 0, nullptr));
    NNTPCxn* cxn = sharednewscxn();
    ASSERT_NE(cxn, nullptr);
    shown(std::make_unique<NewsNote>(nullptr, "local.talk", 1, "Hello", cxn));
    EXPECT_EQ(cxn->references(), 3);
    fe.closewindow(fe.windows.front().get());
    fe.closewindow(fe.windows.front().get());
    EXPECT_EQ(cxn->references(), 1);
    fe.closewindow(fe.windows.front().get());
    EXPECT_EQ(sharednewscxn(), nullptr);
    EXPECT_EQ(sent(server), "CAPABILITIES\r\nGROUP comp.ai\r\nGROUP local.talk\r\nQUIT\r\n");
    EXPECT_EQ(server.accepted(), 1u);
}

TEST_F(NewsTest, ADroppedConnectionComesBackWithItsGroupSelected)
{
    struct Case {
        const char* name;
        std::vector<FakeStep> drop;
    };
    const Case cases[] = {
        {"closing reply", {fake::closing("400 Timeout")}},
        {"closed at the command", {fake::closeafter(1)}},
        {"closed while idle", {fake::close()}},
        {"reset while idle", {fake::reset()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetnews();
        clearmessages();
        fe.messages.clear();
        newsrcfile("comp.ai: 0\n");
        FakeServer server({script({ask("GROUP comp.ai", {"211 8 100 108 comp.ai"}),
                                   ask("XHDR Subject 100-108", subjects),
                                   ask("ARTICLE 101", articlereply(101, "Help", {"one"})), c.drop}),
                           script({ask("GROUP comp.ai", {"211 8 100 108 comp.ai"}),
                                   ask("ARTICLE 102", articlereply(102, "Re: Help", {"two"}))})},
                          {});
        use(server);
        NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
        ASSERT_EQ(group->current(nocommand()), group);
        auto* note = dynamic_cast<NewsNote*>(group->choose(nocommand()));
        ASSERT_NE(note, nullptr);
        // The server drops the connection here, between two articles.
        note = dynamic_cast<NewsNote*>(note->next(nocommand()));
        ASSERT_NE(note, nullptr) << messagetext().str();
        EXPECT_EQ(note->articlenumber(), 102);
        EXPECT_EQ(readfile(note->filename().str()).find("two"), readfile(note->filename().str()).size() - 4);
        EXPECT_EQ(fe.messages, std::vector<std::string>{});
        EXPECT_EQ(newsrc().entryfor("comp.ai").read.write(), "0-104");
        while (!fe.windows.empty())
            fe.closewindow(fe.windows.front().get());
        EXPECT_EQ(sent(server, 1), "CAPABILITIES\r\nGROUP comp.ai\r\nARTICLE 102\r\nQUIT\r\n");
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }
}

TEST_F(NewsTest, AServerThatDropsEveryConnectionLeavesTheArticleUnread)
{
    newsrcfile("comp.ai: 0\n");
    FakeScript dropping = script({{fake::closing("400 Timeout")}});
    FakeServer server({script({ask("GROUP comp.ai", {"211 8 100 108 comp.ai"}), ask("XHDR Subject 100-108", subjects),
                               {fake::closing("400 Timeout")}}),
                       dropping, dropping},
                      {});
    use(server);
    NewsGroup* group = shown(std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr));
    ASSERT_EQ(group->current(nocommand()), group);
    EXPECT_EQ(group->choose(nocommand()), group);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not retrieve article"});
    EXPECT_EQ(newsrc().entryfor("comp.ai").read.write(), "0-100,103-104") << "nothing arrived, nothing read";
    EXPECT_EQ(server.accepted(), 2u) << "one new connection, no more";
}
