#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// One connection of a scripted Gopher-style server: read the request up to
// its terminator, answer, then close or hold the connection open.
struct Exchange {
    // "@PORT@" in the reply becomes the server's port, so items can point back at it.
    std::string reply;
    bool hang = false;
    // What ends the request; a Gopher+ answer block ends with a "." line.
    std::string until = "\r\n";
};

// A loopback server on a port the system chooses, playing its exchanges one
// connection after another, its replies split at random points. It records the
// exact bytes each connection sent, and is stopped and joined when it goes.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Exchange> script, unsigned seed = 1)
        : m_script(std::move(script)), m_random(seed)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }
    // The bytes each connection sent, in order.
    std::vector<std::string> received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // True once a hanging connection has sent its reply and has been idle a
    // while, so a client has read all of it and waits for more.
    bool hanging() const { return m_hanging; }

    // A port nobody listens on: refused connections.
    static std::uint16_t closedport()
    {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

private:
    bool wait(int fd, short events)
    {
        pollfd p{fd, events, 0};
        while (!m_stop)
            if (::poll(&p, 1, 20) > 0)
                return true;
        return false;
    }

    void run()
    {
        for (const Exchange& e : m_script) {
            if (!wait(m_listener, POLLIN))
                return;
            int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::string got;
            char buf[4096];
            while (got.size() < e.until.size() || got.compare(got.size() - e.until.size(), e.until.size(), e.until) != 0) {
                if (!wait(fd, POLLIN))
                    break;
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back(got);
            }
            std::string reply = e.reply;
            for (std::size_t at; (at = reply.find("@PORT@")) != std::string::npos;)
                reply.replace(at, 6, std::to_string(m_port));
            sendsplit(fd, reply);
            if (e.hang) {
                for (int i = 0; i < 10 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                m_hanging = true;
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(fd);
            m_hanging = false;
        }
    }

    void sendsplit(int fd, const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size() && !m_stop) {
            std::size_t most = bytes.size() - at;
            std::size_t n = std::uniform_int_distribution<std::size_t>(1, std::min<std::size_t>(most, 97))(m_random);
            if (bytes.size() > 65536)
                n = std::min<std::size_t>(most, n * 1000);
            if (!wait(fd, POLLOUT))
                return;
            ssize_t k = ::send(fd, bytes.data() + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k < 0 && errno == EAGAIN)
                continue;
            if (k <= 0)
                return;
            at += static_cast<std::size_t>(k);
        }
    }

    std::vector<Exchange> m_script;
    std::mt19937 m_random;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hanging{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_received;
};
