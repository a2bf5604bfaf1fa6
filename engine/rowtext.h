#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rows of a list window kept one after another in blocks of about 64 KB,
// each row ending in its block, with the first row of each block: a long
// menu's rows cost their bytes and no string or object each, and growing
// never copies them. Front ends show the rows from here.
class RowText {
public:
    void clear();
    void add(std::string_view row);
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // The text of row i (0-based); valid until the rows change.
    std::string_view row(std::size_t i) const;
    // Stands for the rows' contents: equal rows give equal digests.
    std::size_t digest() const;

private:
    std::vector<std::string> m_blocks;
    std::vector<std::uint32_t> m_ends;
    std::vector<std::uint32_t> m_blockstarts;
};
