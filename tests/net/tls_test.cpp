#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/socket.h>

#include "engine/cancel.h"
#include "engine/options.h"
#include "net/certstore.h"
#include "net/copiers.h"
#include "net/sockstream.h"
#include "tests/net/netfixture.h"
#include "tests/support/tlsserver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Greets in TLS and echoes one line back.
void greetandecho(TLSPeer& peer)
{
    if (!peer.starttls())
        return;
    peer.send("200 hello\r\n");
    std::string line;
    if (peer.readline(line))
        peer.send("echo " + line + "\r\n");
}

class TLS : public NetTest {
protected:
    TLS()
    {
        options::clear();
        options::store("tls.cafile", ca.writecafile("ca.pem"));
    }
    ~TLS() override { options::clear(); }

    // Connects to server at host and turns the connection into TLS.
    static std::unique_ptr<sockstream> secure(const TLSServer& server, const std::string& host = "localhost")
    {
        auto s = std::make_unique<sockstream>(String(host), server.port());
        if (!s->failed())
            s->starttls();
        return s;
    }

    TestCA ca;
};

}

TEST_F(TLS, AVerifiedServerIsTalkedToWithoutAQuestion)
{
    TLSServer server(ca.issue({"localhost", "127.0.0.1"}), greetandecho);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        auto s = secure(server, host);
        ASSERT_FALSE(s->failed()) << host;
        Protection p = s->rdbuf()->protection();
        EXPECT_TRUE(p.tls);
        EXPECT_FALSE(p.byhand);
        EXPECT_TRUE(p.version == "TLSv1.3" || p.version == "TLSv1.2") << p.version.str();
        String line;
        ASSERT_TRUE(s->readline(line));
        EXPECT_EQ(line.str(), "200 hello");
        ASSERT_TRUE(s->sendline("ping"));
        ASSERT_TRUE(s->readline(line));
        EXPECT_EQ(line.str(), "echo ping");
    }
    EXPECT_TRUE(fe.certquestions.empty());
}

TEST_F(TLS, AnUnverifiableCertificateIsTheUsersToRefuseAndNothingIsSentBeforehand)
{
    struct Case {
        const char* name;
        KeyCert cert;
        bool trustca;
        const char* reason;
    };
    TestCA other;
    const Case cases[] = {
        {"self-signed", TestCA::selfsigned({"localhost"}), true, "self-signed"},
        {"wrong name", ca.issue({"elsewhere.example"}), true, "wrong name"},
        {"expired", ca.issue({"localhost"}, -20, -10), true, "expired"},
        {"unknown issuer", other.issue({"localhost"}), true, "unknown issuer"},
        {"no CA file", ca.issue({"localhost"}), false, "unknown issuer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options::store("tls.cafile", c.trustca ? "ca.pem" : "");
        std::string received;
        std::uint16_t port = 0;
        fe.certquestions.clear();
        fe.answercertificate(CertChoice::refuse);
        {
            TLSServer server(c.cert, [&](TLSPeer& peer) {
                if (peer.starttls())
                    received = peer.readall();
            });
            port = server.port();
            sockstream s(String("localhost"), port);
            EXPECT_FALSE(s.starttls());
            EXPECT_TRUE(s.failed());
            EXPECT_FALSE(s.sendline("SECRET"));
        }
        EXPECT_EQ(received, "");
        ASSERT_EQ(fe.certquestions.size(), 1u);
        const CertQuestion& q = fe.certquestions.front();
        EXPECT_EQ(q.host.str(), "localhost");
        EXPECT_EQ(q.port, port);
        EXPECT_NE(q.reason.str().find(c.reason), std::string::npos) << q.reason.str();
        EXPECT_EQ(q.fingerprint.str(), c.cert.fingerprint());
    }
    EXPECT_FALSE(std::ifstream(CertStore::filename));
}

TEST_F(TLS, AcceptedOnceAsksAgainNextTimeRememberedDoesNot)
{
    KeyCert self = TestCA::selfsigned({"localhost"});
    TLSServer server(self, greetandecho);
    const struct {
        CertChoice choice;
        bool asksagain;
    } cases[] = {{CertChoice::once, true}, {CertChoice::remember, false}};
    for (const auto& c : cases) {
        std::remove(CertStore::filename);
        fe.certquestions.clear();
        fe.answercertificate(c.choice);
        fe.answercertificate(CertChoice::once);
        for (int round = 0; round < 2; ++round) {
            auto s = secure(server);
            ASSERT_FALSE(s->failed());
            EXPECT_TRUE(s->rdbuf()->protection().byhand);
            EXPECT_EQ(s->rdbuf()->protection().describe().str().find("accepted by hand") != std::string::npos, true);
            String line;
            EXPECT_TRUE(s->readline(line));
            EXPECT_EQ(line.str(), "200 hello");
        }
        EXPECT_EQ(fe.certquestions.size(), c.asksagain ? 2u : 1u);
        fe.certchoices.clear();
    }
    CertStore store;
    store.load();
    EXPECT_EQ(store.fingerprint("localhost", server.port()).value_or(String()).str(), self.fingerprint());
}

TEST_F(TLS, ARememberedHostWithAnotherCertificateIsRefusedNamingBoth)
{
    KeyCert first = TestCA::selfsigned({"localhost"});
    KeyCert second = TestCA::selfsigned({"localhost"});
    std::string received;
    TLSServer server(second, [&](TLSPeer& peer) {
        if (peer.starttls())
            received = peer.readall();
    });
    CertStore store;
    store.remember("localhost", server.port(), String(first.fingerprint()));
    ASSERT_TRUE(store.save());

    auto s = secure(server);
    EXPECT_TRUE(s->failed());
    EXPECT_TRUE(fe.certquestions.empty());
    ASSERT_EQ(fe.messages.size(), 1u);
    EXPECT_NE(fe.messages[0].find(first.fingerprint()), std::string::npos);
    EXPECT_NE(fe.messages[0].find(second.fingerprint()), std::string::npos);
    EXPECT_EQ(received, "");
}

TEST_F(TLS, BrokenServersEndTheHandshakeWithAClearWordAndNoHang)
{
    struct Case {
        const char* name;
        TLSServer::Play play;
        const char* message;
    };
    const Case cases[] = {
        {"garbage instead of a ServerHello",
         [](TLSPeer& peer) {
             std::string line;
             peer.sendraw("220 this is no TLS server at all\r\n");
             peer.stall();
         },
         "No secure connection to localhost:"},
        {"closed before its answer", [](TLSPeer&) {}, "No secure connection to localhost:"},
        {"silent within the time limit", [](TLSPeer& peer) { peer.stall(); }, "no answer within 1 seconds"},
    };
    options::store("tls.timeout", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fe.messages.clear();
        TLSServer server(ca.issue({"localhost"}), c.play);
        auto started = Clock::now();
        auto s = secure(server);
        EXPECT_TRUE(s->failed());
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
        ASSERT_EQ(fe.messages.size(), 1u);
        EXPECT_NE(fe.messages[0].find(c.message), std::string::npos) << fe.messages[0];
    }
}

TEST_F(TLS, CancelEndsAStalledHandshakeAtOnce)
{
    TLSServer server(ca.issue({"localhost"}), [](TLSPeer& peer) { peer.stall(); });
    sockstream s(String("localhost"), server.port());
    ASSERT_FALSE(s.failed());
    Clock::time_point pressed{};
    auto started = Clock::now();
    fe.onevents = [&] {
        if (!cancel::pressed() && Clock::now() - started > std::chrono::milliseconds(300)) {
            pressed = Clock::now();
            cancel::press();
        }
    };
    EXPECT_FALSE(s.starttls());
    auto took = Clock::now() - pressed;
    EXPECT_TRUE(cancel::pressed());
    EXPECT_LT(took, std::chrono::milliseconds(100));
    EXPECT_TRUE(fe.messages.empty());
}

TEST_F(TLS, AConnectionClosedMidRecordEndsAsCutShort)
{
    TLSServer server(ca.issue({"localhost"}), [](TLSPeer& peer) {
        if (!peer.starttls())
            return;
        peer.send("200 whole line\r\n");
        // A record header that promises 64 bytes, then 10 of them.
        peer.sendraw(std::string("\x17\x03\x03\x00\x40", 5) + std::string(10, 'x'));
        ::shutdown(peer.descriptor(), SHUT_RDWR);
    });
    auto s = secure(server);
    ASSERT_FALSE(s->failed());
    String line;
    ASSERT_TRUE(s->readline(line));
    EXPECT_EQ(line.str(), "200 whole line");
    EXPECT_FALSE(s->readline(line));
    EXPECT_TRUE(s->rdbuf()->wasreset());
}

TEST_F(TLS, BytesSentInTheClearAfterTheGoAheadRefuseTheUpgrade)
{
    TLSServer server(ca.issue({"localhost"}), [](TLSPeer& peer) {
        std::string line;
        peer.readline(line);
        peer.sendraw("382 go ahead\r\n211 injected\r\n");
        peer.stall();
    });
    sockstream s(String("localhost"), server.port());
    ASSERT_TRUE(s.sendline("STARTTLS"));
    String line;
    ASSERT_TRUE(s.readline(line));
    // Both lines may come in one segment; give the second its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string_view rest = s.rdbuf()->unread();
    ASSERT_FALSE(rest.empty());
    EXPECT_FALSE(s.starttls());
    EXPECT_TRUE(s.failed());
}

TEST_F(TLS, ABigTransferArrivesWhole)
{
    const std::string payload = randombytes(8 * 1024 * 1024 + 13, 7);
    TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& peer) {
        if (peer.starttls())
            peer.send(payload);
    });
    auto s = secure(server);
    ASSERT_FALSE(s->failed());
    std::string got;
    std::vector<char> area(sockbuf::buffersize * 4);
    for (std::streamsize n; (n = s->readblock(area.data(), static_cast<std::streamsize>(area.size()))) > 0;)
        got.append(area.data(), static_cast<std::size_t>(n));
    EXPECT_EQ(got.size(), payload.size());
    EXPECT_TRUE(got == payload);
    EXPECT_FALSE(s->rdbuf()->wasreset());
}

// The kernel cannot move TLS bytes into a file itself: the binary copier
// takes them through the program, byte exact, into a file as any other.
TEST_F(TLS, ABinaryCopyOfATLSStreamArrivesWhole)
{
    const std::string payload = randombytes(3 * 1024 * 1024 + 5, 3);
    TLSServer server(ca.issue({"localhost"}), [&](TLSPeer& peer) {
        if (peer.starttls())
            peer.send(payload);
    });
    auto s = secure(server);
    ASSERT_FALSE(s->failed());
    std::FILE* out = std::fopen("copy.bin", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(copybinary(*s, out));
    std::fclose(out);
    EXPECT_TRUE(readfile("copy.bin") == payload);
}

TEST(CertStoreFile, KeepsWellFormedEntriesAndSkipsTheRest)
{
    CertStore store;
    store.read("# comment\n"
               "cert news.example.edu 563 AA:BB\r\n"
               "\n"
               "starttls mail.example.edu 587\n"
               "cert short 563\n"
               "cert host 0 CC\n"
               "cert host 70000 CC\n"
               "starttls x 119 extra\n"
               "forget me 1\n"
               "cert\tgopher.example.edu\t7070\tDD:EE\n");
    EXPECT_EQ(store.fingerprint("news.example.edu", 563).value_or(String()).str(), "AA:BB");
    EXPECT_EQ(store.fingerprint("gopher.example.edu", 7070).value_or(String()).str(), "DD:EE");
    EXPECT_FALSE(store.fingerprint("news.example.edu", 119));
    EXPECT_FALSE(store.fingerprint("host", 0));
    EXPECT_TRUE(store.spokestarttls("mail.example.edu", 587));
    EXPECT_FALSE(store.spokestarttls("x", 119));

    // What is written reads back the same, and remembering again replaces.
    store.remember("news.example.edu", 563, "FF");
    CertStore again;
    again.read(store.text());
    EXPECT_EQ(again.fingerprint("news.example.edu", 563).value_or(String()).str(), "FF");
    EXPECT_TRUE(again.spokestarttls("mail.example.edu", 587));
    EXPECT_EQ(again.text(), store.text());
}

TEST_F(TLS, AChainOfCertificatesPastTheLimitIsRefusedWithoutAQuestionOrPayload)
{
    const struct {
        int intermediates;
        bool verifies;
    } cases[] = {{10, true}, {11, false}, {99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.intermediates + 1) + " certificates sent");
        fe.messages.clear();
        std::string received;
        auto started = Clock::now();
        {
            TLSServer server(ca.issuechained({"localhost"}, c.intermediates), [&](TLSPeer& peer) {
                if (!peer.starttls())
                    return;
                peer.send("200 hello\r\n");
                received = peer.readall();
            });
            auto s = secure(server);
            EXPECT_EQ(s->failed(), !c.verifies);
            EXPECT_EQ(s->sendline("SECRET"), c.verifies);
            String line;
            EXPECT_EQ(s->readline(line), c.verifies);
        }
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(received, c.verifies ? "SECRET\r\n" : "");
        EXPECT_TRUE(fe.certquestions.empty());
        if (c.verifies) {
            EXPECT_TRUE(fe.messages.empty());
        } else {
            ASSERT_EQ(fe.messages.size(), 1u);
            EXPECT_NE(fe.messages[0].find("its certificate chain holds more than 10 certificates"), std::string::npos)
                << fe.messages[0];
        }
    }
}
