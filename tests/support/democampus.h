#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <sys/types.h>

// The demo campus for a test, started by the same script the end-to-end
// tests use (scripts/democampus.py --serve), on ports the system chooses.
// The script keeps the campus while this object holds its standard input,
// so the campus goes with the guard, or with the test program if it dies.
// With a log path, every line a client sends is written there as
// "service#connection line".
class DemoCampus {
public:
    explicit DemoCampus(const std::string& log = std::string());
    ~DemoCampus();
    DemoCampus(const DemoCampus&) = delete;
    DemoCampus& operator=(const DemoCampus&) = delete;

    // True once the campus has said it is ready.
    bool ready() const { return m_ready; }
    // The port of a service ("gopher", "account", "phone", ...); 0 when the
    // campus does not serve it or did not start.
    std::uint16_t port(const std::string& service) const;

    // True when python3 can be run at all.
    static bool available();
    // The campus's data folder, which holds the files its servers serve.
    static std::string datadir();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_ready = false;
    std::map<std::string, std::uint16_t> m_ports;
};
