#include "gopher/gopherio.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/frontend.h"

namespace {

// Interim transport until the shared socket stream is in: a connected socket
// whose waits poll in short slices with busy ticks, so Cancel ends them.
class interimbuf final : public std::streambuf {
public:
    explicit interimbuf(int fd) : m_fd(fd) { setg(m_in, m_in, m_in); }
    ~interimbuf() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }

protected:
    int_type underflow() override
    {
        if (m_fd < 0 || !waitfor(POLLIN))
            return traits_type::eof();
        ssize_t n;
        do
            n = ::recv(m_fd, m_in, sizeof m_in, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return traits_type::eof();
        setg(m_in, m_in, m_in + n);
        return traits_type::to_int_type(m_in[0]);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize sent = 0;
        while (sent < n && m_fd >= 0 && waitfor(POLLOUT)) {
            ssize_t k = ::send(m_fd, s + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                break;
            sent += k;
        }
        return sent;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return 0;
        char b = traits_type::to_char_type(c);
        return xsputn(&b, 1) == 1 ? c : traits_type::eof();
    }

private:
    bool waitfor(short events)
    {
        pollfd p{m_fd, events, 0};
        for (;;) {
            if (int_flag)
                return false;
            int r = ::poll(&p, 1, 50);
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
            if (r == 0)
                frontend().busy();
        }
    }

    int m_fd;
    char m_in[65536];
};

class interimstream final : public std::iostream {
public:
    explicit interimstream(int fd) : std::iostream(nullptr), m_buf(fd)
    {
        rdbuf(&m_buf);
        unsetf(std::ios::skipws);
        if (!m_buf.connected())
            setstate(std::ios::badbit);
    }

private:
    interimbuf m_buf;
};

int connectto(const String& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.text(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

}

std::unique_ptr<std::iostream> openconnection(const String& host, std::uint16_t port)
{
    return std::make_unique<interimstream>(connectto(host, port));
}

String oneline(const String& text)
{
    String out;
    out.str().reserve(static_cast<std::size_t>(text.length()));
    for (char c : text.str())
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

void sendline(std::ostream& out, const String& text)
{
    out.write(text.str().data(), static_cast<std::streamsize>(text.str().size()));
    out.write("\r\n", 2);
    out.flush();
}

bool readline(std::istream& in, String& line)
{
    return String::readline(in, line);
}
