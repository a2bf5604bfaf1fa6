#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Numbers a group's subject keys in the order they are first seen, while
// its subject lines are read: a table of open addressing over views of keys
// that outlive it, so a line costs one hash, mostly one comparison, and no
// allocation.
class ThreadIndex final {
public:
    static constexpr std::uint32_t none = UINT32_MAX;
    static std::uint64_t hash(std::string_view key);

    // The number key (whose hash is given) was filed under, else none.
    std::uint32_t find(std::string_view key, std::uint64_t hash) const;
    // Files key, which must stay valid as long as the index does and must
    // not be filed yet, under the next number (count() before the call).
    void add(std::string_view key, std::uint64_t hash);
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_keys.size()); }

private:
    struct Slot {
        std::uint32_t hash = 0;
        // 1 + the key's number; 0 is an empty slot.
        std::uint32_t entry = 0;
    };
    // The slot holding key, else the empty slot where its probe ends.
    std::size_t probe(std::string_view key, std::uint32_t hash) const;
    void grow();

    std::vector<Slot> m_slots = std::vector<Slot>(1024);
    std::vector<std::string_view> m_keys;
};
