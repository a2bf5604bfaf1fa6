#include "engine/localcopy.h"

#include <unistd.h>

#include "engine/localfiles.h"
#include "engine/messages.h"

namespace {

constexpr char failure[] = "Could not save local copy of file";

}

LocalCopy::LocalCopy()
{
    // Written through the descriptor it was made with: opening the name again
    // would truncate it, and the file system then flushes it to disk on close.
    int fd = opentemp(m_name);
    m_out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!m_out) {
        if (fd >= 0)
            ::close(fd);
        if (!m_name.empty())
            removetemporary(m_name);
        m_name = String();
        reporterror(failure);
    }
}

LocalCopy::~LocalCopy()
{
    if (m_out)
        std::fclose(m_out);
    if (!m_name.empty())
        removetemporary(m_name);
}

String LocalCopy::keep(bool written)
{
    if (!m_out)
        return String();
    bool closed = std::fclose(m_out) == 0;
    m_out = nullptr;
    if (!written || !closed) {
        removetemporary(m_name);
        m_name = String();
        reporterror(failure);
        return String();
    }
    String kept = m_name;
    m_name = String();
    return kept;
}
