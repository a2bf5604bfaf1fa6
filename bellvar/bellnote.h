#pragma once

#include <cstdint>
#include <vector>

#include "engine/string.h"
#include "menus/leaf.h"

class BellCxn;
class BellTopic;
struct TopicRC;

// A note line's display name: the first quoted field in a column 40 wide,
// every later one in a column 20 wide, each column followed by one blank.
// subject receives the first field whole.
String notecolumns(const String& line, String& subject);
// The quoted fields of a note line, in order.
std::vector<String> notefields(const String& line);
// The display name of those fields.
String notecolumns(const std::vector<String>& fields);

// One note of a topic, fetched into a temporary file when it is read; the
// fetch marks it read in the topic's read marks (which the topic owns).
class BellNote final : public LeafFile {
public:
    bool takes(std::int16_t code) const override { return among(code, {op::followup}) || LeafFile::takes(code); }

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
    const String& subject() const;
    // The fields of its note line: subject, then author.
    std::vector<String> fields() const override { return m_fields; }

protected:
    String forwardsubject() const override { return subject(); }

private:
    // Marks the note read in its row and in the topic's read marks.
    void markread();

    BellTopic* m_topic;
    std::int32_t m_note;
    std::int32_t m_topicnumber;
    BellCxn* m_cxn;
    TopicRC* m_marks;
    // The first is the subject.
    std::vector<String> m_fields;
};
