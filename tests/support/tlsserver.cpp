#include "tests/support/tlsserver.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/tlslink.h"

namespace {

std::shared_ptr<EVP_PKEY> newkey()
{
    return std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

void addext(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        throw std::runtime_error("bad test certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::string altnames(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) {
        bool ip = !n.empty() && n.find_first_not_of("0123456789.") == std::string::npos;
        out += (out.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + n;
    }
    return out;
}

// A certificate for key named cn, signed by signer (itself when null).
KeyCert makecert(const std::string& cn, const std::vector<std::string>& names, bool ca, const KeyCert* signer,
                 int daysfrom, int daysto)
{
    static long serial = 1;
    KeyCert kc;
    kc.key = newkey();
    kc.cert = std::shared_ptr<X509>(X509_new(), X509_free);
    X509* x = kc.cert.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), static_cast<long>(daysfrom) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(daysto) * 86400);
    X509_set_pubkey(x, kc.key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                               -1, 0);
    X509* issuer = signer ? signer->cert.get() : x;
    X509_set_issuer_name(x, X509_get_subject_name(issuer));
    if (ca) {
        addext(x, issuer, NID_basic_constraints, "critical,CA:TRUE");
        addext(x, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addext(x, issuer, NID_basic_constraints, "CA:FALSE");
        addext(x, issuer, NID_ext_key_usage, "serverAuth");
    }
    if (!names.empty())
        addext(x, issuer, NID_subject_alt_name, altnames(names));
    X509_sign(x, signer ? signer->key.get() : kc.key.get(), EVP_sha256());
    return kc;
}

// Each CA its own name, so that one never passes for another.
int made = 0;

template <typename Write> std::string topem(Write write)
{
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

}

std::string KeyCert::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(cert.get(), EVP_sha256(), digest, &n);
    return fingerprinttext(digest, n).str();
}

std::string KeyCert::pem() const
{
    return topem([&](BIO* b) { PEM_write_bio_X509(b, cert.get()); });
}

std::string KeyCert::keypem() const
{
    return topem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

TestCA::TestCA() : m_root(makecert("Test CA " + std::to_string(++made), {}, true, nullptr, -1, 30)) {}

KeyCert TestCA::issue(const std::vector<std::string>& names, int daysfrom, int daysto) const
{
    return makecert(names.empty() ? "nobody" : names.front(), names, false, &m_root, daysfrom, daysto);
}

KeyCert TestCA::issuechained(const std::vector<std::string>& names, int intermediates) const
{
    std::vector<KeyCert> cas{m_root};
    for (int i = 1; i <= intermediates; ++i)
        cas.push_back(makecert("Test intermediate CA " + std::to_string(++made), {}, true, &cas.back(), -1, 30));
    KeyCert leaf = makecert(names.front(), names, false, &cas.back(), -1, 30);
    for (std::size_t i = cas.size() - 1; i > 0; --i)
        leaf.chain.push_back(cas[i].cert);
    return leaf;
}

KeyCert TestCA::selfsigned(const std::vector<std::string>& names)
{
    return makecert(names.front(), names, false, nullptr, -1, 30);
}

std::string TestCA::writecafile(const std::string& path) const
{
    std::ofstream(path, std::ios::binary) << m_root.pem();
    return path;
}

TLSPeer::~TLSPeer()
{
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_ssl) {
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
    }
    ::close(m_fd);
}

bool TLSPeer::starttls()
{
    m_ssl = SSL_new(m_ctx);
    SSL_set_fd(m_ssl, m_fd);
    if (SSL_accept(m_ssl) == 1)
        return true;
    SSL_free(m_ssl);
    m_ssl = nullptr;
    return false;
}

bool TLSPeer::send(const std::string& bytes)
{
    if (!m_ssl)
        return sendraw(bytes);
    std::size_t done = 0;
    return bytes.empty() || SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &done) == 1;
}

bool TLSPeer::sendraw(const std::string& bytes)
{
    return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

int TLSPeer::read(char* area, int n)
{
    // Once the server stops, what the client sent already is still read.
    pollfd p{m_fd, POLLIN, 0};
    while (!m_ssl || SSL_pending(m_ssl) == 0) {
        bool stopping = m_stop;
        int r = ::poll(&p, 1, stopping ? 0 : 20);
        if (r > 0)
            break;
        if (r < 0 || stopping)
            return 0;
    }
    if (m_ssl) {
        int got = SSL_read(m_ssl, area, n);
        return got > 0 ? got : 0;
    }
    ssize_t got = ::recv(m_fd, area, static_cast<std::size_t>(n), 0);
    return got > 0 ? static_cast<int>(got) : 0;
}

bool TLSPeer::readline(std::string& line)
{
    for (;;) {
        std::size_t lf = m_pending.find('\n');
        if (lf != std::string::npos) {
            line = m_pending.substr(0, lf);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_pending.erase(0, lf + 1);
            return true;
        }
        char area[4096];
        int n = read(area, sizeof area);
        if (n <= 0)
            return false;
        m_pending.append(area, static_cast<std::size_t>(n));
    }
}

std::string TLSPeer::readall()
{
    std::string all;
    all.swap(m_pending);
    char area[4096];
    for (int n; (n = read(area, sizeof area)) > 0;)
        all.append(area, static_cast<std::size_t>(n));
    return all;
}

std::unique_ptr<TLSPeer> TLSPeer::dial(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::make_unique<TLSPeer>(fd, m_ctx, m_stop);
}

std::uint16_t TLSPeer::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listener, 1) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

std::unique_ptr<TLSPeer> TLSPeer::accept()
{
    pollfd p{m_listener, POLLIN, 0};
    while (!m_stop && ::poll(&p, 1, 20) == 0) {
    }
    int fd = m_stop ? -1 : ::accept(m_listener, nullptr, nullptr);
    ::close(m_listener);
    m_listener = -1;
    if (fd < 0)
        return nullptr;
    return std::make_unique<TLSPeer>(fd, m_ctx, m_stop);
}

void TLSPeer::stall()
{
    char area[256];
    pollfd p{m_fd, POLLIN, 0};
    while (!m_stop) {
        if (::poll(&p, 1, 20) > 0 && ::recv(m_fd, area, sizeof area, MSG_PEEK) <= 0)
            return;
        if (p.revents & POLLIN)
            ::recv(m_fd, area, sizeof area, 0);
    }
}

TLSServer::TLSServer(const KeyCert& kc, Play play) : m_play(std::move(play))
{
    m_ctx = SSL_CTX_new(TLS_server_method());
    setcertificate(kc);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("test TLS server could not listen");
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

TLSServer::~TLSServer()
{
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
    SSL_CTX_free(m_ctx);
}

void TLSServer::setcertificate(const KeyCert& kc)
{
    SSL_CTX_use_certificate(m_ctx, kc.cert.get());
    SSL_CTX_use_PrivateKey(m_ctx, kc.key.get());
    SSL_CTX_clear_chain_certs(m_ctx);
    for (const std::shared_ptr<X509>& ca : kc.chain)
        SSL_CTX_add1_chain_cert(m_ctx, ca.get());
}

void TLSServer::run()
{
    // A client that goes mid-write must not end the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pollfd p{m_listener, POLLIN, 0};
    while (!m_stop) {
        if (::poll(&p, 1, 20) <= 0)
            continue;
        int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_accepted;
        TLSPeer peer(fd, m_ctx, m_stop);
        m_play(peer);
    }
}
