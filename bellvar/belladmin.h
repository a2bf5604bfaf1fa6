#pragma once

#include "engine/string.h"
#include "menus/menu.h"

class BellTopic;
struct FlagSwitch;

// The administration of one topic: the menus of its tasks 0, 2 and 3, and the
// actions of the other tasks, which run every time they are made current.
class BellAdmin final : public Menu {
public:
    enum Task {
        top = 0,
        information = 1,
        privileges = 2,
        parameters = 3,
        rename = 4,
        moderation = 5,
        visibility = 6,
        listing = 7,
    };

    BellAdmin(Node* parent, BellTopic* topic, const String& title, int task);

    Node* current(const Command& cmd) override;
    bool fetch() override;

private:
    void addrow(std::unique_ptr<Node> row);
    void addaction(const char* title, int task);
    Node* renametopic();
    Node* changeinformation();
    Node* switchflag(const FlagSwitch& flag);
    Node* listprivileges();
    // The way back after a failed or abandoned action.
    Node* back();

    BellTopic* m_topic;
    int m_task;
};
