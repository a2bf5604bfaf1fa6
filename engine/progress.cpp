#include "engine/progress.h"

#include <cstdio>

#include "engine/frontend.h"

namespace {

// A quarter of a second between reports keeps the figures readable and costs
// nothing beside the transfer.
constexpr auto interval = std::chrono::milliseconds(250);

std::string amount(double bytes)
{
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    else if (bytes < 1024.0 * 1024)
        std::snprintf(text, sizeof text, "%.0f KB", bytes / 1024);
    else if (bytes < 1024.0 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024));
    else
        std::snprintf(text, sizeof text, "%.2f GB", bytes / (1024.0 * 1024 * 1024));
    return text;
}

}

String progresstext(long long sofar, long long total, double rate)
{
    std::string text = "Received " + amount(static_cast<double>(sofar));
    if (total >= 0)
        text += " of " + amount(static_cast<double>(total));
    if (rate >= 0)
        text += " (" + amount(rate) + "/s)";
    return String(std::move(text));
}

Progress::Progress(long long total, long long already) : m_sofar(already), m_already(already), m_total(total) {}

void Progress::add(long long bytes)
{
    m_sofar += bytes;
    Clock::time_point now = Clock::now();
    if (now - m_last >= interval)
        report();
}

void Progress::report()
{
    m_last = Clock::now();
    double seconds = std::chrono::duration<double>(m_last - m_start).count();
    double rate = seconds > 0.05 ? static_cast<double>(m_sofar - m_already) / seconds : -1;
    frontend().progress(m_sofar, m_total, rate);
}
