#include "net/lineproto.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/cancel.h"
#include "net/sockstream.h"
#include "tests/net/netfixture.h"
#include "tests/support/casenames.h"
#include "tests/support/fakeserver.h"

namespace {

// Every family that reads replies, with the rule its replies end by.
struct Protocol {
    const char* name;
    ReplyRule rule;
};
const Protocol protocols[] = {
    {"FTP", ReplyRule::coded},
    {"NNTP", ReplyRule::coded},
    {"SMTP", ReplyRule::coded},
    {"Bellvar coded", ReplyRule::coded},
    {"Bellvar selection", ReplyRule::oneline},
    {"account server", ReplyRule::oneline},
};

// What one reader makes of a reply.
struct Reading {
    std::string first;
    std::vector<std::string> more;
    bool whole;
};

struct ReplyCase {
    const char* name;
    // What the server sends; "NEXT" marks a line after the reply that must
    // still be there to be read (the reply reader takes no more than it owns).
    std::string bytes;
    Reading coded;
    Reading oneline;
};

const ReplyCase replycases[] = {
    {"one line", "250 ok\r\nNEXT\r\n", {"250 ok", {}, true}, {"250 ok", {}, true}},
    {"LF alone ends a line", "200 ok\nNEXT\r\n", {"200 ok", {}, true}, {"200 ok", {}, true}},
    {"continued reply",
     "220-Welcome\r\n220-to the\r\nsome text\r\n220 ready\r\nNEXT\r\n",
     {"220-Welcome", {"220-to the", "some text", "220 ready"}, true},
     {"220-Welcome", {}, true}},
    {"continued reply ends at a bare code", "230-a\r\n230\r\nNEXT\r\n", {"230-a", {"230"}, true}, {"230-a", {}, true}},
    {"lines of another code are inside the reply",
     "211-a\r\n212 b\r\n211 end\r\nNEXT\r\n",
     {"211-a", {"212 b", "211 end"}, true},
     {"211-a", {}, true}},
    {"code without text", "220\r\nNEXT\r\n", {"220", {}, false}, {"220", {}, true}},
    {"cut after 250-", "250-first\r\n250-second\r\n", {"250-first", {"250-second"}, false},
     {"250-first", {}, true}},
    {"cut inside the final line", "250-first\r\n250 fin", {"250-first", {}, false}, {"250-first", {}, true}},
    {"one line cut before its line feed", "250 ok", {"250 ok", {}, false}, {"250 ok", {}, false}},
    {"nothing at all", "", {"", {}, false}, {"", {}, false}},
};

struct BodyCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    DotReader::End end;
    std::size_t limit = std::numeric_limits<std::size_t>::max();
};

const BodyCase bodycases[] = {
    {"leading dots removed, CR removed", "a\r\n..b\r\n.c\r\n\r\nd\n.\r\nNEXT\r\n", {"a", ".b", "c", "", "d"},
     DotReader::End::dot},
    {"empty body", ".\r\nNEXT\r\n", {}, DotReader::End::dot},
    {"a lone dot with LF alone ends it", "x\n.\nNEXT\r\n", {"x"}, DotReader::End::dot},
    {"a line of two dots is one dot", "..\r\n.\r\n", {"."}, DotReader::End::dot},
    {"cut before the end line", "a\r\nb\r\n", {"a", "b"}, DotReader::End::cut},
    {"cut inside the end line", "a\r\n.", {"a"}, DotReader::End::cut},
    {"over the limit", "12345\r\n67890\r\n.\r\n", {"12345"}, DotReader::End::overlimit, 8},
};

using casenames::PrintTo;

class LineProtocol : public NetTest, public ::testing::WithParamInterface<unsigned> {
protected:
    static std::unique_ptr<sockstream> open(const FakeServer& server)
    {
        auto s = std::make_unique<sockstream>(String(server.hostport()), 0);
        EXPECT_TRUE(s->good());
        return s;
    }
};

std::vector<std::string> strings(const std::vector<String>& lines)
{
    std::vector<std::string> out;
    for (const String& l : lines)
        out.push_back(l.str());
    return out;
}

}

TEST_P(LineProtocol, EveryProtocolReadsRepliesByItsRule)
{
    for (const Protocol& p : protocols) {
        for (const ReplyCase& c : replycases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.name);
            FakeServer server({{fake::send(c.bytes)}}, {GetParam()});
            std::unique_ptr<sockstream> in = open(server);
            Reply reply = readreply(*in, p.rule);
            const Reading& want = p.rule == ReplyRule::coded ? c.coded : c.oneline;
            EXPECT_EQ(reply.first.str(), want.first);
            EXPECT_EQ(strings(reply.more), want.more);
            EXPECT_EQ(reply.whole, want.whole);
            // A reply that did not come whole fails whatever its first digit.
            EXPECT_EQ(reply.okay(want.first.empty() ? '?' : want.first[0]), want.whole);
            if (want.whole && c.bytes.find("NEXT") != std::string::npos && p.rule == ReplyRule::coded) {
                String next;
                EXPECT_TRUE(in->readline(next));
                EXPECT_EQ(next.str(), "NEXT");
            }
        }
    }
}

TEST_P(LineProtocol, EveryProtocolReadsDotEndedBodiesAlike)
{
    for (const Protocol& p : protocols) {
        for (const BodyCase& c : bodycases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.name);
            FakeServer server({{fake::send(c.bytes)}}, {GetParam()});
            std::unique_ptr<sockstream> in = open(server);
            DotReader body(*in, c.limit);
            std::vector<std::string> lines;
            for (String line; body.next(line);)
                lines.push_back(line.str());
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(body.end(), c.end);
            EXPECT_EQ(body.ended(), c.end == DotReader::End::dot);
            String after;
            EXPECT_FALSE(body.next(after)) << "a body that stopped stays stopped";
            if (c.end == DotReader::End::dot && c.bytes.find("NEXT") != std::string::npos) {
                String next;
                EXPECT_TRUE(in->readline(next));
                EXPECT_EQ(next.str(), "NEXT");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, LineProtocol, ::testing::Values(0u, 3u), splitname);

TEST_F(LineProtocol, CancelEndsAnEndlessReplyAndAnEndlessBody)
{
    for (bool reply : {true, false}) {
        SCOPED_TRACE(reply ? "reply" : "body");
        FakeServer server(FakeScript{fake::flood(reply ? "250-more\r\n" : "line\r\n")});
        std::unique_ptr<sockstream> in = open(server);
        fe.onevents = [&server] {
            if (server.flooded() > 1024 * 1024)
                cancel::press();
        };
        if (reply) {
            Reply r = readreply(*in, ReplyRule::coded);
            EXPECT_FALSE(r.whole);
            EXPECT_FALSE(r.okay('2'));
            EXPECT_LE(r.more.size() * sizeof "250-more", replylimit + sizeof "250-more");
        } else {
            DotReader body(*in);
            std::string_view line;
            while (body.next(line)) {
            }
            EXPECT_EQ(body.end(), DotReader::End::cancelled);
        }
        fe.onevents = nullptr;
        cancel::reset();
    }
}

TEST_F(LineProtocol, TheWriterStuffsDotsAndEndsTheBody)
{
    FakeServer server(FakeScript{fake::until("\r\n.\r\n")});
    std::unique_ptr<sockstream> out = open(server);
    DotWriter body(*out);
    for (const char* line : {"plain", ".leading", "..", "", "broken\r\nline"})
        EXPECT_TRUE(body.line(line));
    EXPECT_TRUE(body.end());
    out.reset();
    ASSERT_TRUE(server.waitdone());
    EXPECT_EQ(server.received(), "plain\r\n..leading\r\n...\r\n\r\nbrokenline\r\n.\r\n");
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}
