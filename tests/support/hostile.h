#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "tests/support/fakeserver.h"

// Pieces of the tests against servers that misbehave on purpose: each checks
// the message the user gets, how soon a transfer stops, and that nothing else
// was written.
namespace hostile {

using Clock = std::chrono::steady_clock;

// The files of the working directory other than the debug log (and its
// older file) and the settings a test set up.
inline std::vector<std::string> written()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "debug.out" && entry.path().filename() != "debug.out.old" &&
            entry.path().filename() != "settings.CNF")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes a flood sends before Cancel is pressed: past every socket buffer.
inline constexpr std::uint64_t floodbytes = 16u * 1024 * 1024;

// Presses Cancel as a signal handler would, from outside the transfer, once
// the server has sent flat out at least bytes; tells when it pressed.
class Presser {
public:
    explicit Presser(const FakeServer& server, std::uint64_t bytes = floodbytes)
        : m_thread([this, &server, bytes] {
              auto give = Clock::now() + std::chrono::seconds(20);
              while (server.flooded() < bytes && Clock::now() < give)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              m_pressed = Clock::now();
              cancel::press();
          })
    {
    }
    ~Presser()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    Presser(const Presser&) = delete;
    Presser& operator=(const Presser&) = delete;

    // How long after the press the transfer ended (now).
    std::chrono::milliseconds since()
    {
        auto ended = Clock::now();
        m_thread.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(ended - m_pressed);
    }

private:
    Clock::time_point m_pressed;
    std::thread m_thread;
};

// Cancel must take effect this soon, however fast the server sends. The
// sanitizer build runs every step several times slower, and its suite runs
// all at once: there the promise is checked with that factor.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int stoplimitms = 400;
#else
inline constexpr int stoplimitms = 100;
#endif

// Runs fetch as one command; with press above 0, Cancel is pressed once the
// server has sent that many bytes, and the transfer must end within the
// limit. The Cancel still stands when fetch returns (nothing resets it by
// hand) and is reset then, as the engine's wait for the next command does.
// Answers what fetch answered.
template <typename Fetch>
bool fetchwithcancel(const FakeServer& server, std::uint64_t press, Fetch fetch)
{
    if (press == 0)
        return fetch();
    Presser presser(server, press);
    bool fetched = fetch();
    auto stopped = presser.since();
    EXPECT_LT(stopped.count(), stoplimitms) << "Cancel took effect after " << stopped.count() << " ms";
    EXPECT_TRUE(cancel::pressed()) << "Cancel stands until the next command";
    cancel::reset();
    return fetched;
}

}
