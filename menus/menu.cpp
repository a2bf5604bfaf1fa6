#include "menus/menu.h"

#include <string>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "menus/helptexts.h"
#include "menus/leaf.h"

Menu::Menu(Node* parent, const String& descriptor, bool keepsingle)
    : Node(parent, descriptor, "...", ' '), m_keepsingle(keepsingle ? 1 : 0)
{
}

Menu::~Menu()
{
    // A handed-over item belongs to the parent now; the list no longer holds it.
    m_items.clear();
}

bool Menu::isa(ClassTag t) const
{
    return t == &Menu::tag;
}

void Menu::release()
{
    m_items.clear();
    m_overflowed = false;
}

void Menu::setasideitems()
{
    for (std::unique_ptr<Node>& it : m_items)
        setaside(std::move(it));
    m_items.clear();
    m_overflowed = false;
}

Node* Menu::currentitem() const
{
    if (m_row < 0 || m_row >= count())
        return nullptr;
    return item(m_row);
}

Node* Menu::choose(const Command&)
{
    Node* it = currentitem();
    if (it && it->selectable())
        return it->current(nocommand());
    return this;
}

Node* Menu::current(const Command& cmd)
{
    deletechild();
    if (!fetch()) {
        showerror();
        return hasparent() ? parent()->current(cmd) : nullptr;
    }
    if (m_items.empty()) {
        reportnow("No items available.");
        return hasparent() ? parent()->current(nocommand()) : nullptr;
    }
    if (m_items.size() == 1 && !m_keepsingle) {
        if (!hasparent()) {
            m_keepsingle = 1;
            m_row = 0;
            display();
            return item(0)->current(nocommand());
        }
        // The single item takes this menu's place below the parent; this menu
        // may be deleted by the adopt, so nothing of it is touched afterwards.
        Node* above = parent();
        std::unique_ptr<Node> only = std::move(m_items.front());
        m_items.clear();
        m_handedover = 1;
        only->setparent(above);
        return above->adopt(std::move(only));
    }
    if (m_row < 0 || m_row >= count())
        m_row = 0;
    if (!item(m_row)->selectable()) {
        for (int i = 0; i < count(); ++i)
            if (item(i)->selectable()) {
                m_row = i;
                break;
            }
    }
    display();
    return this;
}

Node* Menu::onitem(ItemOp operation, const Command& cmd)
{
    if (currentobject() != this) {
        reportnow("Invalid command.");
        return this;
    }
    Node* it = currentitem();
    if (!it) {
        reportnow("Invalid command.");
        return this;
    }
    Node* result = cmd.argument().empty() ? (it->*operation)(nocommand())
                                          : (it->*operation)(Command(op::none, cmd.argument()));
    if (result != it)
        return result;
    display();
    return this;
}

Node* Menu::create(const Command& cmd) { return onitem(&Node::create, cmd); }
Node* Menu::download(const Command& cmd) { return onitem(&Node::download, cmd); }
Node* Menu::followup(const Command& cmd) { return onitem(&Node::followup, cmd); }
Node* Menu::forward(const Command& cmd) { return onitem(&Node::forward, cmd); }
Node* Menu::forget(const Command& cmd) { return onitem(&Node::forget, cmd); }
Node* Menu::info(const Command& cmd) { return onitem(&Node::info, cmd); }
Node* Menu::join(const Command& cmd) { return onitem(&Node::join, cmd); }
Node* Menu::junk(const Command& cmd) { return onitem(&Node::junk, cmd); }
Node* Menu::modify(const Command& cmd) { return onitem(&Node::modify, cmd); }
Node* Menu::reply(const Command& cmd) { return onitem(&Node::reply, cmd); }
Node* Menu::save(const Command& cmd) { return onitem(&Node::save, cmd); }
Node* Menu::write(const Command& cmd) { return onitem(&Node::write, cmd); }

Node* Menu::next(const Command&)
{
    if (m_row + 1 >= count())
        return this;
    ++m_row;
    return choose(nocommand());
}

Node* Menu::previous(const Command&)
{
    if (m_row <= 0)
        return this;
    --m_row;
    return choose(nocommand());
}

Node* Menu::shorthelp(const Command&)
{
    return adopt(std::make_unique<LeafRAM>(this, "Help on Menu Screens", menuhelp(*this)));
}

namespace {

// The 1-based list row that shows item index, or 0 for an information line.
int rowforitem(const Menu& menu, int index)
{
    if (index < 0 || index >= menu.count() || menu.item(index)->number() == 0)
        return 0;
    int row = 0;
    for (int i = 0; i <= index; ++i)
        if (menu.item(i)->number() != 0)
            ++row;
    return row;
}

}

Node* Menu::lineup()
{
    return moverow(-1);
}

Node* Menu::linedown()
{
    return moverow(1);
}

Node* Menu::moverow(int step)
{
    for (int i = m_row + step; i >= 0 && i < count(); i += step)
        if (item(i)->selectable()) {
            m_row = i;
            if (window())
                window()->selectrow(rowforitem(*this, i));
            rowchanged();
            break;
        }
    return this;
}

Node* Menu::leave()
{
    return up(nocommand());
}

Node* Menu::select()
{
    Node* it = currentitem();
    if (it && it->selectable())
        return choose(nocommand());
    return refuse("Cannot select current row.");
}

int Menu::itemforrow(int row) const
{
    int seen = 0;
    for (int i = 0; i < count(); ++i)
        if (item(i)->number() != 0 && ++seen == row)
            return i;
    return -1;
}

void Menu::display()
{
    Window* w = window();
    if (w) {
        w->clear();
        w->setmenu(this);
        w->setdocument(nullptr);
        Columns shape = columns();
        bool fielded = !shape.headers.empty();
        if (fielded)
            w->setcolumns(shape);
        String block;
        // One row's text, its room used again for every row.
        String line;
        int selected = 0;
        int row = 0;
        for (int i = 0; i < count(); ++i) {
            const Node* it = item(i);
            if (it->number() != 0) {
                ++row;
                line.str().assign(1, it->type());
                line += it->name();
                line += it->annotation();
                if (fielded)
                    w->addrow(line, it->fields());
                else
                    w->addline(line);
                if (i == m_row)
                    selected = row;
            } else {
                block += '\n';
                block += it->name();
            }
        }
        w->selectrow(selected);
        w->settext(block);
        w->setcaption(name());
    }
    frontend().idle();
}

bool Menu::additem(std::unique_ptr<Node> item)
{
    if (full()) {
        if (!m_overflowed) {
            m_overflowed = true;
            debug("Menu full; the rest of the items dropped");
            reporterror(fullmessage());
        }
        return false;
    }
    m_items.push_back(std::move(item));
    return true;
}

String Menu::fullmessage()
{
    return "The menu holds " + std::to_string(maxitems) + " items, as many as a menu can; the rest was not read.";
}

bool Menu::takes(std::int16_t code) const
{
    if (among(code, {op::next, op::previous}))
        return true;
    if (among(code, {op::create, op::download, op::followup, op::forward, op::forget, op::info, op::join, op::junk,
                     op::modify, op::reply, op::save, op::write})) {
        const Node* it = currentitem();
        return it && it->takes(code);
    }
    return Node::takes(code);
}
