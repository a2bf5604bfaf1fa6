#include "engine/progress.h"

#include <cstdio>

namespace {

std::string amount(double bytes)
{
    char text[32];
    if (bytes >= 1024.0 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
    else if (bytes >= 1024.0 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024));
    else if (bytes >= 1024.0)
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
}

}

String progresstext(const Progress& progress)
{
    std::string text = amount(static_cast<double>(progress.done));
    if (progress.total > 0)
        text += " of " + amount(static_cast<double>(progress.total));
    if (progress.rate > 0)
        text += ", " + amount(progress.rate) + "/s";
    return String(text);
}

std::optional<Progress> ProgressMeter::update(std::uint64_t done, std::uint64_t total, bool last)
{
    Clock::time_point now = Clock::now();
    // A count that goes back is a new transfer.
    if (!m_started || done < m_last) {
        m_started = true;
        m_start = now;
        m_shown = now - std::chrono::seconds(1);
    }
    m_last = done;
    bool finished = last || (total > 0 && done >= total);
    if (!finished && now - m_shown < std::chrono::milliseconds(100))
        return std::nullopt;
    m_shown = now;
    double seconds = std::chrono::duration<double>(now - m_start).count();
    return Progress{done, total, seconds > 0.001 ? static_cast<double>(done) / seconds : 0.0};
}
