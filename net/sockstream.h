#pragma once

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string_view>

#include "engine/string.h"
#include "net/address.h"
#include "net/endpoint.h"
#include "net/tlslink.h"

// Splits "name:port" into its name and port. Without a ":port" (or with one
// that is not a number from 1 to 65535) the text is the name and the port is
// the one given.
void splithostport(const String& text, std::uint16_t defaultport, String& host, std::uint16_t& port);

// A stream buffer over one TCP socket. One buffer serves both directions, so
// a write while received bytes are still unread is refused ("overflow:
// Characters in the get area") and the stream goes bad: read a whole reply
// before sending the next command. Output is never held back: every write is
// handed to the socket before it returns.
//
// Every wait (connect, receive, send) polls in short slices and ticks the
// front end's busy() between them, so the window stays alive; a receive that
// finds data at once ticks too when a slice has passed since the last tick.
// Once Cancel is pressed a wait, and every receive, ends at once as the failure
// a broken connection would give (connect: unconnected; read: end of input;
// write: failed write), so a reading loop ends however fast the server sends.
// Cancel stays pressed until the engine takes the next command.
class sockbuf : public std::streambuf {
public:
    static constexpr std::size_t buffersize = 64 * 1024;

    // Connects to host (which may end in ":port", overriding port). When it
    // fails the buffer exists unconnected; the debug log says why.
    sockbuf(const String& host, std::uint16_t port);
    // Wraps an already connected socket (an accepted data connection).
    explicit sockbuf(int descriptor);
    ~sockbuf() override;
    sockbuf(const sockbuf&) = delete;
    sockbuf& operator=(const sockbuf&) = delete;

    bool connected() const { return m_connected; }
    int descriptor() const { return m_descriptor; }

    // Turns the open connection into TLS (from the first byte, or after a
    // STARTTLS reply): the handshake, then the certificate decided on (see
    // TLSLink::open). Refused while received bytes are unread: they came in
    // the clear after the server's go-ahead, where only TLS may follow.
    // resume: the connection whose TLS session to take up again. The host
    // checked is the one connected to, else resume's. False when it failed;
    // the socket is closed then.
    bool starttls(const sockbuf* resume = nullptr);
    bool tls() const { return m_tls != nullptr; }
    Protection protection() const { return m_tls ? m_tls->protection() : Protection{}; }
    const TLSLink* tlslink() const { return m_tls.get(); }
    // Closes the socket: the platform's close result, 0 when nothing was open.
    int close();

    std::optional<IPv4Address> localaddr() const { return getoutaddr(m_descriptor, true); }
    std::optional<IPv4Address> peeraddr() const { return getoutaddr(m_descriptor, false); }
    std::uint16_t localport() const { return getoutport(m_descriptor, true); }
    std::uint16_t peerport() const { return getoutport(m_descriptor, false); }

    // What is at hand, at most n bytes: the unread buffered bytes, else one
    // receive (straight into area when n is a whole buffer or more). 0 at
    // end of input, on failure or on Cancel.
    std::streamsize readblock(char* area, std::streamsize n);
    // True once a receive found the connection reset by the peer (rather
    // than ended in order): what arrived may be cut short.
    bool wasreset() const { return m_reset; }
    // The unread buffered bytes, after one receive when there are none
    // (empty at end of input, on failure or on Cancel), and the step past
    // n of them: for a reader that takes lines in place.
    std::string_view unread();
    void consume(std::size_t n) { gbump(static_cast<int>(n)); }
    // One receive of at most n bytes moved by the kernel straight into the
    // pipe pipefd (its write end), never through this process: the byte
    // count, 0 at end of input, on failure or on Cancel, as readblock. -1,
    // with nothing moved, when this connection cannot go that way (TLS, or
    // received bytes still unread in the buffer) or the kernel refuses.
    // With batchreceive on it waits for a batch or a short slice.
    std::streamsize receiveinto(int pipefd, std::size_t n);
    // For a bulk copy to the end of the connection: the socket wakes the
    // program only once batchbytes are in (or the connection ends), so a
    // fast sender is not woken for every segment, and acknowledgements are
    // not hurried; off again for replies. False when the socket does not
    // take it.
    bool batchreceive(bool on);
    static constexpr std::size_t batchbytes = 4 * 1024 * 1024;
    // How long receiveinto waits for a batch before it takes what is there.
    static constexpr int batchslicems = 10;

protected:
    // Refused with "Returning NULL from sockbuf::setbuf" once a buffer is set;
    // a length of 1 or less (or no area) makes the buffer unbuffered.
    std::streambuf* setbuf(char* area, std::streamsize length) override;
    int_type underflow() override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    // Synchronises the buffer with the socket: received bytes not yet read
    // are dropped (bytes still on their way are not waited for), so the next
    // read starts with what arrives from now on and a write may go out.
    // A flush lands here too without costing a reply: output is never held
    // back, and after a write that went out the get area is empty already.
    // Always 0.
    int sync() override;

private:
    bool ensurebuffer(const char* failureline);
    // False when the wait was interrupted or the socket failed.
    bool waitfor(short events);
    // One receive into area; the byte count, 0 at end of input or failure.
    std::streamsize receive(char* area, std::streamsize length);
    // The Cancel test and the front end's tick every receive makes first;
    // false when the receive is not to be made.
    bool mayreceive();
    // After bytes came in: the next ones are acknowledged at once.
    void ackquickly();
    bool sendall(const char* s, std::streamsize n);

    int m_descriptor = -1;
    bool m_connected = false;
    char m_reserve = 0;
    std::unique_ptr<char[]> m_owned;
    char* m_base = nullptr;
    std::streamsize m_length = 0;
    bool m_reset = false;
    String m_host;
    std::uint16_t m_port = 0;
    std::unique_ptr<TLSLink> m_tls;
    // Cleared once the socket refuses quick acknowledgements (not TCP).
    bool m_ackquickly = true;
    std::chrono::steady_clock::time_point m_lasttick = std::chrono::steady_clock::now();
};

// Holds the buffer so it is built before the stream that uses it.
struct sockbufholder {
    template <typename... A> explicit sockbufholder(A... a) : m_buf(a...) {}
    sockbuf m_buf;
};

// A bidirectional stream over one TCP connection; extraction never skips
// white space. A stream that could not connect is bad from the start
// ("Stream is *not* good" in the debug log). Its sync() (the input stream's)
// discards what the buffer holds unread; see sockbuf::sync.
class sockstream : private sockbufholder, public std::iostream {
public:
    sockstream(const String& host, std::uint16_t port);
    // Connects to where e says, in TLS from the first byte when it says so.
    explicit sockstream(const Endpoint& e);
    // Adopts an accepted connection; never marked bad.
    explicit sockstream(int descriptor);

    sockbuf* rdbuf() { return &m_buf; }

    // sockbuf::starttls; a failure makes the stream bad.
    bool starttls(const sockbuf* resume = nullptr);

    // True when any of fail or bad is set (end of input alone is not a failure).
    bool failed() const { return fail(); }

    // Reads one line up to a line feed and drops one trailing carriage
    // return. At end of input the partial line is delivered; the next call
    // answers false and leaves line unchanged. A line longer than
    // String::linelimit is refused: the stream ends bad and
    // overlongmessage() is shown at once (refusedoverlong()), so every
    // protocol's reading loop ends with a clear word whatever it says after.
    bool readline(String& line);
    // The same, keeping a carriage return before the line feed.
    bool readrawline(String& line);
    // readline for a reader of many lines: the line is a view, into the
    // stream's buffer when it lies there whole, that holds until the next
    // read from this stream. Left unchanged when nothing is read.
    bool readview(std::string_view& line);
    // Whether a line read from this stream, here or by String::readline, was
    // refused for its length; the first time it is seen the message is shown.
    bool refusedoverlong();
    static String overlongmessage();
    // Writes text with every CR and LF in it removed, then CR LF, then
    // flushes. False when the write failed (the stream is then bad).
    bool sendline(const String& text);
    // Reads what is at hand, at most n bytes (see sockbuf::readblock), for
    // copying binary data in blocks; 0 sets end of input and fail.
    std::streamsize readblock(char* area, std::streamsize n);

    // text with every CR and LF removed, so an argument cannot end a command
    // line early or start one of its own.
    static String oneline(const String& text);
    // Appends text to line by the same rule, in place, for a line whose
    // bytes must not be copied elsewhere (one that carries a password).
    static void appendoneline(String& line, const String& text);

private:
    // Reads the next line into m_line, keeping its carriage return.
    bool fillline();

    bool m_told = false;
    String m_line;
};
