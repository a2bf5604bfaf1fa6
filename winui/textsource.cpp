#include "winui/textsource.h"

#include <algorithm>

#include "winui/qtstring.h"

bool TextSource::openfile(const String& file)
{
    auto opened = std::make_unique<QFile>(toqt(file));
    if (!opened->open(QIODevice::ReadOnly))
        return false;
    m_text = std::string();
    m_length = static_cast<std::uint64_t>(std::max<qint64>(0, opened->size() - 1));
    m_file = std::move(opened);
    return true;
}

std::string TextSource::read(std::uint64_t at, std::size_t n)
{
    if (at >= m_length)
        return {};
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_length - at));
    if (!m_file)
        return m_text.substr(static_cast<std::size_t>(at), n);
    std::string bytes(n, '\0');
    if (!m_file->seek(static_cast<qint64>(at)))
        return {};
    qint64 got = m_file->read(bytes.data(), static_cast<qint64>(n));
    bytes.resize(static_cast<std::size_t>(std::max<qint64>(0, got)));
    return bytes;
}
