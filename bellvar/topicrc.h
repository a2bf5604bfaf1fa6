#pragma once

#include <cstdint>
#include <memory>

#include "engine/rangeset.h"
#include "engine/string.h"

class BellCxn;

// One user's read marks for one topic, as the server keeps them. Every local
// change sets changed, so only a changed record goes back.
struct TopicRC {
    bool changed = false;
    bool joined = false;
    RangeSet read;
    // Further fields of the record; nothing here fills them.
    String fields;
};

// Reads one record ("joined: y", "read: 1-14,17", ".") from the connection;
// one cut short (Cancel, a broken connection) abandons it.
std::unique_ptr<TopicRC> read_rc(BellCxn& cxn);
// Writes a changed record and clears changed; an unchanged one stays unsent.
void write_rc(TopicRC& record, BellCxn& cxn);
// Puts a changed record back for the topic, reporting what went wrong.
void save_rc(std::unique_ptr<TopicRC> record, std::int32_t topic, BellCxn& cxn);
