#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Runs with TZ set, and puts the old zone back afterwards.
class Zone {
public:
    explicit Zone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};
