#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/string.h"

// How far a transfer has come: the bytes so far, the whole size when the
// server told it (0 when not), and the bytes a second since it began.
struct Progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    double rate = 0;
};

// "12.5 MB of 256 MB, 80.1 MB/s"; without a total "12.5 MB, 80.1 MB/s".
String progresstext(const Progress& progress);

// Turns the copiers' counts into reports a person can follow: the rate from
// the transfer's start, and a report at most every tenth of a second, but
// always the last one (the total reached, or the copy over).
class ProgressMeter {
public:
    // The report to show now, or none while the last one is recent enough.
    std::optional<Progress> update(std::uint64_t done, std::uint64_t total, bool last);
    // The transfer is over: the next count starts a new one.
    void reset() { m_started = false; }

private:
    using Clock = std::chrono::steady_clock;

    bool m_started = false;
    std::uint64_t m_last = 0;
    Clock::time_point m_start;
    Clock::time_point m_shown;
};
