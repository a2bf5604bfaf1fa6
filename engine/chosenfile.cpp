#include "engine/chosenfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/frontend.h"
#include "engine/messages.h"

namespace {

constexpr char unsaved[] = "Could not save file to disk";

// Opened without blocking, so a pipe nobody reads from fails at once rather
// than holding the program; then made blocking again for the transfer.
int openchosen(const String& name, int flags)
{
    int fd = ::open(name.text(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | flags, 0666);
    if (fd >= 0) {
        int now = ::fcntl(fd, F_GETFL);
        if (now >= 0)
            ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return fd;
}

}

ChosenFile::ChosenFile(const String& name) : m_name(name)
{
    // Made anew or found: only a file this transfer made may be removed again.
    int fd = openchosen(name, O_CREAT | O_EXCL);
    m_new = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = openchosen(name, 0);
    struct stat st {};
    // Not opened to append: the kernel's splice refuses such a file, so the
    // end is sought once instead.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        m_before = m_new ? 0 : st.st_size;
        ::lseek(fd, 0, SEEK_END);
    }
    m_out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!m_out) {
        if (fd >= 0)
            ::close(fd);
        takeback();
        frontend().showmessage(unsaved);
        return;
    }
    std::setvbuf(m_out, nullptr, _IONBF, 0);
}

ChosenFile::~ChosenFile()
{
    if (m_out)
        takeback();
}

bool ChosenFile::takeback()
{
    if (m_out) {
        std::fclose(m_out);
        m_out = nullptr;
    }
    bool done = true;
    if (m_new)
        done = ::unlink(m_name.text()) == 0;
    else if (m_before >= 0)
        done = ::truncate(m_name.text(), m_before) == 0;
    m_new = false;
    m_before = -1;
    return done;
}

bool ChosenFile::keep(bool written, const char* cutshort)
{
    if (!m_out)
        return false;
    bool closed = std::fclose(m_out) == 0;
    m_out = nullptr;
    if (written && closed && !cutshort)
        return true;
    bool wasnew = m_new;
    bool takenback = takeback();
    if (!written || !closed)
        frontend().showmessage(unsaved);
    else if (!takenback)
        reportnow(String(cutshort) + ", so " + m_name + " holds only part of it.");
    else
        reportnow(String(cutshort) + ", so " +
                  (wasnew ? m_name + " was not saved." : "nothing was added to " + m_name + "."));
    return false;
}
