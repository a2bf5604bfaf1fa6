#pragma once

#include <memory>
#include <vector>

#include "engine/node.h"

// A Node holding an ordered list of owned items and a current row, shown as a
// list in its window. Protocol menus supply fetch; everything a user does on a
// list is done here once.
class Menu : public Node {
public:
    static constexpr char tag = 0;

    Menu(Node* parent, const String& descriptor, bool keepsingle);
    ~Menu() override;

    bool isa(ClassTag t) const override;
    void release() override;
    Node* choose(const Command& cmd) override;
    Node* current(const Command& cmd) override;
    Node* create(const Command& cmd) override;
    Node* download(const Command& cmd) override;
    Node* followup(const Command& cmd) override;
    Node* forward(const Command& cmd) override;
    Node* forget(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* join(const Command& cmd) override;
    Node* junk(const Command& cmd) override;
    Node* modify(const Command& cmd) override;
    Node* reply(const Command& cmd) override;
    Node* save(const Command& cmd) override;
    Node* write(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    Node* previous(const Command& cmd) override;
    Node* shorthelp(const Command& cmd) override;
    Node* lineup() override;
    Node* leave() override;
    Node* select() override;
    Node* linedown() override;

    // Fills the item list from the menu's server, numbering the rows that can
    // be chosen; answers false after reporting an error. current calls it.
    virtual bool fetch() = 0;
    // How many items the list holds.
    virtual int count() const { return static_cast<int>(m_items.size()); }
    // Shows the list in the window: numbered rows, information lines above.
    virtual void display();
    // The current row moved by lineup or linedown.
    virtual void rowchanged() {}

    Node* item(int index) const { return m_items[static_cast<std::size_t>(index)].get(); }
    Node* currentitem() const;
    int currentrow() const { return m_row; }
    void setcurrentrow(int index) override { m_row = index; }
    int itemforrow(int row) const override;
    // Next and Previous, and what the current item takes of the operations
    // a menu passes on to it.
    bool takes(std::int16_t code) const override;
    bool keepsingle() const { return m_keepsingle != 0; }
    bool handedover() const { return m_handedover != 0; }

    // The most items a menu takes, so that a server listing without end
    // cannot take all memory.
    static constexpr int maxitems = 2'000'000;
    bool full() const { return m_items.size() >= static_cast<std::size_t>(maxitems); }
    static String fullmessage();

protected:
    // Empties the list so that the next fetch lists afresh; the old items live
    // on until the command ends, as one of them may be running it.
    void setasideitems();
    // Appends item; a full menu refuses it, reporting fullmessage() the first
    // time, and answers false: a reading loop stops there.
    bool additem(std::unique_ptr<Node> item);

private:
    using ItemOp = Node* (Node::*)(const Command&);
    Node* onitem(ItemOp operation, const Command& cmd);
    // The nearest selectable item step rows away becomes current.
    Node* moverow(int step);

    std::int16_t m_keepsingle;
    std::int16_t m_handedover = 0;
    // 32 bits: a menu may hold far more than 32767 rows.
    std::int32_t m_row = 0;
    std::vector<std::unique_ptr<Node>> m_items;
    bool m_overflowed = false;
};
