#include "tty/docfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

DocFile::DocFile(DocFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_length(std::exchange(other.m_length, 0)),
      m_device(other.m_device), m_inode(other.m_inode)
{
}

DocFile& DocFile::operator=(DocFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_length = std::exchange(other.m_length, 0);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

DocFile::~DocFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DocFile::open(const String& file)
{
    // The new file is opened and checked before the old one is let go, so a failure leaves this
    // object as it was.
    int fd = ::open(file.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A directory can be opened for reading too, so the type is checked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    *this = DocFile();
    m_fd = fd;
    // A file of 10 bytes shows 9; the condition keeps an empty file at 0 instead of -1.
    m_length = st.st_size > 0 ? st.st_size - 1 : 0;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return true;
}

bool DocFile::samefile(const DocFile& other) const
{
    return isopen() && other.isopen() && m_device == other.m_device && m_inode == other.m_inode;
}

bool DocFile::endsinline() const
{
    char last = 0;
    return m_length > 0 && ::pread(m_fd, &last, 1, m_length - 1) == 1 && last == '\n';
}

bool DocFile::print(std::ostream& out, int outfd) const
{
    off_t from = 0;
    if (outfd >= 0) {
        // What out holds goes first, so the kernel's copy lands after it.
        out.flush();
        // sendfile() itself advances from, so after a partial copy the loop, or the block copy
        // below, continues at the first byte not yet written.
        while (from < m_length) {
            ssize_t n = ::sendfile(outfd, m_fd, &from, static_cast<std::size_t>(m_length - from));
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            // The file ended early.
            if (n == 0)
                return true;
            // A descriptor the kernel cannot copy to takes the rest through out.
            if (errno != EINVAL && errno != ENOSYS)
                return false;
            break;
        }
    }
    constexpr std::size_t blocksize = 1024 * 1024;
    std::unique_ptr<char[]> block(new char[blocksize]);
    while (from < m_length) {
        // Keeps the last block within the shown length, so the file's final byte is never written.
        std::size_t want = static_cast<std::size_t>(std::min<off_t>(m_length - from, blocksize));
        ssize_t n = readat(block.get(), want, from);
        if (n <= 0)
            return false;
        out.write(block.get(), n);
        from += n;
    }
    return static_cast<bool>(out);
}

ssize_t DocFile::readat(char* to, std::size_t n, off_t at) const
{
    // May return fewer bytes than asked for, so callers loop and advance by the count.
    for (;;) {
        ssize_t got = ::pread(m_fd, to, n, at);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}
