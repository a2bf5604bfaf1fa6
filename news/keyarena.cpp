#include "news/keyarena.h"

#include <algorithm>

namespace {

constexpr std::size_t blocksize = 64 * 1024;

}

std::string_view KeyArena::keep(std::string_view text)
{
    // A block never grows past the room it was given, so what it holds never moves.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < text.size()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(blocksize, text.size()));
    }
    std::string& block = m_blocks.back();
    std::size_t at = block.size();
    block.append(text);
    return std::string_view(block).substr(at, text.size());
}
