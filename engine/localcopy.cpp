#include "engine/localcopy.h"

#include "engine/localfiles.h"
#include "engine/messages.h"

namespace {

constexpr char failure[] = "Could not save local copy of file";

}

LocalCopy::LocalCopy() : m_name(tempname())
{
    m_out = m_name.empty() ? nullptr : std::fopen(m_name.text(), "wb");
    if (!m_out) {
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
