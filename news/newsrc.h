#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/rangeset.h"
#include "engine/string.h"

// What the program remembers of one newsgroup: the article numbers read and
// whether the user has joined it.
struct NewsrcEntry {
    String name;
    RangeSet read;
    std::int16_t subscribed = 0;
};

// The read marks of every newsgroup met in this run and the time of the last
// check for new groups, kept in newsrc.CNF between runs. Only joined groups
// are written back.
class Newsrc {
public:
    // Reads path; a missing or unreadable file gives an empty newsrc.
    void load(const String& path);
    // Takes in the lines of a newsrc file: "name: ranges" entries, joined,
    // and the "alt.lastnew! seconds" time stamp. Empty lines and the
    // "name! ranges" lines of groups not joined are ignored. A line it cannot
    // take (longer than a line may be, or no group line at all) is kept as
    // it is, in its place among the groups, and written back unchanged.
    void read(std::istream& in);
    // How many lines read() kept without taking them.
    std::size_t keptlines() const { return m_kept.size(); }
    // Writes path when changed, through a temporary file renamed over it;
    // answers false (changed stays set) when the file could not be written.
    bool save(const String& path);
    // Writes the time stamp and the joined groups as read() takes them back.
    void write(std::FILE* out) const;

    // The first entry named exactly name, added unjoined when there is none.
    // Marks the newsrc changed, since callers change what they get.
    NewsrcEntry& entryfor(const String& name);
    bool hasgroup(const String& name) const;
    // Appends an unjoined entry whose read set is {0}; no duplicate check.
    NewsrcEntry& addgroup(const String& name);

    std::size_t count() const { return m_entries.size(); }
    NewsrcEntry& entry(std::size_t index) { return m_entries[index]; }
    bool changed() const { return m_changed; }
    void setchanged() { m_changed = true; }
    std::int32_t timestamp() const { return m_timestamp; }
    void settimestamp(std::int32_t seconds) { m_timestamp = seconds; }

private:
    NewsrcEntry& append(NewsrcEntry entry);

    // A deque, so that entries handed out stay where they are as more are added.
    std::deque<NewsrcEntry> m_entries;
    // Name to the index of its first entry: lookups in a large newsrc stay cheap.
    std::unordered_map<std::string, std::size_t> m_index;
    // Lines read but not taken, each with the number of entries before it,
    // so that the user's bytes go back where they were.
    std::vector<std::pair<std::size_t, std::string>> m_kept;
    bool m_changed = false;
    std::int32_t m_timestamp = 0;
};

// The newsrc of this process, loaded from newsrc.CNF by the first news
// connection and kept until the program ends.
bool newsrcloaded();
Newsrc& newsrc();
void loadnewsrc();
// Saves when changed; a failure is shown at once.
void savenewsrc();
// Forgets the loaded newsrc without saving it (tests start each case afresh).
void unloadnewsrc();
