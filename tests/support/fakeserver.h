#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// One step a fake server's connection plays.
struct FakeStep {
    enum class Kind {
        expect, expectany, until, send, sendhere, flood, close, reset, hang, senddata, sendopen, flooddata, nodata,
        passive, closeafter, closing, senddatafrom
    };
    Kind kind;
    std::string bytes;
    // How many command lines a closeafter step takes.
    int count = 0;
    // The local address a senddatafrom step connects from.
    std::string from = {};
};

// The steps of one connection. When a script runs out the server ends its
// sending side (the client reads end of input) and keeps recording what the
// client still sends (a closing command) until the client closes or the next
// connection arrives. A close step closes at once and records nothing more.
using FakeScript = std::vector<FakeStep>;

namespace fake {
// Reads one line and checks it is exactly line followed by CR LF.
FakeStep expect(std::string line);
// Reads one line, whatever it holds.
FakeStep expectany();
// Reads until the bytes received end with terminator (a block ending ".\r\n").
FakeStep until(std::string terminator);
// Sends bytes as they are.
FakeStep send(std::string bytes);
// Sends each line followed by CR LF.
FakeStep sendlines(const std::vector<std::string>& lines);
// What a sendhere step replaces with the server's port.
inline constexpr char portmark[] = "@PORT@";
// Sends bytes with every portmark replaced by the server's port, so a reply
// can list items that lead back to this same server.
FakeStep sendhere(std::string bytes);
// Sends bytes over and over, as fast as the client takes them, until the
// client closes the connection or the server stops: a server without end.
// sent() tells how many bytes went out so far.
FakeStep flood(std::string bytes);
// Closes the connection at once.
FakeStep close();
// Breaks the connection off at once: the client's next read fails as with a
// server that crashed, rather than finding an orderly end of input.
FakeStep reset();
// Keeps the connection open, sending nothing, until release() or the end.
FakeStep hang();
// Connects to the address and port the client announced in its last
// "PORT h1,h2,h3,h4,p1,p2" line (port p1*256+p2) read on this connection,
// sends bytes on that data connection and closes it. A missing or malformed
// PORT, or a data port that takes no connection, is a failure.
FakeStep senddata(std::string bytes);
// The same, but the data connection stays open (a hang step then watches
// it) until the next data step or the end of the script, as for a transfer
// the client breaks off.
FakeStep sendopen(std::string bytes);
// Connects to the announced data port as senddata does and floods it as a
// flood step would, until the client closes the data connection; the script
// then goes on.
FakeStep flooddata(std::string bytes);
// The same as senddata, but connects from the local address from (any
// 127/8 address reaches loopback), as another host on the way would.
FakeStep senddatafrom(std::string from, std::string bytes);
// Takes commands more command lines, whatever they hold, then closes the
// connection: a server that drops an idle client.
FakeStep closeafter(int commands);
// Takes one command line, answers it with reply (CR LF added), then closes:
// the protocol's closing reply ("421 Timeout.", "400 Timeout").
FakeStep closing(std::string reply);
// Checks that the client announced a PORT and never connects to it, so the
// client's wait for its data connection can only end by its time-out.
FakeStep nodata();
// What a passive step replaces with the data port: whole, or its high and
// low byte.
inline constexpr char dataportmark[] = "@DATAPORT@";
inline constexpr char highmark[] = "@P1@";
inline constexpr char lowmark[] = "@P2@";
// Listens for a data connection on a loopback port of the system's choice
// and sends reply with the marks above replaced by that port. The next data
// step (senddata, sendopen, flooddata) then takes the client's connection
// there instead of connecting to an announced PORT.
FakeStep passive(std::string reply);
}

// An in-process server on 127.0.0.1 (or the address its options name) at a port the system chooses, playing
// one script per connection, in the order connections arrive. It listens
// before the constructor returns and is stopped and joined by its destructor,
// so a failing test never leaves it running. What each connection sent is
// kept byte for byte; mismatched expectations are collected in failures().
class FakeServer {
public:
    struct Options {
        // Non-zero: each send is cut at random points (seeded, so a failure
        // repeats) and written in pieces, to expose short-read faults.
        unsigned splitseed = 0;
        // The local IPv4 address it listens on; another than loopback plays
        // a server elsewhere on the network.
        std::string address = "127.0.0.1";
    };

    explicit FakeServer(FakeScript script);
    FakeServer(std::vector<FakeScript> connections, Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // "address:port", as a host text that carries its port.
    std::string hostport() const;

    // Every byte connection i sent (0-based), up to now.
    std::string received(std::size_t connection = 0) const;
    // What each accepted connection sent, in the order they arrived.
    std::vector<std::string> receivedall() const;
    // Connections accepted so far.
    std::size_t accepted() const;
    // Bytes a flood step has sent, over all connections.
    std::uint64_t flooded() const { return m_flooded; }
    // Expectations that were not met, one text each; empty when all held.
    std::vector<std::string> failures() const;

    // Blocks (at most timeoutms) until a connection sits in a hang step.
    bool waithanging(int timeoutms = 5000) const;
    // True once a connection sits in a hang step and its client took the
    // last byte sent to it at least settlems ago: the client then waits for
    // more, so an interrupt raised now meets it blocked rather than still
    // reading. A client in this process is watched through its socket; one
    // elsewhere counts as having taken everything when the hang began.
    bool clientwaiting(int settlems = 100) const;
    // Ends every hang, present and future: the connection then goes on with its script.
    void release();
    // Blocks (at most timeoutms) until every script has been played.
    bool waitdone(int timeoutms = 5000) const;

    // A loopback port on which nobody listens.
    static std::uint16_t closedport();
    // An IPv4 address of one of this machine's interfaces that is not
    // loopback, or none: a client that connects there sees a peer that
    // lies outside loopback, though its bytes never leave the machine.
    static std::optional<std::string> outsideaddress();

private:
    void run();
    // False when the connection ended early or by a close step.
    bool play(int fd, std::size_t index);
    // Connects to the data port announced in lines and sends bytes there.
    // keep: the data connection stays open as m_data.
    void senddata(std::size_t index, const std::string& lines, const std::string& bytes, bool keep,
                  const std::string& from = std::string());
    void closedata();
    // Opens the passive listener and answers its port.
    std::uint16_t listenpassive();
    // The client's connection to the passive listener, -1 when none came.
    int acceptpassive(const std::string& where);
    void drain(int fd, std::size_t index, bool morescripts);
    bool readuntil(int fd, std::size_t index, const std::string& terminator, std::string& got);
    bool sendbytes(int fd, const std::string& bytes);
    void flood(int fd, const std::string& bytes);
    void hang(int fd);
    bool waitready(int fd, short events) const;
    void fail(std::string text);

    std::vector<FakeScript> m_scripts;
    Options m_options;
    std::mt19937 m_random;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    // The data connection a sendopen step left open.
    int m_data = -1;
    // The listener a passive step opened, until the next data step.
    int m_passive = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::atomic<std::uint64_t> m_flooded{0};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_received;
    std::vector<std::string> m_pending;
    std::vector<std::string> m_failures;
    bool m_hanging = false;
    // Since when the hanging connection's client has had nothing left unread.
    std::optional<std::chrono::steady_clock::time_point> m_quietsince;
    bool m_done = false;

    std::thread m_thread;
};

// A loopback port where a connect gets no answer at all, as with a dead
// host: a listener that never accepts, its queue already full. Closed when
// it goes.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    std::vector<int> m_sockets;
    std::uint16_t m_port = 0;
};
