#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/options.h"
#include "menus/leaf.h"
#include "net/certstore.h"
#include "news/newsgroup.h"
#include "news/newsnote.h"
#include "tests/news/newsfixture.h"
#include "tests/support/tlsserver.h"

namespace {

class NewsTLS : public NewsTest {
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        options::clear();
        options::store("tls.cafile", ca.writecafile("ca.pem"));
    }
    void TearDown() override
    {
        NewsTest::TearDown();
        options::clear();
    }

    // Plays a plain session that offers STARTTLS (or not) and, once in TLS,
    // answers one GROUP; records every line it read. Inside TLS the
    // capabilities no longer offer STARTTLS; with login they offer AUTHINFO
    // USER without READER, so a reader logs in first (password "s3cret").
    TLSServer::Play session(bool offer, bool implicit = false, bool login = false)
    {
        return [this, offer, implicit, login](TLSPeer& peer) {
            bool intls = implicit;
            if (implicit && !peer.starttls())
                return;
            peer.send("200 news ready\r\n");
            for (std::string line; peer.readline(line);) {
                heard.push_back(line);
                if (line == "CAPABILITIES")
                    peer.send(std::string("101 Capability list:\r\nVERSION 2\r\n") +
                              (login ? "AUTHINFO USER\r\n" : "READER\r\n") +
                              (offer && !intls ? "STARTTLS\r\n" : "") + ".\r\n");
                else if (line == "STARTTLS" && offer && !intls) {
                    if (!peer.send("382 go ahead\r\n") || !peer.starttls())
                        return;
                    intls = true;
                } else if (line.rfind("AUTHINFO USER ", 0) == 0)
                    peer.send("381 password please\r\n");
                else if (line == "AUTHINFO PASS s3cret")
                    peer.send("281 welcome\r\n");
                else if (line == "GROUP comp.ai")
                    peer.send("211 1 1 1 comp.ai\r\n");
                else if (line == "HEAD 1")
                    peer.send("221 1 <m1@campus> head\r\nSubject: Hello\r\n.\r\n");
                else if (line == "QUIT")
                    return;
                else
                    peer.send("500 what?\r\n");
            }
        };
    }

    std::vector<std::string> heard;
    TestCA ca;
};

}

TEST_F(NewsTLS, ImplicitTLSByTheSchemeAsksCapabilitiesInsideTLS)
{
    {
        TLSServer server(ca.issue({"localhost"}), session(false, true));
        settings().nntphost = "nntps://localhost:" + std::to_string(server.port());
        NNTPCxn* cxn = getnewscxn();
        ASSERT_NE(cxn, nullptr);
        EXPECT_TRUE(cxn->stream().rdbuf()->protection().tls);
        // What the window's status bar shows for every news object.
        EXPECT_NE(newsprotection().str().find("certificate verified"), std::string::npos) << newsprotection().str();
        EXPECT_TRUE(cxn->selectgroup("comp.ai"));
        releasenewscxn(cxn);
        resetnews();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"CAPABILITIES", "GROUP comp.ai", "QUIT"}));
}

TEST_F(NewsTLS, STARTTLSWhenOfferedComesBeforeAnyOtherCommandAndIsRemembered)
{
    std::uint16_t port = 0;
    {
        TLSServer server(ca.issue({"localhost"}), session(true));
        port = server.port();
        settings().nntphost = "localhost:" + std::to_string(port);
        NNTPCxn* cxn = getnewscxn();
        ASSERT_NE(cxn, nullptr);
        EXPECT_TRUE(cxn->stream().rdbuf()->protection().tls);
        EXPECT_TRUE(cxn->selectgroup("comp.ai"));
        releasenewscxn(cxn);
        resetnews();
    }
    // What was said in the clear is asked again inside TLS.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"CAPABILITIES", "STARTTLS", "CAPABILITIES", "GROUP comp.ai", "QUIT"}));
    CertStore store;
    store.load();
    EXPECT_TRUE(store.spokestarttls("localhost", port));
}

TEST_F(NewsTLS, AServerThatOfferedSTARTTLSBeforeAndNoLongerDoesIsRefused)
{
    {
        TLSServer server(ca.issue({"localhost"}), session(false));
        settings().nntphost = "localhost:" + std::to_string(server.port());
        notestarttls("localhost", server.port());
        EXPECT_EQ(getnewscxn(), nullptr);
        ASSERT_GE(fe.messages.size(), 1u);
        EXPECT_NE(fe.messages[0].find("offered STARTTLS before and does not now"), std::string::npos);
        resetnews();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"CAPABILITIES", "QUIT"}));
}

TEST_F(NewsTLS, AfterSTARTTLSTheLogInGoesInsideTLSWithoutAsking)
{
    {
        TLSServer server(ca.issue({"localhost"}), session(true, false, true));
        settings().nntphost = "localhost:" + std::to_string(server.port());
        options::store("news.user", "ada");
        fe.answerform({1, {"s3cret"}, {}});
        NNTPCxn* cxn = getnewscxn();
        ASSERT_NE(cxn, nullptr);
        EXPECT_TRUE(cxn->stream().rdbuf()->protection().tls);
        EXPECT_FALSE(errorpending()) << messagetext().str();
        EXPECT_TRUE(cxn->selectgroup("comp.ai"));
        releasenewscxn(cxn);
        resetnews();
    }
    EXPECT_EQ(fe.formsasked.size(), 1u);
    EXPECT_EQ(heard, (std::vector<std::string>{"CAPABILITIES", "STARTTLS", "CAPABILITIES", "AUTHINFO USER ada",
                                               "AUTHINFO PASS s3cret", "CAPABILITIES", "GROUP comp.ai", "QUIT"}));
}

// A server that writes a reply's first line and its text apart leaves the
// text to its Nagle wait until the first part is acknowledged: a client that
// let its acknowledgement wait (40 ms) would wait as long for every reply.
TEST_F(NewsTLS, RepliesInsideTLSEndWithoutWaitingForTheClientsDelayedAcknowledgement)
{
    constexpr int articles = 10;
    TLSServer server(ca.issue({"localhost"}), [](TLSPeer& peer) {
        if (!peer.starttls())
            return;
        peer.send("200 news ready\r\n");
        for (std::string line; peer.readline(line);) {
            if (line == "CAPABILITIES") {
                peer.send("101 Capability list:\r\nVERSION 2\r\nREADER\r\n.\r\n");
            } else if (line.rfind("ARTICLE ", 0) == 0) {
                peer.send("220 " + line.substr(8) + " <a@campus>\r\n");
                peer.send("Subject: Tea\r\n\r\nA short text.\r\n.\r\n");
            } else {
                return;
            }
        }
    });
    settings().nntphost = "nntps://localhost:" + std::to_string(server.port());
    NNTPCxn* cxn = getnewscxn();
    ASSERT_NE(cxn, nullptr);
    auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= articles; ++n) {
        ASSERT_TRUE(cxn->article(n));
        int lines = 0;
        for (String line; cxn->replyline(line);)
            ++lines;
        EXPECT_EQ(lines, 3);
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 200) << "a delayed acknowledgement held up the replies";
    releasenewscxn(cxn);
    resetnews();
}

TEST_F(NewsTLS, InfoOnAGroupAndAnArticleEndsWithWhatProtectsTheConnection)
{
    newsrcfile("comp.ai: 0\n");
    std::string groupinfo, articleinfo, protection;
    {
        TLSServer server(ca.issue({"localhost"}), session(true));
        settings().nntphost = "localhost:" + std::to_string(server.port());
        NewsGroup group(nullptr, "comp.ai", 0, nullptr);
        ASSERT_TRUE(group.isvalid()) << messagetext().str();
        protection = newsprotection().str();
        auto* doc = dynamic_cast<LeafRAM*>(group.describe());
        ASSERT_NE(doc, nullptr);
        groupinfo = doc->text().str();
        NewsNote note(nullptr, "comp.ai", 1, "Hello", group.cxn());
        auto* header = dynamic_cast<LeafFile*>(note.info(nocommand()));
        ASSERT_NE(header, nullptr) << messagetext().str();
        std::ifstream in(header->filename().str());
        std::stringstream text;
        text << in.rdbuf();
        articleinfo = text.str();
    }
    resetnews();
    ASSERT_TRUE(protection.starts_with("TLSv1.")) << protection;
    EXPECT_TRUE(groupinfo.ends_with("from the group \"comp.ai\".\n\n     Connection  : " + protection + "\n"))
        << groupinfo;
    EXPECT_TRUE(articleinfo.ends_with("Information on article 1 in newsgroup comp.ai\nSubject: Hello\n\n"
                                      "     Connection  : " +
                                      protection + "\n"))
        << articleinfo;
}
