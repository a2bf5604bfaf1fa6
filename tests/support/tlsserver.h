#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

// A key and its certificate, made in memory for a test.
struct KeyCert {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> cert;
    // The certificates a server sends after its own, nearest issuer first.
    std::vector<std::shared_ptr<X509>> chain;

    // SHA-256 as the program shows it: hex pairs joined by colons.
    std::string fingerprint() const;
    // The certificate in PEM, for a CA file or a server's certificate file.
    std::string pem() const;
    std::string keypem() const;
};

// A test certificate authority; what it issues is for the names given
// (DNS names, or dotted addresses as IP names).
class TestCA {
public:
    TestCA();
    // A server certificate for names, valid from daysfrom to daysto (days
    // from now; both negative for one that has expired).
    KeyCert issue(const std::vector<std::string>& names, int daysfrom = -1, int daysto = 30) const;
    // A server certificate for names under a chain of intermediates CAs
    // below this one, which it carries to send.
    KeyCert issuechained(const std::vector<std::string>& names, int intermediates) const;
    // A certificate signed by its own key, for names.
    static KeyCert selfsigned(const std::vector<std::string>& names);
    const KeyCert& root() const { return m_root; }
    // Writes the CA certificate as a CA file; answers the path.
    std::string writecafile(const std::string& path) const;

private:
    KeyCert m_root;
};

// One accepted connection as a test server plays it: plain until
// starttls(), TLS after it.
class TLSPeer {
public:
    TLSPeer(int fd, SSL_CTX* ctx, const std::atomic<bool>& stop) : m_fd(fd), m_ctx(ctx), m_stop(stop) {}
    ~TLSPeer();
    TLSPeer(const TLSPeer&) = delete;
    TLSPeer& operator=(const TLSPeer&) = delete;

    // The server's side of the handshake; false when the client broke it off.
    bool starttls();
    bool send(const std::string& bytes);
    // One line without its CR LF; false at end of input.
    bool readline(std::string& line);
    // Reads until the client closes; what it sent.
    std::string readall();
    // Sends bytes on the socket itself, under any TLS (a broken record).
    bool sendraw(const std::string& bytes);
    // Waits, saying nothing, until the server is stopped or the client closes.
    void stall();
    // A connection this server opens to the client's port on 127.0.0.1 (an
    // FTP data connection in active mode), plain until its starttls().
    std::unique_ptr<TLSPeer> dial(std::uint16_t port);
    // A listener on 127.0.0.1 at a port the system chooses, for a data
    // connection in passive mode: its port, then accept() takes the client.
    std::uint16_t listen();
    std::unique_ptr<TLSPeer> accept();
    // Whether the TLS session was one taken up again.
    bool resumed() const { return m_ssl && SSL_session_reused(m_ssl) == 1; }
    int descriptor() const { return m_fd; }

private:
    int read(char* area, int n);

    int m_fd;
    SSL_CTX* m_ctx;
    SSL* m_ssl = nullptr;
    const std::atomic<bool>& m_stop;
    std::string m_pending;
    int m_listener = -1;
};

// An in-process server on 127.0.0.1 at a port the system chooses that
// plays each connection with play, one at a time, with kc as its
// certificate. Stopped and joined by its destructor.
class TLSServer {
public:
    using Play = std::function<void(TLSPeer&)>;
    TLSServer(const KeyCert& kc, Play play);
    ~TLSServer();
    TLSServer(const TLSServer&) = delete;
    TLSServer& operator=(const TLSServer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string hostport() const { return "127.0.0.1:" + std::to_string(m_port); }
    int accepted() const { return m_accepted; }
    // Switches the certificate for the connections still to come.
    void setcertificate(const KeyCert& kc);

private:
    void run();

    SSL_CTX* m_ctx = nullptr;
    Play m_play;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};
