#include "tty/pagesource.h"

#include <algorithm>
#include <cstring>

#include "tty/docfile.h"

bool TextLines::line(std::uint64_t& pos, std::string& text)
{
    if (!more(pos))
        return false;
    std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(pos, m_text.size()));
    std::size_t feed = m_text.find('\n', from);
    std::size_t stop = feed == std::string::npos ? m_text.size() : feed;
    text.assign(m_text, from, stop - from);
    pos = feed == std::string::npos ? std::max<std::uint64_t>(m_text.size(), 1) : feed + 1;
    return true;
}

std::uint64_t FileLines::end() const
{
    return static_cast<std::uint64_t>(m_file.length());
}

bool FileLines::load(std::uint64_t pos)
{
    if (pos >= m_blockat && pos < m_blockat + m_block.size())
        return true;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blocksize, end() - pos));
    m_block.resize(want);
    m_blockat = pos;
    std::size_t have = 0;
    while (have < want) {
        ssize_t n = m_file.readat(m_block.data() + have, want - have, static_cast<off_t>(pos + have));
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    m_block.resize(have);
    return have > 0;
}

bool FileLines::line(std::uint64_t& pos, std::string& text)
{
    if (!more(pos))
        return false;
    text.clear();
    m_fed = false;
    std::uint64_t at = pos;
    while (at < end() && text.size() < linepiece && load(at)) {
        std::size_t offset = static_cast<std::size_t>(at - m_blockat);
        std::size_t room = std::min(m_block.size() - offset, linepiece - text.size());
        const char* start = m_block.data() + offset;
        const void* feed = std::memchr(start, '\n', room);
        if (feed) {
            std::size_t n = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
            text.append(start, n);
            at += n + 1;
            m_fed = true;
            break;
        }
        text.append(start, room);
        at += room;
    }
    // A file that cannot be read any further ends here; an empty file is
    // one empty line, after which nothing is left.
    if (at == pos && at < end())
        at = end();
    pos = std::max<std::uint64_t>(at, 1);
    return true;
}
