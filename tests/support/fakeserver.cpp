#include "tests/support/fakeserver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 lets the system choose a free port, which boundport then reads back.
sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

std::uint16_t boundport(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Compares field by field, since the structure also holds padding that says nothing about the
// address.
bool sameend(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The bytes the client of connection fd has received but not yet read, when
// that client is a socket of this process; 0 when it is elsewhere or gone.
int unreadbyclient(int fd)
{
    // Both ends of the connection are noted from the server's side. The client's socket is the one
    // among this process's descriptors whose two ends are the same pair swapped round.
    sockaddr_in server{}, client{};
    socklen_t len = sizeof server;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&server), &len) != 0)
        return 0;
    len = sizeof client;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&client), &len) != 0)
        return 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return 0;
    int unread = 0;
    while (dirent* entry = ::readdir(fds)) {
        int other = std::atoi(entry->d_name);
        // Drops the dot entries of the directory and the server's own socket. Descriptors that are
        // not sockets fall out below, when getsockname fails on them.
        if (other == fd || entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        sockaddr_in local{}, peer{};
        len = sizeof local;
        if (::getsockname(other, reinterpret_cast<sockaddr*>(&local), &len) != 0 || !sameend(local, client))
            continue;
        len = sizeof peer;
        if (::getpeername(other, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || !sameend(peer, server))
            continue;
        if (::ioctl(other, FIONREAD, &unread) != 0)
            unread = 0;
        break;
    }
    ::closedir(fds);
    return unread;
}

// The address of the last "PORT h1,h2,h3,h4,p1,p2" line in what a client
// sent; nothing when there is none or its six numbers are not bytes.
std::optional<sockaddr_in> announced(const std::string& sent)
{
    std::optional<sockaddr_in> found;
    std::size_t at = 0;
    while (at < sent.size()) {
        std::size_t end = sent.find('\n', at);
        std::string line = sent.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? sent.size() : end + 1;
        if (line.size() < 5 || strncasecmp(line.c_str(), "PORT ", 5) != 0)
            continue;
        // A later PORT line replaces an earlier one even when it is malformed, so a bad line
        // leaves no address rather than a stale one.
        found.reset();
        unsigned n[6];
        int used = 0;
        const char* fields = line.c_str() + 5;
        // The %n stores how many characters were read and does not count towards the six, so the
        // next test can insist that nothing but a carriage return follows the numbers.
        if (std::sscanf(fields, "%u,%u,%u,%u,%u,%u%n", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &used) != 6 ||
            (fields[used] != '\0' && std::string_view(fields + used) != "\r") ||
            std::any_of(n, n + 6, [](unsigned v) { return v > 255; }))
            continue;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl((n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3]);
        // The port comes as two bytes, high one first: 4,1 means 4 * 256 + 1, which is 1025.
        a.sin_port = htons(static_cast<std::uint16_t>(n[4] * 256 + n[5]));
        found = a;
    }
    return found;
}

// Keeps failure messages on one line by spelling out line ends, and short by taking at most 200
// bytes.
std::string printable(const std::string& bytes)
{
    std::string out;
    for (char c : bytes.substr(0, 200)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}

namespace fake {

// The line is given without its ending; play adds the carriage return and newline when it
// compares.
FakeStep expect(std::string line)
{
    return {FakeStep::Kind::expect, std::move(line)};
}

FakeStep expectany()
{
    return {FakeStep::Kind::expectany, {}};
}

FakeStep until(std::string terminator)
{
    return {FakeStep::Kind::until, std::move(terminator)};
}

FakeStep send(std::string bytes)
{
    return {FakeStep::Kind::send, std::move(bytes)};
}

// All lines become one step, so a split seed may cut anywhere, even between a carriage return and
// its newline.
FakeStep sendlines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\r\n";
    return send(std::move(bytes));
}

// The port is not known while a script is being written, so the mark is replaced only when the
// step is played.
FakeStep sendhere(std::string bytes)
{
    return {FakeStep::Kind::sendhere, std::move(bytes)};
}

FakeStep flood(std::string bytes)
{
    return {FakeStep::Kind::flood, std::move(bytes)};
}

FakeStep close()
{
    return {FakeStep::Kind::close, {}};
}

FakeStep reset()
{
    return {FakeStep::Kind::reset, {}};
}

FakeStep hang()
{
    return {FakeStep::Kind::hang, {}};
}

FakeStep senddata(std::string bytes)
{
    return {FakeStep::Kind::senddata, std::move(bytes)};
}

// Unlike senddata, leaves the data connection open after the bytes, until another sending data
// step or the end of the control connection closes it.
FakeStep sendopen(std::string bytes)
{
    return {FakeStep::Kind::sendopen, std::move(bytes)};
}

FakeStep flooddata(std::string bytes)
{
    return {FakeStep::Kind::flooddata, std::move(bytes)};
}

// Opens nothing; it only records a failure if the client has not announced a usable port by now.
FakeStep nodata()
{
    return {FakeStep::Kind::nodata, {}};
}

FakeStep passive(std::string reply)
{
    return {FakeStep::Kind::passive, std::move(reply)};
}

FakeStep senddatafrom(std::string from, std::string bytes)
{
    FakeStep step{FakeStep::Kind::senddatafrom, std::move(bytes)};
    step.from = std::move(from);
    return step;
}

FakeStep closeafter(int commands)
{
    FakeStep step{FakeStep::Kind::closeafter, {}};
    step.count = commands;
    return step;
}

FakeStep closing(std::string reply)
{
    return {FakeStep::Kind::closing, std::move(reply)};
}

}

FakeServer::FakeServer(FakeScript script) : FakeServer(std::vector<FakeScript>{std::move(script)}, Options{})
{
}

FakeServer::FakeServer(std::vector<FakeScript> connections, Options options)
    : m_scripts(std::move(connections)), m_options(options), m_random(options.splitseed)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (::inet_pton(AF_INET, m_options.address.c_str(), &a.sin_addr) != 1) {
        fail("the fake server cannot listen on " + m_options.address);
        m_done = true;
        return;
    }
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listener, 8) != 0) {
        fail("the fake server could not listen");
        m_done = true;
        return;
    }
    m_port = boundport(m_listener);
    m_received.resize(m_scripts.size());
    m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer()
{
    m_stop = true;
    m_released = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_passive >= 0)
        ::close(m_passive);
}

std::string FakeServer::hostport() const
{
    return m_options.address + ":" + std::to_string(m_port);
}

std::string FakeServer::received(std::size_t connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return connection < m_received.size() ? m_received[connection] : std::string();
}

// Slots exist for every script from the start, so the result is cut to the connections accepted so
// far.
std::vector<std::string> FakeServer::receivedall() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::string>(m_received.begin(),
                                    m_received.begin() + static_cast<std::ptrdiff_t>(m_pending.size()));
}

std::size_t FakeServer::accepted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

std::vector<std::string> FakeServer::failures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

// Returns true as soon as a hang step is under way, or false when the time runs out first.
bool FakeServer::waithanging(int timeoutms) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutms), [this] { return m_hanging; });
}

// Answers at once without waiting. With settlems at 50, a client seen to have read everything 30
// ms ago does not count yet; one seen so 60 ms ago does.
bool FakeServer::clientwaiting(int settlems) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hanging && m_quietsince &&
           std::chrono::steady_clock::now() - *m_quietsince >= std::chrono::milliseconds(settlems);
}

// The hang step does not clear this flag, so one release also lets later hang steps pass straight
// through.
void FakeServer::release()
{
    m_released = true;
}

bool FakeServer::waitdone(int timeoutms) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutms), [this] { return m_done; });
}

// The system picks a free port and the socket is closed without ever listening, so a connection to
// that port is refused.
std::uint16_t FakeServer::closedport()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::uint16_t port = boundport(s);
    ::close(s);
    return port;
}

std::optional<std::string> FakeServer::outsideaddress()
{
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* i = all; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
            (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN];
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = text;
    }
    ::freeifaddrs(all);
    return found;
}

void FakeServer::fail(std::string text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.push_back(std::move(text));
}

// Polls 20 ms at a time so that m_stop is noticed. An error or hang-up on the socket also counts
// as ready, and the recv or send that follows reports it.
bool FakeServer::waitready(int fd, short events) const
{
    pollfd p{fd, events, 0};
    while (!m_stop) {
        int r = ::poll(&p, 1, 20);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
    return false;
}

void FakeServer::run()
{
    for (std::size_t i = 0; i < m_scripts.size() && !m_stop; ++i) {
        if (!waitready(m_listener, POLLIN))
            break;
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            fail("accept failed");
            break;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.emplace_back();
        }
        // Turns off the delay that gathers small writes, so the pieces of a split reply leave
        // separately.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Only a script played to its end is drained. Close, reset, flood and failed steps make
        // play return false, and the connection is then closed at once.
        if (play(fd, i))
            drain(fd, i, i + 1 < m_scripts.size());
        closedata();
        ::close(fd);
    }
    // Later connections are refused rather than left waiting in the backlog.
    ::close(m_listener);
    m_listener = -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

bool FakeServer::play(int fd, std::size_t index)
{
    for (const FakeStep& step : m_scripts[index]) {
        if (m_stop)
            return false;
        std::string line;
        switch (step.kind) {
        case FakeStep::Kind::expect:
            if (!readuntil(fd, index, "\n", line)) {
                fail("connection " + std::to_string(index) + ": closed while expecting \"" +
                     printable(step.bytes) + "\"");
                return false;
            }
            if (line != step.bytes + "\r\n")
                fail("connection " + std::to_string(index) + ": expected \"" + printable(step.bytes) +
                     "\\r\\n\", got \"" + printable(line) + "\"");
            break;
        case FakeStep::Kind::expectany:
            if (!readuntil(fd, index, "\n", line)) {
                fail("connection " + std::to_string(index) + ": closed while expecting a line");
                return false;
            }
            break;
        case FakeStep::Kind::until:
            if (!readuntil(fd, index, step.bytes, line)) {
                fail("connection " + std::to_string(index) + ": closed before \"" + printable(step.bytes) +
                     "\"");
                return false;
            }
            break;
        case FakeStep::Kind::send:
            if (!sendbytes(fd, step.bytes))
                return false;
            break;
        case FakeStep::Kind::sendhere: {
            std::string bytes = step.bytes;
            const std::string mark = fake::portmark;
            const std::string port = std::to_string(m_port);
            for (std::size_t at = 0; (at = bytes.find(mark, at)) != std::string::npos; at += port.size())
                bytes.replace(at, mark.size(), port);
            if (!sendbytes(fd, bytes))
                return false;
            break;
        }
        case FakeStep::Kind::flood:
            flood(fd, step.bytes);
            return false;
        case FakeStep::Kind::close:
            return false;
        case FakeStep::Kind::reset: {
            // Closing with a zero linger time sends a reset instead of an end of stream.
            linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return false;
        }
        case FakeStep::Kind::hang:
            hang(fd);
            break;
        case FakeStep::Kind::senddata:
        case FakeStep::Kind::sendopen:
            senddata(index, received(index), step.bytes, step.kind == FakeStep::Kind::sendopen);
            break;
        case FakeStep::Kind::flooddata:
            senddata(index, received(index), std::string(), true);
            if (m_data >= 0)
                flood(m_data, step.bytes);
            closedata();
            break;
        case FakeStep::Kind::passive: {
            std::uint16_t port = listenpassive();
            std::string bytes = step.bytes;
            const std::pair<std::string, std::string> marks[] = {
                {fake::dataportmark, std::to_string(port)},
                {fake::highmark, std::to_string(port >> 8)},
                {fake::lowmark, std::to_string(port & 0xff)},
            };
            for (const auto& [mark, value] : marks)
                for (std::size_t at = 0; (at = bytes.find(mark, at)) != std::string::npos; at += value.size())
                    bytes.replace(at, mark.size(), value);
            if (!sendbytes(fd, bytes))
                return false;
            break;
        }
        case FakeStep::Kind::senddatafrom:
            senddata(index, received(index), step.bytes, false, step.from);
            break;
        case FakeStep::Kind::closeafter:
            for (int i = 0; i < step.count; ++i)
                if (!readuntil(fd, index, "\n", line))
                    return false;
            return false;
        case FakeStep::Kind::closing:
            if (!readuntil(fd, index, "\n", line)) {
                fail("connection " + std::to_string(index) + ": closed before the command to answer closing");
                return false;
            }
            sendbytes(fd, step.bytes + "\r\n");
            return false;
        case FakeStep::Kind::nodata:
            if (!announced(received(index)))
                fail("connection " + std::to_string(index) + ": no PORT announced before a data step");
            break;
        }
    }
    return true;
}

void FakeServer::senddata(std::size_t index, const std::string& lines, const std::string& bytes, bool keep,
                          const std::string& from)
{
    closedata();
    const std::string where = "connection " + std::to_string(index) + ": ";
    if (m_passive >= 0) {
        int data = acceptpassive(where);
        if (data < 0)
            return;
        if (!sendbytes(data, bytes))
            fail(where + "the data connection closed before all was sent");
        else if (keep) {
            m_data = data;
            return;
        }
        ::close(data);
        return;
    }
    std::optional<sockaddr_in> to = announced(lines);
    if (!to) {
        fail(where + "no PORT announced before a data step");
        return;
    }
    int data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (data < 0) {
        fail(where + "no socket for the data connection");
        return;
    }
    if (!from.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            ::bind(data, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
            fail(where + "the data connection could not be made from " + from);
            ::close(data);
            return;
        }
    }
    // Non-blocking, so a stop ends the wait for a client that never listens.
    int r = ::connect(data, reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
    int error = r == 0 ? 0 : errno;
    if (error == EINPROGRESS && waitready(data, POLLOUT)) {
        socklen_t len = sizeof error;
        ::getsockopt(data, SOL_SOCKET, SO_ERROR, &error, &len);
    }
    if (error != 0)
        fail(where + "the data port " + std::to_string(ntohs(to->sin_port)) + " took no connection");
    else if (!sendbytes(data, bytes))
        fail(where + "the data connection closed before all was sent");
    else if (keep) {
        m_data = data;
        return;
    }
    ::close(data);
}

std::uint16_t FakeServer::listenpassive()
{
    if (m_passive >= 0)
        ::close(m_passive);
    m_passive = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (m_passive < 0 || ::bind(m_passive, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_passive, 1) != 0) {
        fail("no passive listener");
        return 0;
    }
    return boundport(m_passive);
}

int FakeServer::acceptpassive(const std::string& where)
{
    int listener = m_passive;
    m_passive = -1;
    int data = -1;
    if (waitready(listener, POLLIN))
        data = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (data < 0)
        fail(where + "the client never connected to the passive port");
    return data;
}

void FakeServer::closedata()
{
    if (m_data >= 0)
        ::close(m_data);
    m_data = -1;
}

void FakeServer::hang(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hanging = true;
        m_quietsince.reset();
        m_changed.notify_all();
    }
    // Nothing more is sent while hanging, so once the client has read all
    // it stays that way. An open data connection is where the client reads.
    bool quiet = false;
    while (!m_released && !m_stop) {
        // A client outside this process, or one already gone, reads as 0 and so counts as quiet at
        // once.
        if (!quiet && unreadbyclient(m_data >= 0 ? m_data : fd) == 0) {
            quiet = true;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quietsince = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hanging = false;
    m_quietsince.reset();
}

// Ends the sending side, so the client sees the end of the stream, while late text such as a QUIT
// is still read and recorded.
void FakeServer::drain(int fd, std::size_t index, bool morescripts)
{
    ::shutdown(fd, SHUT_WR);
    pollfd p[2] = {{fd, POLLIN, 0}, {m_listener, POLLIN, 0}};
    char buf[4096];
    while (!m_stop) {
        // The listener is watched only when another script follows. A new client then ends the
        // drain, even if the old one keeps its connection open.
        int r = ::poll(p, morescripts ? 2 : 1, 20);
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0)
            continue;
        // Received data comes first: the wait is given up for the next client only when this
        // connection has nothing to report.
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received[index].append(buf, static_cast<std::size_t>(n));
    }
}

// Reads a byte at a time so nothing beyond the terminator is taken from the
// socket; what the client sent later stays for the next step.
bool FakeServer::readuntil(int fd, std::size_t index, const std::string& terminator, std::string& got)
{
    got.clear();
    // The length is checked first so that the subtraction cannot wrap. The terminator stays in
    // got, and an empty one is met without reading.
    while (got.size() < terminator.size() ||
           got.compare(got.size() - terminator.size(), terminator.size(), terminator) != 0) {
        if (!waitready(fd, POLLIN))
            return false;
        char c;
        ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += c;
        // Recorded byte by byte, so a request that breaks off before its terminator still shows in
        // received. The lock ends with each round and is not held while waiting.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received[index] += c;
    }
    return true;
}

// Sends everything, in up to seven pieces when a split seed is set. For 10 bytes, the draws 7, 3,
// 3, 9, 7, 3 leave the cuts 3, 7, 9 and 10, so pieces of 3, 4, 2 and 1 bytes go out.
bool FakeServer::sendbytes(int fd, const std::string& bytes)
{
    std::vector<std::size_t> cuts;
    if (m_options.splitseed != 0 && bytes.size() > 1) {
        // Cuts lie strictly inside the text, so no piece is empty; this needs at least two bytes,
        // hence the size test above.
        std::uniform_int_distribution<std::size_t> at(1, bytes.size() - 1);
        for (int i = 0; i < 6; ++i)
            cuts.push_back(at(m_random));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    }
    cuts.push_back(bytes.size());
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        while (from < to) {
            if (!waitready(fd, POLLOUT))
                return false;
            // A client that has gone yields an error here instead of a SIGPIPE that would end the
            // test program. A partial send just moves from forward.
            ssize_t k = ::send(fd, bytes.data() + from, to - from, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (k <= 0)
                return false;
            from += static_cast<std::size_t>(k);
        }
        // A pause lets the client read the piece on its own.
        if (to != bytes.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void FakeServer::flood(int fd, const std::string& bytes)
{
    // Whole copies in one large block, so the server is never the slow side.
    std::string block;
    // Empty input leaves the block empty, and the sending loop below then does not start.
    while (!bytes.empty() && block.size() < 256 * 1024)
        block += bytes;
    std::size_t from = 0;
    while (!m_stop && !block.empty()) {
        if (!waitready(fd, POLLOUT))
            return;
        ssize_t k = ::send(fd, block.data() + from, block.size() - from, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (k <= 0)
            return;
        m_flooded += static_cast<std::uint64_t>(k);
        // Resumes where the last send stopped and wraps at the end. For "abc" the block holds
        // 262146 bytes, a whole number of copies, so the stream repeats without a seam.
        from = (from + static_cast<std::size_t>(k)) % block.size();
    }
}

// Fills the queue of a listener that never accepts, so that a further connection attempt is left
// without an answer rather than refused.
SilentPort::SilentPort()
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    // Stored at once, so the destructor closes it even when a later step returns early.
    m_sockets.push_back(listener);
    sockaddr_in a = loopback(0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 0) != 0)
        return;
    m_port = boundport(listener);
    a = loopback(m_port);
    // A backlog of 0 still queues one; a few more leave no doubt the queue is full.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a filler that finds the queue full would otherwise hold up the
        // constructor.
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (filler < 0)
            break;
        m_sockets.push_back(filler);
        ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Gives the connections just started time to take their places in the queue before a test
    // relies on it being full.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

SilentPort::~SilentPort()
{
    // The sockets stay open for the object's whole life, since closing them would free the queue
    // and end the silence.
    for (int fd : m_sockets)
        ::close(fd);
}
