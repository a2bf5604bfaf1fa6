#pragma once

#include <cstdint>
#include <ios>
#include <memory>
#include <optional>

#include "engine/string.h"

struct ssl_st;

// What protects a connection, for the window's status bar and the
// terminal's info.
struct Protection {
    bool tls = false;
    // The protocol as OpenSSL names it ("TLSv1.3").
    String version;
    // Accepted by the user (now or remembered) rather than verified.
    bool byhand = false;

    // "TLSv1.3, certificate verified", "TLSv1.3, certificate accepted by
    // hand", or "not encrypted".
    String describe() const;
};

// TLS over one connected, non-blocking socket. Every wait polls in slices
// with busy ticks and ends at once on Cancel, as the socket's own waits do.
class TLSLink {
public:
    ~TLSLink();
    TLSLink(const TLSLink&) = delete;
    TLSLink& operator=(const TLSLink&) = delete;

    // Runs the handshake as a client of host (sent as SNI, checked against
    // the certificate) and decides on the certificate: verified, remembered
    // in certs.CNF, or the user's choice. Nothing else crosses the socket
    // before the answer. resume: a link whose session to take up again (an
    // FTP data connection's control link). Null on failure, with the debug
    // log saying why.
    static std::unique_ptr<TLSLink> open(int fd, const String& host, std::uint16_t port,
                                         const TLSLink* resume = nullptr);

    // At most n bytes: as many as arrive without waiting once one record
    // has. 0 at end of input, on failure or on Cancel; cutshort is set
    // when the stream ended without the peer's closing alert.
    std::streamsize read(char* area, std::streamsize n, bool& cutshort);
    bool write(const char* s, std::streamsize n);
    // Sends the closing alert when that needs no wait.
    void shutdown();

    const Protection& protection() const { return m_protection; }
    bool resumed() const;

private:
    TLSLink(int fd, ssl_st* ssl) : m_fd(fd), m_ssl(ssl) {}
    // Waits for what OpenSSL asked for after result; false when it failed,
    // was cancelled or the deadline (when set) passed.
    bool waitfor(int result, int limitms);
    bool handshake(const String& host, std::uint16_t port);
    bool decide(const String& host, std::uint16_t port, const TLSLink* resume);

    int m_fd;
    ssl_st* m_ssl;
    Protection m_protection;
    String m_fingerprint;
};

// What protected the last connection made to host and port this run;
// none before the first. Every connect and TLS start notes it.
std::optional<Protection> protectionof(const String& host, std::uint16_t port);
void noteprotection(const String& host, std::uint16_t port, const Protection& protection);
// The same in words, as a status bar shows it; empty before the first.
String protectiontext(const String& host, std::uint16_t port);
// The line an info text ends with when the last connection to host and
// port spoke TLS ("     Connection  : TLSv1.3, certificate verified",
// no line end); empty otherwise, so a text about a plain connection reads
// as it always has.
String connectionline(const String& host, std::uint16_t port);

// The SHA-256 of a DER certificate as hex pairs joined by colons.
String fingerprinttext(const unsigned char* digest, std::size_t length);
