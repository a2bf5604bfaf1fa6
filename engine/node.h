#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/command.h"
#include "engine/string.h"

class Window;

// The columns a menu's rows show in, for a front end that lays rows out in
// real columns: the word their widths are kept under in the settings
// ("mail" gives window.columns.mail) and the column headers in order. No
// headers: the rows are shown as their text.
struct Columns {
    const char* key = nullptr;
    std::vector<const char*> headers;
};

// What isa compares with: the address of a class's own tag object.
using ClassTag = const void*;

// The base of every browsable object. Each operation of a command returns the
// Node that is to become current; the defaults refuse with a message shown at
// once and leave the object current. A Node owns at most one child, the
// object it was left for; a Node without a parent is its own parent.
class Node {
public:
    // descriptor: an item descriptor without its type character; only the
    // display name (the text before the first TAB) is kept here.
    // annotation: one of the program's own texts, which outlives every Node.
    Node(Node* parent, const String& descriptor, const char* annotation, char type);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Deletes the child first.
    virtual ~Node();
    // Whether the object belongs to the class whose tag is given (a Menu, a Leaf ...).
    virtual bool isa(ClassTag tag) const;
    // Drops what was fetched or made for the object (the child, a menu's
    // items, a document's viewer), so that coming back fetches anew.
    virtual void release();
    // Back one level: releases, then makes the parent current (a root: itself).
    virtual Node* up(const Command& cmd);
    // Opens the object the user picked: a menu's current item, a document's text.
    virtual Node* choose(const Command& cmd);
    // Makes something new from the object (a topic, a folder ...).
    virtual Node* create(const Command& cmd);
    // Shows the object in its window and answers what is current afterwards;
    // fetches first what it has not fetched yet.
    virtual Node* current(const Command& cmd);
    // Copies the object to a local file the user names, as it came.
    virtual Node* download(const Command& cmd);
    // Asks for words and lists what matches them.
    virtual Node* search(const Command& cmd);
    // A public reply (a news follow-up, a note in the topic).
    virtual Node* followup(const Command& cmd);
    // Mails the object to someone.
    virtual Node* forward(const Command& cmd);
    // Leaves a subscription (a newsgroup, a topic).
    virtual Node* forget(const Command& cmd);
    // Shows what is known about the object: its server, its place, its kind.
    virtual Node* info(const Command& cmd);
    // Takes out a subscription.
    virtual Node* join(const Command& cmd);
    // Makes child the one object this one was left for (deleting the one
    // before) and makes it current.
    virtual Node* adopt(std::unique_ptr<Node> child);
    // Marks the object and what it holds as read.
    virtual Node* junk(const Command& cmd);
    // Changes the object's settings or text.
    virtual Node* modify(const Command& cmd);
    // The next item (of a menu; a document: the next one of its menu).
    virtual Node* next(const Command& cmd);
    // The item before.
    virtual Node* previous(const Command& cmd);
    // Prints the object.
    virtual Node* print(const Command& cmd);
    // Deletes the object where it is kept (a message, a note).
    virtual Node* remove(const Command& cmd);
    // Mails the author.
    virtual Node* reply(const Command& cmd);
    // Saves the object's text to a local file the user names.
    virtual Node* save(const Command& cmd);
    // Shows the short help on the object.
    virtual Node* shorthelp(const Command& cmd);
    // Writes something new to where the object is (posts, sends, a note).
    virtual Node* write(const Command& cmd);
    // Releases every level on the way to the root and makes the root current.
    virtual Node* top();
    // A menu points at the selectable row above; a document shows an earlier part.
    virtual Node* lineup();
    // Back one level without releasing: the parent becomes current.
    virtual Node* leave();
    // choose without a command's argument.
    virtual Node* select();
    // A menu points at the selectable row below; a document shows its next part.
    virtual Node* linedown();

    // A menu's list rows, so a front end can point at one without knowing the
    // menu's class: the item a 1-based row of numbered items shows (-1 when
    // none), and making an item the current one. Objects without rows have none.
    virtual int itemforrow(int row) const;
    virtual void setcurrentrow(int index);
    // A menu whose rows have fields names its columns; each of its items
    // gives its fields in that order, whole (the row's text may cut them to
    // fixed widths for a terminal). None by default.
    virtual Columns columns() const;
    virtual std::vector<String> fields() const;
    // Whether the operation of the op code does something here rather than
    // refuse, so a front end can grey out the rest. Op codes that are no
    // object's operation (the engine's own) are always taken.
    virtual bool takes(std::int16_t code) const;

    // What protected the connection this object's content came over, in
    // words for the status bar and info ("TLSv1.3, certificate verified");
    // empty when it says nothing (no connection, or none made this run).
    virtual String protection() const { return String(); }

    // The full item descriptor (type character first) from which the factory
    // makes this object again, as a bookmark or the history keeps it; empty
    // for objects no descriptor names (an article, a message, a help text).
    virtual String descriptor() const;

    Window* window() const { return m_window; }
    void setwindow(Window* window) { m_window = window; }
    const String& name() const { return m_name; }
    void setname(const String& name) { m_name = name; }
    void setname(String&& name) { m_name = std::move(name); }
    std::string_view annotation() const { return m_annotation ? m_annotation : ""; }
    void setannotation(const char* text) { m_annotation = text; }
    char type() const { return m_type; }
    std::int16_t kind() const { return m_kind; }
    std::int32_t number() const { return m_number; }
    void setnumber(std::int32_t n) { m_number = n; }
    Node* parent() const { return m_parent; }
    void setparent(Node* parent) { m_parent = parent ? parent : this; }
    bool hasparent() const { return m_parent != this; }
    bool isvalid() const { return m_valid; }
    bool selectable() const { return m_selectable; }
    void setselectable(bool on) { m_selectable = on; }
    Node* child() const { return m_child.get(); }

protected:
    static bool among(std::int16_t code, std::initializer_list<std::int16_t> codes)
    {
        for (std::int16_t c : codes)
            if (c == code)
                return true;
        return false;
    }
    // Reports text as an error shown at once and stays current.
    Node* refuse(const char* text);
    void setkind(std::int16_t kind) { m_kind = kind; }
    // A row's mark, such as the one that shows an item was read.
    void settype(char type) { m_type = type; }
    void setvalid(bool on) { m_valid = on; }
    void deletechild() { m_child.reset(); }

private:
    Window* m_window;
    String m_name;
    // A pointer, not a String: a menu of many thousand rows pays for it on
    // every row, and it is always a text of the program's own.
    const char* m_annotation;
    // The small fields share one word: every row of a menu is a Node.
    char m_type;
    bool m_valid : 1 = true;
    bool m_selectable : 1 = true;
    std::int16_t m_kind = 1;
    std::int32_t m_number = 0;
    Node* m_parent;
    std::unique_ptr<Node> m_child;
};
