#pragma once

#include <cstdint>
#include <memory>

#include "menus/menu.h"

class NNTPCxn;

// A list of newsgroups: all the server knows, the joined ones, the joined ones
// with unread articles, or those created since the last check; limited to a
// name prefix and optionally folded into one sub-menu per next name component.
class NewsMenu final : public Menu {
public:
    String protection() const override;
    // From an item descriptor whose selector names the listing
    // ("usenet:[unr]comp.*", "comp.lang.c" ...).
    NewsMenu(Node* parent, const String& descriptor, const String& listing, NNTPCxn* cxn);
    // A branch below a folded listing, sharing its listing file.
    NewsMenu(Node* parent, std::int16_t mode, const String& pattern, const String& listing, NNTPCxn* cxn);
    ~NewsMenu() override;

    Node* next(const Command& cmd) override;
    bool fetch() override;
    String descriptor() const override;

    std::int16_t mode() const { return m_mode; }
    const String& pattern() const { return m_pattern; }

private:
    bool fetchnew();
    bool fetchjoined(const String& prefix);
    bool fetchall(const String& prefix);
    // Copies the server's list of groups to the listing file, at most one
    // more under prefix than a menu holds; false after reporting why not. A
    // list cut short (Cancel, that bound) is kept as it is, for this menu
    // only (partial).
    bool retrievelisting(const String& prefix, bool& partial);
    // The item for group name under prefix: the group itself, or the branch
    // it lies in (null when that branch is listed already).
    std::unique_ptr<Node> makeitem(const String& name, const String& prefix);
    // Adds a valid item, numbered; false once the menu is full.
    bool addvalid(std::unique_ptr<Node> item);
    // Stays on this menu, making it current when it is not.
    Node* stay();

    std::int16_t m_mode = 0;
    NNTPCxn* m_cxn = nullptr;
    String m_pattern;
    // The descriptor's fields after its name, as they came; empty for a branch.
    String m_fields;
    String m_listing;
    std::int16_t m_listingowner = 0;
    bool m_partiallisting = false;
    std::int32_t m_counter = 0;
};

// A value the news listings go by: a group's unread articles, a thread's
// articles still to read, a branch's groups. (Menu's count is its number of
// rows, which the list code relies on.)
long unreadcount(Node* item);
