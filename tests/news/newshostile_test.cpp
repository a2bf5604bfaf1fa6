#include <algorithm>
#include <chrono>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cancel.h"
#include "engine/factory.h"
#include "news/newsgroup.h"
#include "news/newsmenu.h"
#include "news/newsnote.h"
#include "net/sockstream.h"
#include "tests/news/newsfixture.h"
#include "tests/support/hostile.h"

using namespace newsscript;
using hostile::Clock;
using hostile::written;

namespace {

// What the case opens: a group's subject list, a listing by selector, or
// an article of comp.ai.
enum class Opens { group, listing, article };

struct ReplyFlood {
    const char* name;
    Opens opens;
    const char* selector;
    // The exchange that floods, after the greeting (and GROUP for a group).
    std::vector<FakeStep> flood;
    // Cancel once this much was sent; 0: no Cancel.
    std::uint64_t pressat;
    bool fetched;
    std::string error;
    std::vector<std::string> shown;
    int items;
};

void PrintTo(const ReplyFlood& c, std::ostream* os)
{
    *os << c.name;
}

class NewsReplyFlood : public NewsTest, public ::testing::WithParamInterface<ReplyFlood> {};

const std::string overlong = sockstream::overlongmessage().str();

}

// A reply without end stops at Cancel or at an overlong line, keeps what
// arrived, and leaves the shared connection to be opened afresh: the next
// command goes out on a new connection, with the group selected again.
TEST_P(NewsReplyFlood, StopsKeepsWhatArrivedAndTheNextCommandWorks)
{
    const ReplyFlood& c = GetParam();
    newsrcfile("comp.ai: 0\n");
    FakeScript endless = greet();
    if (c.opens != Opens::listing) {
        endless.push_back(fake::expect("GROUP comp.ai"));
        endless.push_back(fake::send("211 1000 1 1000 comp.ai\r\n"));
    }
    endless.insert(endless.end(), c.flood.begin(), c.flood.end());
    FakeServer server({endless, script({ask("GROUP comp.ai", {"211 1 1 1 comp.ai"}),
                                        ask("XHDR Subject 1-1", {"221 subjects follow", "1 Hello", "."})})},
                      {});
    use(server);

    std::unique_ptr<Node> opened;
    std::function<bool()> fetch;
    if (c.opens == Opens::group) {
        auto group = std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr);
        fetch = [g = group.get()] { return g->fetch(); };
        opened = std::move(group);
    } else if (c.opens == Opens::listing) {
        std::unique_ptr<Node> made =
            makeobject(Command(op::none, "uUseNet\t" + std::string(c.selector) + "\tnews.example\t119"), nullptr);
        fetch = [m = dynamic_cast<NewsMenu*>(made.get())] { return m->fetch(); };
        opened = std::move(made);
    } else {
        NNTPCxn* cxn = getnewscxn();
        auto note = std::make_unique<NewsNote>(nullptr, "comp.ai", 7, "Lunch", cxn);
        releasenewscxn(cxn);
        fetch = [n = note.get()] { return n->fetch(true); };
        opened = std::move(note);
    }

    const std::vector<std::string> before = written();
    auto start = Clock::now();
    bool fetched = hostile::fetchwithcancel(server, c.pressat, fetch);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(fetched, c.fetched);
    EXPECT_EQ(errorpending() ? messagetext().str() : std::string(), c.error);
    EXPECT_EQ(fe.messages, c.shown);
    if (auto* menu = dynamic_cast<Menu*>(opened.get())) {
        EXPECT_GE(menu->count(), c.items);
    }
    if (auto* note = dynamic_cast<NewsNote*>(opened.get())) {
        // The article so far is kept as its local copy, and nothing else.
        std::vector<std::string> files = before;
        files.push_back(note->filename().str());
        std::sort(files.begin(), files.end());
        ASSERT_EQ(written(), files);
        EXPECT_GT(readfile(note->filename().str()).size(), 100000u);
    }

    clearmessages();
    auto again = std::make_unique<NewsGroup>(nullptr, "comp.ai", 0, nullptr);
    ASSERT_TRUE(again->fetch()) << messagetext().str();
    ASSERT_EQ(again->count(), 1);
    EXPECT_FALSE(errorpending()) << messagetext().str();
    again.reset();
    opened.reset();
    // A listing's file and an article's copy go with their objects.
    EXPECT_EQ(written(), before);
    EXPECT_EQ(sent(server, 1), "CAPABILITIES\r\nGROUP comp.ai\r\nXHDR Subject 1-1\r\nQUIT\r\n");
    EXPECT_EQ(server.accepted(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Endless, NewsReplyFlood,
    testing::Values(
        ReplyFlood{"SubjectsWithCancel", Opens::group, "",
                   {fake::expect("XHDR Subject 1-1000"), fake::send("221 subjects follow\r\n"),
                    fake::flood("7 Lunch again\r\n")},
                   16u << 20, true, "Not all menu items retrieved", {}, 1},
        ReplyFlood{"AnEndlessSubjectLine", Opens::group, "",
                   {fake::expect("XHDR Subject 1-1000"), fake::send("221 subjects follow\r\n1 "), fake::flood("x")},
                   0, false, "", {overlong}, 0},
        // Each group listed asks the server once more, so a Cancel during
        // the listing lists nothing of what arrived, however much it was.
        ReplyFlood{"AllGroupsWithCancel", Opens::listing, "comp.*",
                   {fake::expect("LIST"), fake::send("215 list follows\r\n"),
                    fake::flood("comp.ai 1000 1 y" + std::string(16000, ' ') + "\r\n")},
                   16u << 20, false, "Retrieval aborted by user.", {}, 0},
        ReplyFlood{"AllGroupsOfShortLinesWithCancel", Opens::listing, "comp.*",
                   {fake::expect("LIST"), fake::send("215 list follows\r\n"), fake::flood("comp.ai 1000 1 y\r\n")},
                   16u << 20, false, "Retrieval aborted by user.", {}, 0},
        ReplyFlood{"NewGroupsWithCancel", Opens::listing, "[new]*",
                   {fake::expectany(), fake::send("231 new groups\r\n"), fake::flood("alt.new 5 1 y\r\n")}, 16u << 20,
                   true, "Not all menu items retrieved", {}, 1},
        ReplyFlood{"AnArticleWithCancel", Opens::article, "",
                   {fake::expect("ARTICLE 7"), fake::send("220 7 <a@b> article\r\nSubject: Lunch\r\n\r\n"),
                    fake::flood("..and more\r\n")},
                   16u << 20, true, "", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });
