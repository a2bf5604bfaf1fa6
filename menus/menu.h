#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "engine/node.h"
#include "engine/rowtext.h"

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

    // The object of row index; a compact row's object is made the first time
    // it is asked for, and kept from then on.
    Node* item(int index) const;
    Node* currentitem() const;
    // What list code needs of a row, without making a compact row's object.
    bool rowselectable(int index) const;
    bool rownumbered(int index) const;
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
    // The same for an item made from a reply's line: type, the line's type
    // character, and descriptor, the rest of the line. When the item shows
    // nothing that making it again from the line would not (its name is the
    // descriptor's first field), only the line is kept and the item goes, so
    // a long menu costs its bytes and no object a row. Rows kept so must be
    // numbered 1, 2, 3 ... in order, as their objects get those numbers
    // again when they are made.
    bool additem(std::unique_ptr<Node> item, char type, std::string_view descriptor);
    // Names that are not UTF-8 (old servers' Latin-1 or CP437) shown in
    // UTF-8, the character set judged on all of them together.
    void shownamesinutf8();

private:
    // What a compact row shows: the same for most rows of a menu, so each
    // row keeps only the index of its shape.
    struct Shape {
        const char* annotation;
        char linetype;
        char type;
        bool selectable;
        bool numbered;
    };
    static constexpr std::uint8_t objectrow = 255;
    std::uint8_t shapeof(const Node& made, char linetype);
    // Rows added as objects alongside compact ones keep the rows aligned.
    void alignrows();
    void droplines();
    std::string_view rowname(int index) const;
    // Appends a compact row's name as shown (decoded when the menu's names
    // are not UTF-8; an object's name is decoded already).
    void appendname(std::string& out, std::string_view name) const;
    std::unique_ptr<Node> remake(int index) const;

    using ItemOp = Node* (Node::*)(const Command&);
    Node* onitem(ItemOp operation, const Command& cmd);
    // The nearest selectable item step rows away becomes current.
    Node* moverow(int step);

    std::int16_t m_keepsingle;
    std::int16_t m_handedover = 0;
    // 32 bits: a menu may hold far more than 32767 rows.
    std::int32_t m_row = 0;
    // Mutable: item() makes a compact row's object on demand, which changes
    // nothing a caller can see but the object's address.
    mutable std::vector<std::unique_ptr<Node>> m_items;
    // For a menu with compact rows, one descriptor and one shape index a row
    // (objectrow where the row is an object from the start); empty otherwise.
    RowText m_lines;
    std::vector<std::uint8_t> m_shapes;
    std::vector<Shape> m_shapetable;
    bool m_decodenames = false;
    Charset m_namecharset = Charset::utf8;
    bool m_overflowed = false;
};
