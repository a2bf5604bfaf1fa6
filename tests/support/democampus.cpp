#include "tests/support/democampus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

DemoCampus::DemoCampus(const std::string& log)
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::string script = std::string(WINMORLO_SOURCE_DIR) + "/scripts/democampus.py";
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (log.empty())
            execlp("python3", "python3", script.c_str(), "--serve", static_cast<char*>(nullptr));
        else
            execlp("python3", "python3", script.c_str(), "--serve", "--log", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_input = in[1];
    std::FILE* said = m_pid > 0 ? fdopen(out[0], "r") : nullptr;
    if (!said) {
        ::close(out[0]);
        return;
    }
    char line[512];
    while (std::fgets(line, sizeof line, said)) {
        std::string text(line);
        if (text.rfind("READY", 0) == 0) {
            m_ready = true;
            break;
        }
        if (text.rfind("PORTS ", 0) != 0)
            continue;
        std::istringstream fields(text.substr(6));
        std::string field;
        while (fields >> field) {
            std::size_t eq = field.find('=');
            if (eq != std::string::npos)
                m_ports[field.substr(0, eq)] = static_cast<std::uint16_t>(std::atoi(field.c_str() + eq + 1));
        }
    }
    std::fclose(said);
}

DemoCampus::~DemoCampus()
{
    if (m_input >= 0)
        ::close(m_input);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

std::uint16_t DemoCampus::port(const std::string& service) const
{
    auto found = m_ports.find(service);
    return found == m_ports.end() ? 0 : found->second;
}

std::string DemoCampus::datadir()
{
    return std::string(WINMORLO_SOURCE_DIR) + "/campus/data";
}

bool DemoCampus::available()
{
    return std::system("python3 -c '' >/dev/null 2>&1") == 0;
}
