#include "net/tlslink.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "net/certstore.h"
#include "net/socketwait.h"

namespace {

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// peer has gone; the program would end. While one of these lives the signal
// is held back for this thread, and one it raised is taken off again.
class HoldSigpipe {
public:
    HoldSigpipe()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
        sigset_t pending;
        sigpending(&pending);
        m_waspending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~HoldSigpipe()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_waspending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec none{0, 0};
            sigtimedwait(&pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    HoldSigpipe(const HoldSigpipe&) = delete;
    HoldSigpipe& operator=(const HoldSigpipe&) = delete;

private:
    sigset_t m_old;
    bool m_waspending = false;
};

// A handshake that has not ended after this long is given up: a server that
// accepts the connection and says nothing would otherwise hold it forever.
constexpr int defaulthandshakeseconds = 30;

// The most CA certificates a server's chain may hold below a trusted one.
// Real servers send one to three; a chain far longer is no CA's doing, and
// is refused rather than put to the user as a certificate to accept.
constexpr int maxintermediates = 10;

// The verification errors met during one handshake, kept beside the SSL so
// the callback can note them all and let the handshake run on: the user
// decides afterwards, with every reason at hand.
int errorsindex()
{
    static int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int noteerror(int ok, X509_STORE_CTX* store)
{
    if (ok)
        return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* errors = ssl ? static_cast<std::vector<int>*>(SSL_get_ex_data(ssl, errorsindex())) : nullptr;
    if (errors)
        errors->push_back(X509_STORE_CTX_get_error(store));
    return 1;
}

std::string lasterror()
{
    unsigned long e = ERR_peek_last_error();
    if (!e)
        return "the connection ended";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

// The CA file named in the settings, with its full path and time of change:
// a context is made again when any of it differs.
std::string cafilekey(const std::string& cafile)
{
    if (cafile.empty())
        return cafile;
    std::error_code e;
    auto changed = std::filesystem::last_write_time(cafile, e).time_since_epoch().count();
    return std::filesystem::absolute(cafile, e).string() + "\n" + std::to_string(changed);
}

// One context serves every connection.
SSL_CTX* context()
{
    static SSL_CTX* ctx = nullptr;
    static std::string loadedkey;
    std::string cafile = options::text("tls.cafile").str();
    std::string key = cafilekey(cafile);
    if (ctx && key == loadedkey)
        return ctx;
    SSL_CTX_free(ctx);
    ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx);
    if (!cafile.empty() && SSL_CTX_load_verify_locations(ctx, cafile.c_str(), nullptr) != 1)
        debug("The CA file " + cafile + " could not be read: " + lasterror());
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Reads take whole buffers from the socket rather than a record header at a time.
    SSL_CTX_set_read_ahead(ctx, 1);
    SSL_CTX_set_default_read_buffer_len(ctx, 64 * 1024);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, noteerror);
    SSL_CTX_set_verify_depth(ctx, maxintermediates);
    loadedkey = key;
    return ctx;
}

bool dotted(const String& host)
{
    in_addr ignored{};
    return ::inet_pton(AF_INET, host.text(), &ignored) == 1;
}

const char* reasonword(int error)
{
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "self-signed";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "not yet valid";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "wrong name";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "unknown issuer";
    default:
        return X509_verify_cert_error_string(error);
    }
}

String reasons(const std::vector<int>& errors)
{
    std::vector<std::string> words;
    for (int e : errors) {
        std::string w = reasonword(e);
        if (std::find(words.begin(), words.end(), w) == words.end())
            words.push_back(w);
    }
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : ", ") + w;
    return String(out);
}

String where(const String& host, std::uint16_t port)
{
    return host + ":" + std::to_string(port);
}

}

String Protection::describe() const
{
    if (!tls)
        return "not encrypted";
    return version + (byhand ? ", certificate accepted by hand" : ", certificate verified");
}

namespace {

std::map<std::string, Protection>& protections()
{
    static std::map<std::string, Protection> known;
    return known;
}

}

std::optional<Protection> protectionof(const String& host, std::uint16_t port)
{
    auto found = protections().find(where(host, port).str());
    if (found == protections().end())
        return std::nullopt;
    return found->second;
}

void noteprotection(const String& host, std::uint16_t port, const Protection& protection)
{
    protections()[where(host, port).str()] = protection;
}

String protectiontext(const String& host, std::uint16_t port)
{
    std::optional<Protection> p = protectionof(host, port);
    return p ? p->describe() : String();
}

String connectionline(const String& host, std::uint16_t port)
{
    std::optional<Protection> p = protectionof(host, port);
    return p && p->tls ? "     Connection  : " + p->describe() : String();
}

String fingerprinttext(const unsigned char* digest, std::size_t length)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        if (i)
            out += ':';
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return String(out);
}

TLSLink::~TLSLink()
{
    SSL_free(m_ssl);
}

std::unique_ptr<TLSLink> TLSLink::open(int fd, const String& host, std::uint16_t port, const TLSLink* resume)
{
    HoldSigpipe held;
    SSL_CTX* ctx = context();
    SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
    if (!ssl) {
        debug("TLS could not be set up: " + lasterror());
        return nullptr;
    }
    std::unique_ptr<TLSLink> link(new TLSLink(fd, ssl));
    SSL_set_fd(ssl, fd);
    if (dotted(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.text());
    } else {
        SSL_set_tlsext_host_name(ssl, host.text());
        SSL_set1_host(ssl, host.text());
    }
    if (resume) {
        if (SSL_SESSION* session = SSL_get1_session(resume->m_ssl)) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
    }
    std::vector<int> errors;
    SSL_set_ex_data(ssl, errorsindex(), &errors);
    bool ok = link->handshake(host, port);
    if (ok && std::find(errors.begin(), errors.end(), X509_V_ERR_CERT_CHAIN_TOO_LONG) != errors.end()) {
        debug("TLS with " + where(host, port).str() + ": the certificate chain is too long");
        reportnow("No secure connection to " + where(host, port) + ": its certificate chain holds more than " +
                  std::to_string(maxintermediates) + " certificates between the server's and a trusted one");
        ok = false;
    }
    if (ok && (!errors.empty() || SSL_get_verify_result(ssl) != X509_V_OK)) {
        if (errors.empty())
            errors.push_back(static_cast<int>(SSL_get_verify_result(ssl)));
        link->m_protection.byhand = true;
    }
    link->m_protection.tls = true;
    link->m_protection.version = String(SSL_get_version(ssl));
    ok = ok && link->decide(host, port, resume);
    SSL_set_ex_data(ssl, errorsindex(), nullptr);
    if (!ok)
        return nullptr;
    debug("TLS with " + where(host, port).str() + ": " + link->m_protection.describe().str());
    return link;
}

bool TLSLink::waitfor(int result, int limitms)
{
    int e = SSL_get_error(m_ssl, result);
    short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    // Records that carry no data for the reader (a session ticket after the
    // handshake) are taken inside TLS, where no receive acknowledges them:
    // before waiting for more, what came goes acknowledged.
    if (events == POLLIN)
        ackquickly(m_fd);
    return events && waitsocket(m_fd, events, limitms);
}

bool TLSLink::handshake(const String& host, std::uint16_t port)
{
    long seconds = defaulthandshakeseconds;
    if (std::optional<String> set = options::value("tls.timeout")) {
        try {
            seconds = std::clamp(std::stol(set->str()), 1L, 3600L);
        } catch (const std::exception&) {
            debug("tls.timeout is not a number of seconds");
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        ERR_clear_error();
        int r = SSL_connect(m_ssl);
        if (r == 1)
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int e = SSL_get_error(m_ssl, r);
        bool waiting = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
        if (waiting && left.count() > 0 && waitfor(r, static_cast<int>(left.count())))
            continue;
        if (cancel::pressed()) {
            debug("TLS handshake interrupted by the user");
            return false;
        }
        String why = waiting ? String("no answer within " + std::to_string(seconds) + " seconds") : String(lasterror());
        debug("TLS handshake with " + where(host, port).str() + " failed: " + why.str());
        reportnow("No secure connection to " + where(host, port) + ": " + why);
        return false;
    }
}

bool TLSLink::decide(const String& host, std::uint16_t port, const TLSLink* resume)
{
    X509* cert = SSL_get0_peer_certificate(m_ssl);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &length) != 1) {
        debug("TLS: the server showed no certificate");
        return false;
    }
    String fingerprint = fingerprinttext(digest, length);
    m_fingerprint = fingerprint;
    // A connection beside another to the same server (an FTP data
    // connection) is what the user decided on for that one, or nothing.
    if (resume) {
        if (fingerprint != resume->m_fingerprint) {
            debug("TLS: the second connection showed another certificate than the first");
            return false;
        }
        m_protection.byhand = resume->m_protection.byhand;
        debug(resumed() ? "TLS session taken up again" : "TLS session not taken up again");
        return true;
    }
    CertStore store;
    store.load();
    std::optional<String> kept = store.fingerprint(host, port);
    if (kept && *kept != fingerprint) {
        reportnow("The certificate of " + where(host, port) + " has changed: it was " + *kept + ", it is now " +
                  fingerprint + ". The connection was refused; delete its line in " + CertStore::filename +
                  " to forget the old one.");
        return false;
    }
    if (!m_protection.byhand || kept)
        return true;
    const auto* errors = static_cast<const std::vector<int>*>(SSL_get_ex_data(m_ssl, errorsindex()));
    CertQuestion question{host, port, reasons(*errors), fingerprint};
    CertChoice choice = frontend().askcertificate(question);
    if (choice == CertChoice::refuse) {
        debug("TLS: the user refused the certificate of " + where(host, port).str());
        return false;
    }
    if (choice == CertChoice::remember) {
        store.remember(host, port, fingerprint);
        store.save();
    }
    return true;
}

std::streamsize TLSLink::read(char* area, std::streamsize n, bool& cutshort)
{
    HoldSigpipe held;
    std::streamsize total = 0;
    while (total < n) {
        std::size_t got = 0;
        ERR_clear_error();
        int r = SSL_read_ex(m_ssl, area + total, static_cast<std::size_t>(n - total), &got);
        if (r == 1) {
            total += static_cast<std::streamsize>(got);
            continue;
        }
        int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            if (total > 0 || !waitfor(r, -1))
                break;
            continue;
        }
        if (e != SSL_ERROR_ZERO_RETURN) {
            // A peer gone without its closing alert, or a broken record:
            // what came may be cut short.
            cutshort = true;
            debug("TLS read ended: " + lasterror());
        }
        break;
    }
    return total;
}

bool TLSLink::write(const char* s, std::streamsize n)
{
    HoldSigpipe held;
    std::streamsize sent = 0;
    while (sent < n) {
        std::size_t k = 0;
        ERR_clear_error();
        int r = SSL_write_ex(m_ssl, s + sent, static_cast<std::size_t>(n - sent), &k);
        if (r == 1) {
            sent += static_cast<std::streamsize>(k);
            continue;
        }
        if (!waitfor(r, -1)) {
            debug("TLS write failed: " + lasterror());
            return false;
        }
    }
    return true;
}

void TLSLink::shutdown()
{
    HoldSigpipe held;
    ERR_clear_error();
    SSL_shutdown(m_ssl);
}

bool TLSLink::resumed() const
{
    return SSL_session_reused(m_ssl) == 1;
}
