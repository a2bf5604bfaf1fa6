#include <string>

#include "engine/options.h"
#include "net/certstore.h"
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
    // answers one GROUP; records every line it read.
    TLSServer::Play session(bool offer, bool implicit = false)
    {
        return [this, offer, implicit](TLSPeer& peer) {
            if (implicit && !peer.starttls())
                return;
            peer.send("200 news ready\r\n");
            for (std::string line; peer.readline(line);) {
                heard.push_back(line);
                if (line == "CAPABILITIES")
                    peer.send(std::string("101 Capability list:\r\nVERSION 2\r\nREADER\r\n") +
                              (offer ? "STARTTLS\r\n" : "") + ".\r\n");
                else if (line == "STARTTLS" && offer && peer.send("382 go ahead\r\n") && !peer.starttls())
                    return;
                else if (line == "GROUP comp.ai")
                    peer.send("211 1 1 1 comp.ai\r\n");
                else if (line == "QUIT")
                    return;
            }
        };
    }

    std::vector<std::string> heard;
    TestCA ca;
};

}

TEST_F(NewsTLS, ImplicitTLSByTheSchemeAsksNoCapabilities)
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
    EXPECT_EQ(heard, (std::vector<std::string>{"GROUP comp.ai", "QUIT"}));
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
    EXPECT_EQ(heard, (std::vector<std::string>{"CAPABILITIES", "STARTTLS", "GROUP comp.ai", "QUIT"}));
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
