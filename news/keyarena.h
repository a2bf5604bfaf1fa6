#pragma once

#include <string>
#include <string_view>
#include <vector>

// Keeps many short texts in a few large blocks, so that each costs no
// allocation of its own and texts kept one after another lie side by side.
// A text kept stays in place until clear().
class KeyArena final {
public:
    std::string_view keep(std::string_view text);
    void clear() { m_blocks.clear(); }

private:
    std::vector<std::string> m_blocks;
};
