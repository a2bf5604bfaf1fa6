#include "mail/sentcopy.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int locktries = 20;
constexpr auto lockpause = std::chrono::milliseconds(100);

// The dot-lock, made with O_EXCL so that of two programs only one holds it.
class DotLock {
public:
    explicit DotLock(std::string path) : m_path(std::move(path))
    {
        for (int n = 0; n < locktries && !m_held; ++n) {
            int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                ::close(fd);
                m_held = true;
            } else if (errno == EEXIST) {
                std::this_thread::sleep_for(lockpause);
            } else {
                break;
            }
        }
    }
    ~DotLock()
    {
        if (m_held)
            ::unlink(m_path.c_str());
    }
    DotLock(const DotLock&) = delete;
    DotLock& operator=(const DotLock&) = delete;
    bool held() const { return m_held; }

private:
    std::string m_path;
    bool m_held = false;
};

bool lockwhole(int fd)
{
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int n = 0; n < locktries; ++n) {
        if (::fcntl(fd, F_SETLK, &lock) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN)
            return false;
        std::this_thread::sleep_for(lockpause);
    }
    return false;
}

}

bool appendmessage(const String& path, const std::string& message, String& failure)
{
    DotLock dotlock(path.str() + ".lock");
    if (!dotlock.held()) {
        failure = "The folder " + path + " is locked by another program";
        return false;
    }
    int fd = ::open(path.str().c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = "Cannot open the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    if (!lockwhole(fd)) {
        failure = "The folder " + path + " is locked by another program";
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        failure = "Cannot open the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    // A message after one that lacks its closing empty line would run into it.
    std::string bytes;
    if (st.st_size > 0) {
        char tail[2] = {0, 0};
        ssize_t got = ::pread(fd, tail, 2, st.st_size >= 2 ? st.st_size - 2 : 0);
        bool ended = st.st_size >= 2 ? got == 2 && tail[0] == '\n' && tail[1] == '\n' : false;
        if (!ended)
            bytes = (got > 0 && tail[got - 1] == '\n') ? "\n" : "\n\n";
    }
    bytes += message;
    if (bytes.empty() || bytes.back() != '\n')
        bytes += '\n';
    bytes += '\n';
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = "Cannot write to the folder " + path + ": " + std::strerror(errno);
            // What went in is taken out again: no half message stays.
            if (::ftruncate(fd, st.st_size) != 0)
                failure += " (and part of the copy could not be taken back)";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
