#include "engine/rowtext.h"

#include <algorithm>
#include <functional>

void RowText::clear()
{
    // Swapped out rather than cleared: a long menu's room goes back at once.
    m_blocks = std::vector<std::string>();
    m_ends = std::vector<std::uint32_t>();
    m_blockstarts = std::vector<std::uint32_t>();
}

void RowText::add(std::string_view row)
{
    constexpr std::size_t block = 65536;
    if (m_blocks.empty() || m_blocks.back().size() + row.size() > block) {
        m_blockstarts.push_back(static_cast<std::uint32_t>(m_ends.size()));
        m_blocks.emplace_back().reserve(std::max(block, row.size()));
    }
    m_blocks.back() += row;
    m_ends.push_back(static_cast<std::uint32_t>(m_blocks.back().size()));
}

std::string_view RowText::row(std::size_t i) const
{
    auto after = std::upper_bound(m_blockstarts.begin(), m_blockstarts.end(), i);
    std::size_t b = static_cast<std::size_t>(after - m_blockstarts.begin()) - 1;
    std::size_t start = i == m_blockstarts[b] ? 0 : m_ends[i - 1];
    return std::string_view(m_blocks[b]).substr(start, m_ends[i] - start);
}

std::size_t RowText::digest() const
{
    std::hash<std::string_view> hash;
    std::size_t h = 0;
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15U + (h << 6) + (h >> 2); };
    for (const std::string& block : m_blocks)
        mix(hash(block));
    for (const std::vector<std::uint32_t>* offsets : {&m_ends, &m_blockstarts})
        mix(hash(std::string_view(reinterpret_cast<const char*>(offsets->data()),
                                  offsets->size() * sizeof(std::uint32_t))));
    return h;
}
