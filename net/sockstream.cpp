#include "net/sockstream.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "net/hostcache.h"
#include "net/socketwait.h"

namespace {

// receive() and sendall() count on EAGAIN to reach the interruptible wait; a blocking socket would
// hold them inside recv or send, with no tick and no look at int_flag.
void nonblocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

sockaddr_in socketaddress(const IPv4Address& address, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    std::memcpy(&a.sin_addr, address.bytes.data(), 4);
    a.sin_port = htons(port);
    return a;
}

}

void splithostport(const String& text, std::uint16_t defaultport, String& host, std::uint16_t& port)
{
    host = text;
    port = defaultport;
    // The last colon decides: "host:70" gives "host" and 70, while "host:", "host:abc" and
    // "host:70000" keep the whole text as the name, with the default port.
    long colon = text.rfind(':');
    if (colon < 0)
        return;
    std::string_view digits = std::string_view(text).substr(static_cast<std::size_t>(colon) + 1);
    // The limit of five digits also keeps stol within range, so it cannot throw.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    long value = std::stol(std::string(digits));
    if (value < 1 || value > 65535)
        return;
    host = String(text.sub(0, colon));
    port = static_cast<std::uint16_t>(value);
}

sockbuf::sockbuf(const String& hosttext, std::uint16_t defaultport)
{
    m_owned.reset(new (std::nothrow) char[buffersize]);
    if (m_owned)
        setbuf(m_owned.get(), buffersize);

    String host;
    std::uint16_t port;
    splithostport(hosttext, defaultport, host, port);
    // Port 0 is what an address gets whose port was out of range; no server listens there.
    if (port == 0) {
        debug("Cannot open connection to the other server: no port");
        return;
    }
    std::optional<IPv4Address> address = hostcache().lookup(host);
    if (!address) {
        debug("Unknown host " + host.str());
        return;
    }
    sockaddr_in a = socketaddress(*address, port);

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        debug("Could not create a socket");
        return;
    }
    m_descriptor = fd;
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (r != 0 && errno == EINPROGRESS && waitsocket(fd, POLLOUT)) {
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
            r = 0;
    }
    if (r != 0) {
        debug("Cannot open connection to the other server");
        close();
        return;
    }
    m_connected = true;
    m_host = host;
    m_port = port;
    noteprotection(host, port, Protection{});
}

bool sockbuf::starttls(const sockbuf* resume)
{
    if (m_descriptor < 0)
        return false;
    if (gptr() < egptr()) {
        debug("TLS refused: the server sent more than its go-ahead in the clear");
        close();
        return false;
    }
    const String& host = m_host.empty() && resume ? resume->m_host : m_host;
    std::uint16_t port = m_host.empty() && resume ? resume->m_port : m_port;
    m_tls = TLSLink::open(m_descriptor, host, port, resume ? resume->m_tls.get() : nullptr);
    if (!m_tls) {
        close();
        return false;
    }
    noteprotection(host, port, m_tls->protection());
    return true;
}

// No buffer is made here; ensurebuffer() does that at the first read or write.
sockbuf::sockbuf(int descriptor) : m_descriptor(descriptor), m_connected(descriptor >= 0)
{
    if (descriptor >= 0)
        nonblocking(descriptor);
}

sockbuf::~sockbuf()
{
    close();
}

int sockbuf::close()
{
    int result = 0;
    if (m_tls)
        m_tls->shutdown();
    m_tls.reset();
    if (m_descriptor >= 0)
        result = ::close(m_descriptor);
    m_descriptor = -1;
    m_connected = false;
    return result;
}

std::streambuf* sockbuf::setbuf(char* area, std::streamsize length)
{
    if (m_base) {
        debug("Returning NULL from sockbuf::setbuf");
        return nullptr;
    }
    if (area && length > 1) {
        m_base = area;
        m_length = length;
    } else {
        m_base = &m_reserve;
        m_length = 1;
    }
    // Without a put area, single characters go to overflow() and blocks to xsputn(), so no output
    // can be left waiting for a flush.
    setp(nullptr, nullptr);
    setg(m_base, m_base, m_base);
    return this;
}

bool sockbuf::ensurebuffer(const char* failureline)
{
    if (m_base)
        return true;
    m_owned.reset(new (std::nothrow) char[buffersize]);
    if (!m_owned) {
        debug(failureline);
        return false;
    }
    return setbuf(m_owned.get(), buffersize) != nullptr;
}

void sockbuf::ackquickly()
{
    if (m_ackquickly && !::ackquickly(m_descriptor))
        m_ackquickly = false;
}

bool sockbuf::waitfor(short events)
{
    return waitsocket(m_descriptor, events);
}

bool sockbuf::mayreceive()
{
    if (m_descriptor < 0)
        return false;
    // A server that sends as fast as we read never lets a receive wait, so
    // the interrupt and the front end's tick are looked after here as well.
    if (cancel::pressed()) {
        debug("Receive interrupted by the user");
        return false;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - m_lasttick >= std::chrono::milliseconds(waitslicems)) {
        m_lasttick = now;
        frontend().busy();
        if (cancel::pressed()) {
            debug("Receive interrupted by the user");
            return false;
        }
    }
    return true;
}

std::streamsize sockbuf::receive(char* area, std::streamsize length)
{
    if (!mayreceive())
        return 0;
    if (m_tls) {
        // A TLS record is no different: the server's next one waits for
        // the acknowledgement of this one.
        std::streamsize n = m_tls->read(area, length, m_reset);
        if (n > 0)
            ackquickly();
        return n;
    }
    for (;;) {
        ssize_t n = ::recv(m_descriptor, area, static_cast<std::size_t>(length), 0);
        if (n > 0) {
            ackquickly();
            return n;
        }
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitfor(POLLIN))
                return 0;
            m_lasttick = std::chrono::steady_clock::now();
            continue;
        }
        if (errno == ECONNRESET)
            m_reset = true;
        debug("Error during read on " + std::to_string(m_descriptor));
        return 0;
    }
}

std::streamsize sockbuf::receiveinto(int pipefd, std::size_t n)
{
    if (m_tls || gptr() < egptr())
        return -1;
    for (;;) {
        if (!mayreceive())
            return 0;
        ssize_t moved = ::splice(m_descriptor, nullptr, pipefd, nullptr, n, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (moved >= 0)
            return moved;
        if (errno == EINVAL || errno == ENOSYS)
            return -1;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Woken when a batch is in (SO_RCVLOWAT) or after a short slice,
            // whichever comes first: each wake-up costs the sender too, so a
            // fast server is taken in batches, while a slow one's bytes (and
            // the last few, which the server may hold back until they are
            // acknowledged) are taken as they stand after a slice.
            pollfd p{m_descriptor, POLLIN, 0};
            if (::poll(&p, 1, batchslicems) >= 0 || errno == EINTR)
                continue;
        }
        if (errno == ECONNRESET)
            m_reset = true;
        debug("Error during read on " + std::to_string(m_descriptor));
        return 0;
    }
}

bool sockbuf::batchreceive(bool on)
{
    // A copy runs to the end of the connection, and the server's close sends
    // its last part at once: acknowledgements may wait, so the sender joins
    // its small writes into large segments instead of sending each one.
    int quick = on ? 0 : 1;
    if (m_ackquickly && ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick) != 0)
        m_ackquickly = false;
    int lowat = on ? static_cast<int>(batchbytes) : 1;
    return ::setsockopt(m_descriptor, SOL_SOCKET, SO_RCVLOWAT, &lowat, sizeof lowat) == 0;
}

// Refills only when the get area is used up, and leaves the byte it returns unread. After a failed
// receive the get area is empty, so a later call tries the socket again.
sockbuf::int_type sockbuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!ensurebuffer("Allocate returned EOF"))
        return traits_type::eof();
    std::streamsize n = receive(m_base, m_length);
    if (n <= 0) {
        setg(m_base, m_base, m_base);
        return traits_type::eof();
    }
    setg(m_base, m_base, m_base + n);
    return traits_type::to_int_type(*m_base);
}

// Repeats readblock() until n bytes are there or one call gives nothing, so a short count means
// end of input, failure or interrupt. With 10 bytes buffered and n = 100000, the first pass copies
// 10 and the second receives straight into s, as the 99990 left exceed the buffer.
std::streamsize sockbuf::xsgetn(char* s, std::streamsize n)
{
    std::streamsize done = 0;
    while (done < n) {
        std::streamsize got = readblock(s + done, n - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

std::streamsize sockbuf::readblock(char* area, std::streamsize n)
{
    if (n <= 0)
        return 0;
    std::streamsize buffered = egptr() - gptr();
    // Before a buffer exists m_length is 0 and any n would pass the size test; asking for m_base
    // sends that first read through underflow(), which allocates.
    if (buffered == 0 && n >= m_length && m_base)
        return receive(area, n);
    if (buffered == 0) {
        if (traits_type::eq_int_type(underflow(), traits_type::eof()))
            return 0;
        buffered = egptr() - gptr();
    }
    std::streamsize take = std::min(buffered, n);
    std::memcpy(area, gptr(), static_cast<std::size_t>(take));
    gbump(static_cast<int>(take));
    return take;
}

std::string_view sockbuf::unread()
{
    if (gptr() == egptr())
        underflow();
    return std::string_view(gptr(), static_cast<std::size_t>(egptr() - gptr()));
}

int sockbuf::sync()
{
    setg(m_base, m_base, m_base);
    return 0;
}

bool sockbuf::sendall(const char* s, std::streamsize n)
{
    if (m_tls)
        return m_tls->write(s, n);
    std::streamsize sent = 0;
    while (sent < n) {
        ssize_t k = m_descriptor < 0
                        ? -1
                        : ::send(m_descriptor, s + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
        if (k > 0) {
            sent += k;
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitfor(POLLOUT))
            continue;
        if (sent > 0) {
            debug("Error: not all " + std::to_string(n) + " items written");
            debug("Wrote " + std::to_string(sent) + " instead ");
        }
        debug("overflow: write returned < 0");
        return false;
    }
    return true;
}

std::streamsize sockbuf::xsputn(const char* s, std::streamsize n)
{
    if (!ensurebuffer("overflow: Allocate returned EOF"))
        return 0;
    if (gptr() < egptr()) {
        debug("overflow: Characters in the get area");
        return 0;
    }
    setg(m_base, m_base, m_base);
    return sendall(s, n) ? n : 0;
}

sockbuf::int_type sockbuf::overflow(int_type c)
{
    // Called with eof there is no character to send, so it only makes sure of a buffer and answers
    // with a value that is not eof, which means success.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        if (!ensurebuffer("overflow: Allocate returned EOF"))
            return traits_type::eof();
        return traits_type::not_eof(c);
    }
    char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

sockstream::sockstream(const String& host, std::uint16_t port)
    : sockbufholder(host, port), std::iostream(&m_buf)
{
    unsetf(std::ios::skipws);
    if (!m_buf.connected()) {
        debug("Stream is *not* good");
        setstate(std::ios::badbit);
    }
}

bool sockstream::starttls(const sockbuf* resume)
{
    if (m_buf.starttls(resume))
        return true;
    setstate(std::ios::badbit);
    return false;
}

sockstream::sockstream(const Endpoint& e) : sockstream(e.host, e.port)
{
    if (!failed() && e.tls)
        starttls();
}

sockstream::sockstream(int descriptor) : sockbufholder(descriptor), std::iostream(&m_buf)
{
    unsetf(std::ios::skipws);
}

bool sockstream::readline(String& line)
{
    if (!readrawline(line))
        return false;
    line.stripcr();
    return true;
}

// A failure may be an overlong line rather than end of input, so the check that reports it sits
// here, where readrawline() and readview() both pass.
bool sockstream::fillline()
{
    if (String::readline(*this, m_line))
        return true;
    refusedoverlong();
    return false;
}

bool sockstream::readrawline(String& line)
{
    // Read into a buffer of the stream's own and copy: both keep their
    // capacity, so a long reply costs no allocation a line, and line stays
    // as it was when nothing is read.
    if (!fillline())
        return false;
    line.str().assign(m_line.str());
    return true;
}

bool sockstream::readview(std::string_view& line)
{
    // A line whose end is buffered already is handed out where it lies; the
    // rest (one that runs past the buffer, end of input, a failed stream)
    // goes the way readline goes.
    std::string_view block = good() ? m_buf.unread() : std::string_view();
    const void* lf = block.empty() ? nullptr : std::memchr(block.data(), '\n', block.size());
    if (lf) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data());
        // This moves only the read position; the bytes stay where they are until the next receive
        // overwrites them, so line can point at them. For "abc\r\ndef" the line feed is at 4, 5
        // bytes are consumed, and line becomes "abc" once the carriage return is dropped below.
        m_buf.consume(length + 1);
        line = block.substr(0, length);
    } else if (fillline()) {
        line = m_line;
    } else {
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

bool sockstream::refusedoverlong()
{
    if (!String::overlong(*this))
        return false;
    // The stream stays overlong, so later calls still answer true, but m_told keeps the message
    // from being shown twice.
    if (!m_told) {
        m_told = true;
        reportnow(overlongmessage());
    }
    return true;
}

String sockstream::overlongmessage()
{
    return "The server sent a line longer than " + std::to_string(String::linelimit / (1024 * 1024)) +
           " MB; the rest of its reply was not read.";
}

bool sockstream::sendline(const String& text)
{
    // Text and line ending go out in a single write, and the only line ending in it is the one
    // added here.
    String line = oneline(text) + "\r\n";
    write(line.text(), line.length());
    flush();
    return !fail();
}

std::streamsize sockstream::readblock(char* area, std::streamsize n)
{
    if (fail())
        return 0;
    std::streamsize got = m_buf.readblock(area, n);
    // Both bits are set so that a copying loop testing the stream stops, and the check above then
    // answers later calls without touching the socket.
    if (got <= 0)
        setstate(std::ios::eofbit | std::ios::failbit);
    return got;
}

String sockstream::oneline(const String& text)
{
    String out;
    out.str().reserve(text.str().size());
    appendoneline(out, text);
    return out;
}

// "LIST\r\nQUIT" is appended as "LISTQUIT": the text stays one line, with nothing put in place of
// the removed characters.
void sockstream::appendoneline(String& line, const String& text)
{
    for (char c : text.str())
        if (c != '\r' && c != '\n')
            line += c;
}
