#pragma once

#include <chrono>

#include "engine/string.h"

// "Received 1.2 MB of 5.0 MB (3.4 MB/s)": bytes so far, the total when it is
// known (negative: not), and the rate in bytes a second (negative: none yet).
String progresstext(long long sofar, long long total, double rate);

// The progress of one transfer (or of a whole tree of them): counts the bytes
// as they come and tells the front end now and then, so the wait shows how
// far it got without a report for every block.
class Progress {
public:
    // total: the bytes expected, negative when not known; already: what an
    // earlier transfer brought (a resumed one goes on from there), which
    // counts towards the figures but not the rate.
    explicit Progress(long long total = -1, long long already = 0);

    void add(long long bytes);
    // Tells the front end now, whenever the last report was.
    void report();
    long long sofar() const { return m_sofar; }
    long long total() const { return m_total; }
    void settotal(long long total) { m_total = total; }

private:
    using Clock = std::chrono::steady_clock;
    long long m_sofar;
    long long m_already;
    long long m_total;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_last{};
};
