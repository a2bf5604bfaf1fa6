#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/options.h"
#include "imap/imapfolder.h"
#include "imap/imapfolders.h"
#include "imap/imapmessage.h"
#include "menus/leaf.h"
#include "net/certstore.h"
#include "tests/imap/imapfixture.h"
#include "tests/support/tlsserver.h"

namespace {

class ImapTLS : public ImapTest {
protected:
    void SetUp() override
    {
        ImapTest::SetUp();
        options::clear();
        options::store("tls.cafile", ca.writecafile("ca.pem"));
    }
    void TearDown() override
    {
        ImapTest::TearDown();
        options::clear();
    }

    // A plain session that offers STARTTLS (or not) and takes one LOGIN,
    // in TLS after the upgrade; every command line it read is kept.
    TLSServer::Play session(bool offer)
    {
        return [this, offer](TLSPeer& peer) {
            const std::string caps = offer ? "IMAP4rev1 STARTTLS" : "IMAP4rev1";
            peer.send("* OK [CAPABILITY " + caps + "] ready\r\n");
            for (std::string line; peer.readline(line);) {
                heard.push_back(line.substr(line.find(' ') + 1));
                const std::string tag = line.substr(0, line.find(' '));
                if (line.ends_with(" STARTTLS") && offer) {
                    if (!peer.send(tag + " OK begin TLS\r\n") || !peer.starttls())
                        return;
                } else if (line.ends_with(" CAPABILITY")) {
                    peer.send("* CAPABILITY IMAP4rev1\r\n" + tag + " OK\r\n");
                } else if (line.find(" LOGIN ") != std::string::npos) {
                    peer.send(tag + " OK in\r\n");
                } else if (line.ends_with(" LOGOUT")) {
                    return;
                }
            }
        };
    }

    ImapPlace place(const TLSServer& server) const
    {
        return *ImapPlace::parse(String("imap://ada@localhost:" + std::to_string(server.port()) + "/"));
    }

    std::vector<std::string> heard;
    TestCA ca;
};

}

TEST_F(ImapTLS, STARTTLSWhenOfferedComesBeforeThePasswordAndIsRemembered)
{
    std::uint16_t port = 0;
    {
        TLSServer server(ca.issue({"localhost"}), session(true));
        port = server.port();
        fe.answerform({1, {"secret"}, {}});
        ImapCxn* cxn = getimapcxn(place(server));
        ASSERT_NE(cxn, nullptr) << messagetext().str();
        EXPECT_TRUE(cxn->stream().rdbuf()->protection().tls);
        EXPECT_NE(place(server).protection().str().find("certificate verified"), std::string::npos)
            << place(server).protection().str();
        releaseimapcxn(cxn);
        resetimap();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"STARTTLS", "CAPABILITY", "LOGIN ada secret", "CAPABILITY", "LOGOUT"}));
    CertStore store;
    store.load();
    EXPECT_TRUE(store.spokestarttls("localhost", port));
}

TEST_F(ImapTLS, AServerThatOfferedSTARTTLSBeforeAndNoLongerDoesGetsNoPassword)
{
    {
        TLSServer server(ca.issue({"localhost"}), session(false));
        notestarttls("localhost", server.port());
        EXPECT_EQ(getimapcxn(place(server)), nullptr);
        ASSERT_GE(fe.messages.size(), 1u);
        EXPECT_NE(fe.messages[0].find("offered STARTTLS before and does not now"), std::string::npos);
        resetimap();
    }
    EXPECT_TRUE(fe.formsasked.empty());
    for (const auto& line : heard)
        EXPECT_EQ(line.find("LOGIN"), std::string::npos) << line;
}

TEST_F(ImapTLS, InfoOnFoldersAndAMessageSaysWhereAndWhatProtectsTheConnection)
{
    for (const bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "after STARTTLS" : "in the clear");
        heard.clear();
        TLSServer server(ca.issue({"localhost"}), session(tls));
        const std::string at = "localhost:" + std::to_string(server.port());
        password("secret");
        ImapCxn* cxn = getimapcxn(place(server));
        ASSERT_NE(cxn, nullptr) << messagetext().str();
        releaseimapcxn(cxn);
        const std::string connection =
            tls ? "\n\n     Connection  : " + place(server).protection().str() : std::string();
        setcurrentobject(nullptr);
        ImapFolders level(nullptr, "Folders", place(server), "Work/");
        ImapFolder folder(nullptr, "INBOX", place(server).at("INBOX"));
        ImapMessage message(&folder, "Ada  Hello", String("Ada"), 7, false);
        const struct {
            Node* item;
            const char* title;
            std::string text;
        } cases[] = {
            {&level, "Information on IMAP Folders",
             "This item is a list of mail folders on the IMAP server \"" + at +
                 "\" for the user \"ada\", in the folder \"Work/\"."},
            {&folder, "Information on an IMAP Folder",
             "This item is a folder of mail messages on the IMAP server \"" + at +
                 "\" for the user \"ada\", in the folder \"INBOX\"."},
            {&message, "Information on an IMAP Message",
             "This item is a mail message on the IMAP server \"" + at + "\" for the user \"ada\", in the folder "
                 "\"INBOX\"."},
        };
        for (const auto& c : cases) {
            EXPECT_TRUE(c.item->takes(op::info)) << c.title;
            c.item->info(nocommand());
            auto* text = dynamic_cast<LeafRAM*>(c.item->child());
            ASSERT_NE(text, nullptr) << c.title;
            EXPECT_EQ(text->name(), c.title);
            EXPECT_EQ(text->text().str(), c.text + connection);
        }
        resetimap();
    }
}
