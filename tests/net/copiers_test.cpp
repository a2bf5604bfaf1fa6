#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/cancel.h"
#include "engine/progress.h"
#include "net/copiers.h"
#include "net/sockstream.h"
#include "tests/net/netfixture.h"
#include "tests/support/fakeserver.h"

namespace {

class Copiers : public NetTest {};

}

// Whichever way the bytes go (the kernel's splice into a file, or through
// this process where it cannot: a file opened to append), the file gets
// exactly what the server sent after the header, after what it held.
TEST_F(Copiers, ABinaryArrivesByteExactWhateverTheFileAndTheSplits)
{
    const std::string data = randombytes(5 * 1024 * 1024 + 3, 2);
    struct Case {
        const char* name;
        const char* mode;
        std::string before;
        std::string header;
    };
    const Case cases[] = {
        {"a new file", "wb", "", ""},
        {"a header line read first", "wb", "", "+-2\r\n"},
        {"a file opened to append", "ab", "held before\n", "+-2\r\n"},
    };
    for (const Case& c : cases) {
        for (unsigned seed : {0u, 4u}) {
            writefile("out.bin", c.before);
            FakeServer server({{fake::send(c.header + data)}}, {seed});
            sockstream s("127.0.0.1", server.port());
            if (!c.header.empty()) {
                String line;
                ASSERT_TRUE(s.readline(line)) << c.name;
            }
            std::FILE* out = std::fopen("out.bin", c.mode);
            ASSERT_NE(out, nullptr);
            std::setvbuf(out, nullptr, _IONBF, 0);
            Progress progress;
            EXPECT_TRUE(copybinary(s, out, &progress)) << c.name;
            std::fclose(out);
            EXPECT_TRUE(readfile("out.bin") == c.before + data) << c.name << " seed " << seed;
            EXPECT_EQ(progress.sofar(), static_cast<long long>(data.size())) << c.name;
            EXPECT_TRUE(s.eof()) << c.name;
        }
    }
}

// Cancel ends a copy from a server that never stops, keeping what arrived;
// a reset says in the status line that the copy may be cut short.
TEST_F(Copiers, ABinaryEndsOnCancelAndTellsAReset)
{
    {
        FakeServer server({FakeScript{fake::flood(std::string(65536, 'f'))}});
        sockstream s("127.0.0.1", server.port());
        std::FILE* out = std::fopen("flood.bin", "wb");
        Progress progress;
        fe.onevents = [&] {
            if (progress.sofar() > 4 * 1024 * 1024)
                cancel::press();
        };
        EXPECT_TRUE(copybinary(s, out, &progress));
        fe.onevents = nullptr;
        std::fclose(out);
        EXPECT_GT(progress.sofar(), 4 * 1024 * 1024);
        EXPECT_EQ(readfile("flood.bin"), std::string(static_cast<std::size_t>(progress.sofar()), 'f'));
        cancel::reset();
    }
    {
        FakeServer server({FakeScript{fake::send("part"), fake::reset()}});
        sockstream s("127.0.0.1", server.port());
        std::FILE* out = std::fopen("reset.bin", "wb");
        EXPECT_TRUE(copybinary(s, out));
        std::fclose(out);
        EXPECT_TRUE(s.rdbuf()->wasreset());
        EXPECT_EQ(fe.statuses.empty() ? "" : fe.statuses.back(), cutoffstatus);
    }
}

// A fast copy waits for bytes in batches, but a slow server's few bytes are
// taken (and counted for the wait window) within a moment, not when a batch
// would be full.
TEST_F(Copiers, ASlowServersBytesAreCountedAsTheyCome)
{
    FakeServer server({FakeScript{fake::send("a few bytes"), fake::hang()}});
    sockstream s("127.0.0.1", server.port());
    std::FILE* out = std::fopen("slow.bin", "wb");
    Progress progress;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::duration> seen;
    fe.onevents = [&] {
        if (progress.sofar() > 0 && !seen)
            seen = Clock::now() - start;
        // Pressed in any case after a while, so a copy that never counts still ends.
        if (seen || Clock::now() - start > std::chrono::seconds(3))
            cancel::press();
    };
    EXPECT_TRUE(copybinary(s, out, &progress));
    fe.onevents = nullptr;
    std::fclose(out);
    EXPECT_EQ(progress.sofar(), 11);
    ASSERT_TRUE(seen.has_value());
    EXPECT_LT(*seen, std::chrono::milliseconds(500));
    EXPECT_EQ(readfile("slow.bin"), "a few bytes");
    server.release();
}
