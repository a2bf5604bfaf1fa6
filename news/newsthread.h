#pragma once

#include <cstdint>
#include <string_view>

#include "engine/rangeset.h"
#include "menus/menu.h"

class NewsGroup;

// The key threads are filed under: the subject without one leading "re:"
// (any case) and the blank after it. A view into subject.
std::string_view subjectkey(std::string_view subject);

// The articles of one group that share a subject key. It is never shown as a
// list: choosing it opens its next article, and next and previous walk
// through its articles and then on to the group's next thread. It lives
// inside its group and reads through the group's name and connection; its
// name is its title, set by retitle.
class NewsThread final : public Menu {
public:
    String protection() const override;
    bool takes(std::int16_t code) const override { return among(code, {op::junk, op::write}) || Menu::takes(code); }

    // key: kept by the group as long as its threads live.
    NewsThread(NewsGroup* group, std::string_view key);

    Node* up(const Command& cmd) override;
    Node* current(const Command& cmd) override;
    // Information about the group and UseNet, as the group's help promises.
    Node* info(const Command& cmd) override;
    Node* junk(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    // Every article of the thread, one after another, appended to the file
    // the user names.
    Node* save(const Command& cmd) override;
    Node* previous(const Command& cmd) override;
    Node* write(const Command& cmd) override;
    bool fetch() override { return true; }
    // The thread's subject, its unread notes and, where known, the date of
    // its newest article.
    std::vector<String> fields() const override;

    void addarticle(std::int32_t number) { m_articles.insert(number); }
    // The newest of its articles' dates (seconds since 1970, UTC); 0 for unknown.
    void setnewest(std::int64_t seconds) { m_newest = seconds; }
    std::int64_t newest() const { return m_newest; }
    // Room for this many ranges of articles, for a thread about to be filled.
    void reservearticles(std::size_t ranges) { m_articles.reserve(ranges); }
    // Its articles after the one read last.
    long unread() const;
    void retitle();
    // Every article counts as read and the last one as opened.
    void markread();

    NewsGroup* group() const { return m_group; }
    std::string_view key() const { return m_key; }
    const RangeSet& articles() const { return m_articles; }
    std::int32_t currentarticle() const { return m_current; }

private:
    Node* open(std::int32_t number);
    std::int32_t largest() const { return m_articles.empty() ? 0 : m_articles.ranges().back().upper; }
    std::int32_t smallest() const { return m_articles.empty() ? 0 : m_articles.ranges().front().lower; }

    NewsGroup* m_group;
    std::string_view m_key;
    RangeSet m_articles;
    std::int32_t m_current = 0;
    std::int64_t m_newest = 0;
    std::int16_t m_opened = 0;
};
