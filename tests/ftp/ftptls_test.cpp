#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/options.h"
#include "ftp/ftpcxn.h"
#include "menus/leaf.h"
#include "net/certstore.h"
#include "tests/ftp/ftpscripts.h"
#include "tests/support/tlsserver.h"

using namespace ftpscript;

namespace {

// The port a "PORT h1,h2,h3,h4,p1,p2" line announces.
std::uint16_t announcedport(const std::string& line)
{
    std::size_t last = line.rfind(',');
    std::size_t before = line.rfind(',', last - 1);
    return static_cast<std::uint16_t>(std::stoi(line.substr(before + 1, last - before - 1)) * 256 +
                                      std::stoi(line.substr(last + 1)));
}

// An FTP server that offers AUTH TLS in FEAT (when offer), turns to TLS on
// AUTH TLS and sends a listing over a data connection in TLS (or in the
// clear, when plaindata), passive (EPSV) or active (PORT). What it heard on
// the control connection is kept, and whether the data connection took up
// the control connection's session.
struct FTPSPeer {
    bool plaindata = false;
    bool offer = false;
    bool passive = true;
    std::vector<std::string> heard;
    bool dataresumed = false;
    bool datasecure = false;

    void play(TLSPeer& peer)
    {
        peer.send("220 ready\r\n");
        std::uint16_t port = 0;
        for (std::string line; peer.readline(line);) {
            heard.push_back(line);
            if (line == "FEAT") {
                peer.send(offer ? "211-Features:\r\n AUTH TLS\r\n EPSV\r\n211 End\r\n" : "500 no\r\n");
            } else if (line == "EPSV" && passive) {
                peer.send("229 Entering Extended Passive Mode (|||" + std::to_string(peer.listen()) + "|)\r\n");
            } else if (line == "EPSV" || line == "PASV") {
                peer.send("500 not here\r\n");
            } else if (line == "AUTH TLS") {
                if (!peer.send("234 go ahead\r\n") || !peer.starttls())
                    return;
            } else if (line == "USER anonymous") {
                peer.send("331 password\r\n");
            } else if (line.rfind("PORT ", 0) == 0) {
                port = announcedport(line);
                peer.send("200 ok\r\n");
            } else if (line.rfind("NLST", 0) == 0) {
                peer.send("150 here it comes\r\n");
                std::unique_ptr<TLSPeer> data = passive ? peer.accept() : peer.dial(port);
                if (!data)
                    return;
                datasecure = !plaindata && data->starttls();
                dataresumed = data->resumed();
                data->send("readme.txt\r\npub/\r\n");
                data.reset();
                peer.send("226 done\r\n");
            } else if (line == "QUIT") {
                return;
            } else {
                peer.send("200 ok\r\n");
            }
        }
    }
};

class FTPS : public FTPTest {
protected:
    void SetUp() override
    {
        FTPTest::SetUp();
        options::clear();
        options::store("tls.cafile", ca.writecafile("ca.pem"));
    }
    void TearDown() override
    {
        FTPTest::TearDown();
        options::clear();
    }

    // Logs in to localhost:port (ftpes:// when explicit) and lists "/"; the lines read.
    std::vector<std::string> listing(std::uint16_t port, bool explicittls = true)
    {
        std::vector<std::string> lines;
        FTPCxn* cxn = FTPCxn::connect((explicittls ? "ftpes://localhost:" : "localhost:") + std::to_string(port));
        if (!cxn)
            return lines;
        if (cxn->list("/"))
            if (std::unique_ptr<sockstream> data = cxn->acceptdata())
                for (String line; data->readline(line);)
                    lines.push_back(line.str());
        releasecxn(cxn, ftpcxns());
        return lines;
    }

    TestCA ca;
};

}

TEST_F(FTPS, TLSBeforeTheLogInAndTheDataConnectionTakesUpItsSession)
{
    const struct {
        const char* name;
        bool explicittls;
        bool offer;
        bool passive;
    } cases[] = {
        {"ftpes://, passive", true, false, true},
        {"ftpes://, active", true, false, false},
        {"offered in FEAT", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FTPSPeer peer;
        peer.offer = c.offer;
        peer.passive = c.passive;
        std::vector<std::string> lines;
        {
            TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& p) { peer.play(p); });
            lines = listing(server.port(), c.explicittls);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"readme.txt", "pub/"}));
        ASSERT_GE(peer.heard.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(peer.heard.begin(), peer.heard.begin() + 6),
                  (std::vector<std::string>{"FEAT", "AUTH TLS", "PBSZ 0", "PROT P", "USER anonymous",
                                            "PASS -" + email}));
        EXPECT_TRUE(peer.datasecure);
        EXPECT_TRUE(peer.dataresumed);
        EXPECT_TRUE(fe.certquestions.empty());
    }
}

TEST_F(FTPS, AServerThatOfferedTLSBeforeAndNoLongerDoesHearsNoLogIn)
{
    FTPSPeer peer;
    {
        TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& p) { peer.play(p); });
        notestarttls("localhost", server.port());
        EXPECT_TRUE(listing(server.port(), false).empty());
    }
    EXPECT_EQ(peer.heard, (std::vector<std::string>{"FEAT", "QUIT"}));
    ASSERT_FALSE(fe.messages.empty());
    EXPECT_NE(fe.messages[0].find("offered STARTTLS before"), std::string::npos);
}

TEST_F(FTPS, ACertificateAcceptedOnceIsNotAskedAgainForTheDataConnection)
{
    FTPSPeer peer;
    fe.answercertificate(CertChoice::once);
    std::vector<std::string> lines;
    {
        TLSServer server(TestCA::selfsigned({"localhost"}), [&](TLSPeer& p) { peer.play(p); });
        lines = listing(server.port());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"readme.txt", "pub/"}));
    EXPECT_EQ(fe.certquestions.size(), 1u);
}

TEST_F(FTPS, ADataConnectionThatDoesNotSpeakTLSGivesNoData)
{
    FTPSPeer peer;
    peer.plaindata = true;
    std::vector<std::string> lines;
    {
        TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& p) { peer.play(p); });
        lines = listing(server.port());
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(messagetext().str(), "Cannot create data connection");
}

TEST_F(FTPS, InfoOnADirectoryAndAFileEndsWithWhatProtectsTheConnection)
{
    FTPSPeer peer;
    TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& p) { peer.play(p); });
    const std::string site = "ftpes://localhost:" + std::to_string(server.port());
    ASSERT_FALSE(listing(server.port()).empty());
    const struct {
        char type;
        const char* path;
        const char* title;
        const char* located;
    } cases[] = {
        {'1', "/pub/", "Information on an FTP Menu", "\", and is located in path \"/pub/\"\n\n"},
        // The server tells no size or time, so the line follows the location.
        {'9', "/f.zip", "Information on an FTP File", "\", and is located in path \"/f.zip\"\n\n"},
    };
    setcurrentobject(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<Node> item =
            makeobject(Command(op::none, String(c.type + std::string("x\tftp:") + site + "@" + c.path +
                                                "\tlocalhost\t21")),
                       nullptr);
        ASSERT_NE(item, nullptr);
        const std::string protection = item->protection().str();
        EXPECT_TRUE(protection.starts_with("TLSv1.")) << protection;
        EXPECT_NE(protection.find("certificate verified"), std::string::npos) << protection;
        item->info(nocommand());
        auto* text = dynamic_cast<LeafRAM*>(item->child());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->name(), c.title);
        EXPECT_TRUE(text->text().str().ends_with(c.located + ("     Connection  : " + protection)))
            << text->text().str();
    }
}
