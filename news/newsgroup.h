#pragma once

#include <cstdint>

#include "menus/menu.h"
#include "news/keyarena.h"

class NNTPCxn;
struct NewsrcEntry;

// One newsgroup: its items are the group's threads. Its title carries its
// unread count; it answers join, forget, junk and a next that moves on to the
// next thread with something to read.
class NewsGroup final : public Menu {
public:
    String protection() const override;
    bool takes(std::int16_t code) const override
    {
        return among(code, {op::forget, op::info, op::join, op::junk, op::write}) || Menu::takes(code);
    }

    // cxn: the connection to share (one more reference), or null to get one.
    NewsGroup(Node* parent, const String& name, std::int16_t mode, NNTPCxn* cxn);
    ~NewsGroup() override;

    Node* current(const Command& cmd) override;
    Node* forget(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* join(const Command& cmd) override;
    Node* junk(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    Node* shorthelp(const Command& cmd) override;
    Node* write(const Command& cmd) override;
    bool fetch() override;
    String descriptor() const override;
    Columns columns() const override;

    // Recomputes the unread count and the title.
    void retitle();
    // An article went to the group: its range and title are taken afresh,
    // and its thread list, when there is one, is to be listed again. True
    // when there was a list.
    bool posted();
    // The document about the group and UseNet, adopted by the current object.
    Node* describe();
    // retitle, then the unread articles between first and last.
    long unread();

    const String& groupname() const { return m_groupname; }
    std::int16_t mode() const { return m_mode; }
    NNTPCxn* cxn() const { return m_cxn; }
    std::int32_t firstarticle() const { return m_first; }
    std::int32_t lastarticle() const { return m_last; }

private:
    // Takes the server's range of the selected group; numbers below its first
    // article count as read.
    void takerange(NewsrcEntry& entry);

    NNTPCxn* m_cxn = nullptr;
    // The threads listed no longer hold everything: the next fetch lists afresh.
    bool m_stale = false;
    // The threads carry the dates of their articles (the overview gave them).
    bool m_dated = false;
    long m_unread = 0;
    std::int32_t m_first = 0;
    std::int32_t m_last = 0;
    std::int16_t m_mode;
    String m_groupname;
    // The subject keys of the threads.
    KeyArena m_keys;
};
