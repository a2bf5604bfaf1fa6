#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/keyarena.h"
#include "news/threadindex.h"

// Keys of every length around the hash's eight- and sixteen-byte reads,
// keys that are prefixes of one another, the empty key and one larger than
// an arena block, filed past several growths of the table: each is found
// under its own number, its bytes kept unchanged, and a key not filed is not
// found.
TEST(ThreadIndex, EveryKeyIsFoundUnderItsOwnNumberAcrossGrowth)
{
    std::vector<std::string> keys{"", std::string(100000, 'k')};
    for (std::size_t length = 1; length <= 40; ++length)
        keys.push_back(std::string(length, 'a'));
    for (int i = 0; i < 20000; ++i)
        keys.push_back("subject " + std::to_string(i) + (i % 3 ? " tail" : ""));
    KeyArena arena;
    ThreadIndex index;
    std::vector<std::string_view> kept;
    for (const std::string& key : keys) {
        std::string_view held = arena.keep(key);
        ASSERT_EQ(index.find(held, ThreadIndex::hash(held)), ThreadIndex::none) << key.substr(0, 50);
        index.add(held, ThreadIndex::hash(held));
        kept.push_back(held);
    }
    ASSERT_EQ(index.count(), keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(kept[i], keys[i]);
        // A copy elsewhere: the index compares bytes, not addresses.
        std::string copy = keys[i];
        EXPECT_EQ(index.find(copy, ThreadIndex::hash(copy)), i) << copy.substr(0, 50);
    }
    const std::string_view missings[] = {"subject 20000", "subject 1 tai", std::string_view("a\0", 2)};
    for (std::string_view missing : missings)
        EXPECT_EQ(index.find(missing, ThreadIndex::hash(missing)), ThreadIndex::none) << missing;
}
