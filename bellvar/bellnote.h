#pragma once

#include <cstdint>

#include "engine/string.h"
#include "menus/leaf.h"

class BellCxn;
class BellTopic;
struct TopicRC;

// A note line's display name: the first quoted field in a column 40 wide,
// every later one in a column 20 wide, each column followed by one blank.
// subject receives the first field whole.
String notecolumns(const String& line, String& subject);

// One note of a topic, fetched into a temporary file when it is read; the
// fetch marks it read in the topic's read marks (which the topic owns).
class BellNote final : public LeafFile {
public:
    BellNote(BellTopic* topic, const String& line, BellCxn* cxn, TopicRC* marks, std::int32_t topicnumber);
    ~BellNote() override;

    void release() override;
    Node* followup(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    Node* previous(const Command& cmd) override;
    Node* select() override;
    Node* linedown() override;
    bool fetch(bool interactive) override;

    std::int32_t notenumber() const { return m_note; }
    const String& subject() const { return m_subject; }

private:
    // Marks the note read in its row and in the topic's read marks.
    void markread();

    BellTopic* m_topic;
    std::int32_t m_note;
    std::int32_t m_topicnumber;
    BellCxn* m_cxn;
    TopicRC* m_marks;
    String m_subject;
};
