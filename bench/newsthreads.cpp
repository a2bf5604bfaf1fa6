// newsthreads: times the thread list of one newsgroup (the overview, OVER,
// where the server offers it, else XHDR Subject, over the whole group, and
// the threading) against reading the same reply raw from a socket, in
// paired runs, behind a front end that shows nothing. Each
// run also reads the reply through the program's line reader doing nothing
// with the lines, the floor under any thread list.
// Prints one line a run: "raw SECONDS lines SECONDS threads SECONDS THREADS ARTICLES".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/families.h"
#include "bench/headless.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "news/newsgroup.h"
#include "news/newsthread.h"
#include "news/nntpcxn.h"

namespace {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A plain socket to the server, read with nothing between it and recv().
class RawReader {
public:
    explicit RawReader(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = m_socket >= 0 && ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawReader()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    bool ok() const { return m_ok; }

    // Sends command and reads the reply: one line, or with multiline up to
    // the line "." ending it. Answers the bytes read, 0 on failure.
    std::size_t exchange(const std::string& command, bool multiline)
    {
        std::string line = command + "\r\n";
        if (!command.empty() && ::send(m_socket, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
            return 0;
        const char* end = multiline ? "\r\n.\r\n" : "\r\n";
        std::size_t endlength = std::strlen(end);
        std::size_t total = 0;
        char tail[8] = {};
        std::size_t tailsize = 0;
        for (;;) {
            ssize_t got = ::recv(m_socket, m_buffer, sizeof m_buffer, 0);
            if (got <= 0)
                return 0;
            total += static_cast<std::size_t>(got);
            // Keep the last few bytes seen, across receives, to find the end.
            for (ssize_t i = got > 8 ? got - 8 : 0; i < got; ++i) {
                if (tailsize == sizeof tail) {
                    std::memmove(tail, tail + 1, sizeof tail - 1);
                    --tailsize;
                }
                tail[tailsize++] = m_buffer[i];
            }
            if (tailsize >= endlength && std::memcmp(tail + tailsize - endlength, end, endlength) == 0)
                return total;
        }
    }

private:
    int m_socket = -1;
    bool m_ok = false;
    char m_buffer[64 * 1024];
};

int fail(const char* what)
{
    std::fprintf(stderr, "newsthreads: %s\n", errorpending() ? messagetext().text() : what);
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("Usage: newsthreads PORT GROUP RUNS\n\nLists GROUP of the news server on 127.0.0.1:PORT\n"
                   "as threads, and reads its OVER (or XHDR Subject) reply raw, RUNS times each.\n",
                   stderr);
        return 2;
    }
    int port = std::atoi(argv[1]);
    String group(argv[2]);
    int runs = std::atoi(argv[3]);
    HeadlessFrontEnd fe;
    setfrontend(&fe);
    plugfamilies();
    settings().nntphost = "127.0.0.1:" + std::to_string(port);

    RawReader raw(port);
    if (!raw.ok() || !raw.exchange("", false) || !raw.exchange("GROUP " + group.str(), false))
        return fail("no raw connection to the news server");
    // The connection outlives every run's group, as a newsgroup menu would keep it.
    NNTPCxn* cxn = getnewscxn();
    if (!cxn || !cxn->selectgroup(group))
        return fail("the group cannot be selected");
    const bool overview = cxn->capabilities().over;
    std::string range = std::to_string(cxn->firstarticle()) + "-" + std::to_string(cxn->lastarticle());
    std::string request = (overview ? "OVER " : "XHDR Subject ") + range;

    for (int run = 0; run < runs; ++run) {
        double t0 = now();
        if (!raw.exchange(request, true))
            return fail("the raw read failed");
        double rawtime = now() - t0;

        t0 = now();
        bool asked = overview ? cxn->overview(cxn->firstarticle(), cxn->lastarticle())
                              : cxn->xhdrsubject(cxn->firstarticle(), cxn->lastarticle());
        if (!asked)
            return fail("the line read failed");
        std::string_view line;
        while (cxn->replyline(line)) {
        }
        double linetime = now() - t0;
        // A reply cut short gives a time that means nothing.
        if (cxn->abandoned())
            return fail("the line read ended before the reply did");

        auto listed = std::make_unique<NewsGroup>(nullptr, group, 0, cxn);
        t0 = now();
        if (!listed->fetch())
            return fail("the thread list failed");
        double threadtime = now() - t0;
        long articles = 0;
        for (int i = 0; i < listed->count(); ++i)
            if (auto* thread = dynamic_cast<NewsThread*>(listed->item(i)))
                for (const RangeSet::Range& r : thread->articles().ranges())
                    articles += r.upper - r.lower + 1;
        std::printf("raw %.6f lines %.6f threads %.6f %d %ld\n", rawtime, linetime, threadtime, listed->count(),
                    articles);
        std::fflush(stdout);
    }
    releasenewscxn(cxn);
    return 0;
}
