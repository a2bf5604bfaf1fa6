#pragma once

#include <cstdint>

#include "engine/string.h"
#include "menus/menu.h"

class BellCxn;

// The entry to a Bellvar server: a type "C" item whose selector names a list
// of topics ("[pub]*", "[join]*", "*" ...) or one topic by name.
class BellMenu final : public Menu {
public:
    bool takes(std::int16_t code) const override { return among(code, {op::create, op::info}) || Menu::takes(code); }

    enum TopicList { publictopics = 0, privatetopics = 1, newtopics = 2, unreadtopics = 3, joinedtopics = 4 };

    // descriptor: display name TAB selector TAB host TAB port.
    BellMenu(Node* parent, const String& descriptor);
    ~BellMenu() override;

    Node* create(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    bool fetch() override;
    void rowchanged() override;
    String descriptor() const override;

    int topiclist() const { return m_topiclist; }
    const String& filter() const { return m_filter; }
    const String& host() const { return m_host; }
    std::uint16_t port() const { return m_port; }

private:
    // The shared connection, made the first time it is needed; null after
    // reporting when there is none.
    BellCxn* connection();
    // The steps of create after the form: make the topic, show it, set its information.
    void maketopic(const String& topicname, const String& description, const String& file);

    int m_topiclist = unreadtopics;
    String m_filter;
    // The descriptor's fields after its name, as they came.
    String m_fields;
    String m_host;
    std::uint16_t m_port = 0;
    BellCxn* m_cxn = nullptr;
};
