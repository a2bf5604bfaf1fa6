#pragma once

#include <cstdint>
#include <memory>

#include "engine/string.h"
#include "menus/menu.h"

class BellCxn;
struct TopicRC;

// A line of a topic list: number "name" "description" first last [MOD] [PRIV].
struct TopicLine {
    std::int32_t number = 0;
    String name;
    String description;
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool moderated = false;
    bool priv = false;

    static TopicLine read(const String& line);
};

// One topic of a Bellvar server: a menu of its notes, with the user's read
// marks, which go back to the server when the topic goes.
class BellTopic final : public Menu {
public:
    bool takes(std::int16_t code) const override
    {
        return among(code, {op::forget, op::info, op::join, op::modify, op::write}) || Menu::takes(code);
    }

    // In lists of unread topics (list 3, marks true) the connection's next
    // lines are the topic's read marks.
    BellTopic(Node* parent, const String& line, BellCxn* cxn, int topiclist, bool marks);
    ~BellTopic() override;

    Node* forget(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* join(const Command& cmd) override;
    Node* modify(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    Node* write(const Command& cmd) override;
    bool fetch() override;
    Columns columns() const override;

    std::int32_t topicnumber() const { return m_number; }
    const String& topicname() const { return m_name; }
    void settopicname(const String& name) { m_name = name; }
    const String& description() const { return m_description; }
    std::int32_t first() const { return m_first; }
    std::int32_t last() const { return m_last; }
    int topiclist() const { return m_topiclist; }
    bool moderated() const { return m_moderated; }
    void setmoderated(bool on) { m_moderated = on; }
    bool isprivate() const { return m_private; }
    void setprivate(bool on) { m_private = on; }
    std::int64_t unread() const { return m_unread; }
    TopicRC* marks() const { return m_marks.get(); }
    BellCxn* cxn() const { return m_cxn; }

private:
    // The read marks, fetched from the server the first time they are needed;
    // false after reporting when they cannot be had.
    bool havemarks();
    // Selects the topic and fetches its marks for join and forget.
    bool marksforchange();
    // The display name from the name and the note numbers: the unread notes
    // when the row came with its read marks, else the count of notes.
    void retitle();
    // The topic's line read again from the server, so that first, last and
    // the title count what is there now.
    void rereadline();
    // After a note went to the topic: what write answers.
    Node* noteposted();

    std::int32_t m_number = 0;
    String m_name;
    String m_description;
    std::int32_t m_first = 1;
    std::int32_t m_last = 0;
    int m_topiclist;
    bool m_moderated = false;
    bool m_private = false;
    std::unique_ptr<TopicRC> m_marks;
    std::int64_t m_unread = 0;
    // The row shows unread notes (a row of a list of unread topics).
    bool m_countsunread = false;
    BellCxn* m_cxn;
};
