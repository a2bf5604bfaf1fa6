#include "net/sockstream.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"

namespace {

// Waits until fd is ready for events, a slice at a time with a busy tick
// between slices. False when the user interrupts or poll itself fails.
bool waitsocket(int fd, short events)
{
    pollfd p{fd, events, 0};
    for (;;) {
        if (int_flag) {
            debug("Wait on the network interrupted by the user");
            return false;
        }
        int r = ::poll(&p, 1, sockbuf::slicems);
        if (r > 0)
            return true;
        if (r == 0)
            frontend().busy();
        else if (errno != EINTR)
            return false;
    }
}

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

bool askname(int descriptor, bool local, sockaddr_in& a)
{
    socklen_t len = sizeof a;
    int r = -1;
    if (descriptor >= 0)
        r = local ? ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&a), &len)
                  : ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&a), &len);
    if (r != 0 || a.sin_family != AF_INET) {
        debug("non-modem: getoutaddr failed");
        return false;
    }
    return true;
}

std::optional<IPv4Address> systemresolve(const String& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.text(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    IPv4Address address;
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::memcpy(address.bytes.data(), &in->sin_addr, 4);
    ::freeaddrinfo(found);
    return address;
}

}

String IPv4Address::dotted() const
{
    return String(std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' +
                  std::to_string(bytes[2]) + '.' + std::to_string(bytes[3]));
}

void splithostport(const String& text, std::uint16_t defaultport, String& host, std::uint16_t& port)
{
    host = text;
    port = defaultport;
    long colon = text.rfind(':');
    if (colon < 0)
        return;
    std::string_view digits = std::string_view(text).substr(static_cast<std::size_t>(colon) + 1);
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    long value = std::stol(std::string(digits));
    if (value < 1 || value > 65535)
        return;
    host = String(text.sub(0, colon));
    port = static_cast<std::uint16_t>(value);
}

std::optional<IPv4Address> HostCache::lookup(const String& host)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->name == host) {
            std::rotate(m_entries.begin(), it, it + 1);
            return m_entries.front().address;
        }
    }
    std::optional<IPv4Address> found = m_resolver ? m_resolver(host) : systemresolve(host);
    if (!found)
        return std::nullopt;
    m_entries.insert(m_entries.begin(), Entry{host, *found});
    if (m_entries.size() > slots)
        m_entries.pop_back();
    return found;
}

std::vector<String> HostCache::names() const
{
    std::vector<String> out;
    for (const Entry& e : m_entries)
        out.push_back(e.name);
    return out;
}

void HostCache::clear()
{
    m_entries.clear();
}

HostCache& hostcache()
{
    static HostCache cache;
    return cache;
}

std::optional<IPv4Address> getoutaddr(int descriptor, bool local)
{
    sockaddr_in a{};
    if (!askname(descriptor, local, a))
        return std::nullopt;
    IPv4Address address;
    std::memcpy(address.bytes.data(), &a.sin_addr, 4);
    return address;
}

std::uint16_t getoutport(int descriptor, bool local)
{
    sockaddr_in a{};
    if (!askname(descriptor, local, a))
        return 0;
    return ntohs(a.sin_port);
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
}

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

bool sockbuf::waitfor(short events)
{
    return waitsocket(m_descriptor, events);
}

std::streamsize sockbuf::receive(char* area, std::streamsize length)
{
    if (m_descriptor < 0)
        return 0;
    // A server that sends as fast as we read never lets a receive wait, so
    // the interrupt and the front end's tick are looked after here as well.
    if (int_flag) {
        debug("Receive interrupted by the user");
        return 0;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - m_lasttick >= std::chrono::milliseconds(slicems)) {
        m_lasttick = now;
        frontend().busy();
        if (int_flag) {
            debug("Receive interrupted by the user");
            return 0;
        }
    }
    for (;;) {
        ssize_t n = ::recv(m_descriptor, area, static_cast<std::size_t>(length), 0);
        if (n > 0)
            return n;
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

bool sockbuf::sendall(const char* s, std::streamsize n)
{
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

bool sockstream::readrawline(String& line)
{
    String read;
    if (!String::readline(*this, read)) {
        refusedoverlong();
        return false;
    }
    line = std::move(read);
    return true;
}

bool sockstream::refusedoverlong()
{
    if (!String::overlong(*this))
        return false;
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
    if (got <= 0)
        setstate(std::ios::eofbit | std::ios::failbit);
    return got;
}

String sockstream::oneline(const String& text)
{
    std::string out;
    out.reserve(text.str().size());
    for (char c : text.str())
        if (c != '\r' && c != '\n')
            out += c;
    return String(std::move(out));
}

Listener::Listener(Listener&& other) noexcept
    : m_descriptor(other.m_descriptor), m_failed(other.m_failed)
{
    other.m_descriptor = -1;
}

Listener& Listener::operator=(Listener&& other) noexcept
{
    if (this != &other) {
        close();
        m_descriptor = other.m_descriptor;
        m_failed = other.m_failed;
        other.m_descriptor = -1;
    }
    return *this;
}

void Listener::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

Listener newsock(std::uint16_t port, int model)
{
    Listener listener;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = true;
    if (model >= 0) {
        socklen_t len = sizeof a;
        ok = ::getsockname(model, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET;
    }
    a.sin_port = htons(port);
    int fd = ok ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    listener.m_descriptor = fd;
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        debug("newsock: bad socket/bind/listen/SOCKNAME");
        listener.close();
        listener.m_failed = true;
    }
    return listener;
}

std::unique_ptr<sockstream> accept(Listener& listener)
{
    int fd = listener.descriptor();
    while (fd >= 0) {
        int got = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (got >= 0)
            return std::make_unique<sockstream>(got);
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitsocket(fd, POLLIN))
            break;
    }
    debug("Bad socket returned with accept");
    return nullptr;
}
