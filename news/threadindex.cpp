/*
 * Finds the number of a subject key by hashing it and probing a table whose slots refer to
 * positions in m_keys. The caller hashes once and gives the value to find() and, when that answers
 * none, to add(). The table starts at 1024 slots and doubles, so its size stays a power of two,
 * which hash & mask relies on.
 */
#include "news/threadindex.h"

#include <cstring>

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

std::uint64_t word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

}

std::uint64_t ThreadIndex::hash(std::string_view key)
{
    // Two lanes of eight bytes each, so that the multiplications overlap;
    // the last words are read flush with the end, overlapping those before.
    const char* p = key.data();
    std::size_t n = key.size();
    const char* end = p + n;
    std::uint64_t a = 0xcbf29ce484222325ULL ^ n;
    std::uint64_t b = 0x84222325cbf29ce4ULL;
    if (n >= 16) {
        // Stops at 16 or fewer, leaving the last 16 bytes to the pair below: a key of 20 bytes is
        // read at 0-15 and then at 4-19.
        for (; n > 16; p += 16, n -= 16) {
            a = mix(a, word(p));
            b = mix(b, word(p + 8));
        }
        a = mix(a, word(end - 16));
        b = mix(b, word(end - 8));
    } else if (n >= 8) {
        a = mix(a, word(p));
        b = mix(b, word(end - 8));
    } else if (n > 0) {
        // Zero-filled, so that the bytes past a short key are defined; the length mixed into a
        // tells "a" from "a" followed by a zero byte.
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        a = mix(a, w);
    }
    std::uint64_t h = mix(a, b);
    return h ^ (h >> 32);
}

std::size_t ThreadIndex::probe(std::string_view key, std::uint32_t hash) const
{
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        // Ends for a missing key because add() keeps half the slots empty. Comparing the stored
        // hash first spares most key comparisons.
        if (s.entry == 0 || (s.hash == hash && m_keys[s.entry - 1] == key))
            return i;
    }
}

std::uint32_t ThreadIndex::find(std::string_view key, std::uint64_t hash) const
{
    const Slot& s = m_slots[probe(key, static_cast<std::uint32_t>(hash))];
    return s.entry == 0 ? none : s.entry - 1;
}

void ThreadIndex::add(std::string_view key, std::uint64_t hash)
{
    // At most half full, so that a probe for a missing key ends soon.
    if (2 * (m_keys.size() + 1) > m_slots.size())
        grow();
    auto h = static_cast<std::uint32_t>(hash);
    // Probed after any growth, which moves the slots. The 513th key is the first to cause it,
    // since 2 * 513 exceeds 1024.
    std::size_t at = probe(key, h);
    m_keys.push_back(key);
    m_slots[at] = Slot{h, static_cast<std::uint32_t>(m_keys.size())};
}

void ThreadIndex::grow()
{
    std::vector<Slot> old(2 * m_slots.size());
    old.swap(m_slots);
    std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.entry == 0)
            continue;
        // The keys are distinct already, so the stored hash is enough to place each one again.
        std::size_t i = s.hash & mask;
        while (m_slots[i].entry != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}
