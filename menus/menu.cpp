#include "menus/menu.h"

#include <string>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/infoline.h"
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
    droplines();
    m_overflowed = false;
}

void Menu::droplines()
{
    m_lines.clear();
    m_shapes = std::vector<std::uint8_t>();
    m_shapetable.clear();
    m_decodenames = false;
}

void Menu::setasideitems()
{
    for (std::unique_ptr<Node>& it : m_items)
        if (it)
            setaside(std::move(it));
    m_items.clear();
    droplines();
    m_overflowed = false;
}

Node* Menu::item(int index) const
{
    std::unique_ptr<Node>& it = m_items[static_cast<std::size_t>(index)];
    if (!it)
        it = remake(index);
    return it.get();
}

std::unique_ptr<Node> Menu::remake(int index) const
{
    const Shape& shape = m_shapetable[m_shapes[static_cast<std::size_t>(index)]];
    std::string_view line = m_lines.row(static_cast<std::size_t>(index));
    // The object stays the menu's own, below it as the row's first one was.
    auto* self = const_cast<Menu*>(this);
    std::unique_ptr<Node> made = makeobject(shape.linetype, String(line), self);
    if (!made) {
        // The factory answered this line when the menu was read; a row it no
        // longer answers is shown as the text it was, never chosen.
        made = std::make_unique<InfoLine>(self, String(line));
    }
    if (shape.numbered) {
        std::int32_t n = 0;
        for (int i = 0; i <= index; ++i)
            n += rownumbered(i) ? 1 : 0;
        made->setnumber(n);
    }
    if (m_decodenames && !validutf8(made->name()))
        made->setname(String(decodetext(made->name().str(), m_namecharset)));
    return made;
}

bool Menu::rowselectable(int index) const
{
    const std::unique_ptr<Node>& it = m_items[static_cast<std::size_t>(index)];
    return it ? it->selectable() : m_shapetable[m_shapes[static_cast<std::size_t>(index)]].selectable;
}

bool Menu::rownumbered(int index) const
{
    const std::unique_ptr<Node>& it = m_items[static_cast<std::size_t>(index)];
    return it ? it->number() != 0 : m_shapetable[m_shapes[static_cast<std::size_t>(index)]].numbered;
}

std::string_view Menu::rowname(int index) const
{
    if (const Node* it = m_items[static_cast<std::size_t>(index)].get())
        return it->name();
    std::string_view line = m_lines.row(static_cast<std::size_t>(index));
    return line.substr(0, line.find('\t'));
}

void Menu::appendname(std::string& out, std::string_view name) const
{
    if (m_decodenames && !validutf8(name))
        out += decodetext(std::string(name), m_namecharset);
    else
        out += name;
}

Node* Menu::currentitem() const
{
    if (m_row < 0 || m_row >= count())
        return nullptr;
    return item(m_row);
}

// Opens the current item and answers whatever object that leads to; with no valid row or an
// unselectable item this menu stays current.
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
        item(0);
        std::unique_ptr<Node> only = std::move(m_items.front());
        m_items.clear();
        droplines();
        m_handedover = 1;
        only->setparent(above);
        return above->adopt(std::move(only));
    }
    if (m_row < 0 || m_row >= count())
        m_row = 0;
    if (!rowselectable(m_row)) {
        for (int i = 0; i < count(); ++i)
            if (rowselectable(i)) {
                m_row = i;
                break;
            }
    }
    display();
    return this;
}

// Shared body of the item commands below: runs operation on the current item, but only while this
// menu is itself the current object.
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
    // The item gets op::none with just the argument, not the menu's own command. The call through
    // the member pointer is still virtual, so the item's override runs.
    Node* result = cmd.argument().empty() ? (it->*operation)(nocommand())
                                          : (it->*operation)(Command(op::none, cmd.argument()));
    // An item answering itself means that nothing new was opened, so the menu stays current and is
    // redrawn to show any change. Other answers, null included, pass through.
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
    // At the last item nothing moves or opens: with 5 items and m_row 4, 4 + 1 >= 5.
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
    if (index < 0 || index >= menu.count() || !menu.rownumbered(index))
        return 0;
    int row = 0;
    for (int i = 0; i <= index; ++i)
        if (menu.rownumbered(i))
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
        if (rowselectable(i)) {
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

// Unlike choose(), which silently stays, this tells the user when the row cannot be opened.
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
        if (rownumbered(i) && ++seen == row)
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
            const Node* it = m_items[static_cast<std::size_t>(i)].get();
            // A compact row is shown from its line and shape; its fields
            // alone need its object.
            const Shape* shape = it ? nullptr : &m_shapetable[m_shapes[static_cast<std::size_t>(i)]];
            if (it ? it->number() != 0 : shape->numbered) {
                ++row;
                line.str().assign(1, it ? it->type() : shape->type);
                if (it)
                    line += it->name();
                else
                    appendname(line.str(), rowname(i));
                line += it ? it->annotation() : std::string_view(shape->annotation);
                if (fielded)
                    w->addrow(line, item(i)->fields());
                else
                    w->addline(line);
                if (i == m_row)
                    selected = row;
            } else {
                block += '\n';
                if (it)
                    block += it->name();
                else
                    appendname(block.str(), rowname(i));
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
    if (!m_shapes.empty()) {
        m_lines.add(std::string_view());
        m_shapes.push_back(objectrow);
    }
    m_items.push_back(std::move(item));
    return true;
}

bool Menu::additem(std::unique_ptr<Node> item, char type, std::string_view descriptor)
{
    std::uint8_t shape = item->name().str() == descriptor.substr(0, descriptor.find('\t')) ? shapeof(*item, type)
                                                                                          : objectrow;
    if (shape == objectrow)
        return additem(std::move(item));
    if (full())
        return additem(std::move(item));
    alignrows();
    m_lines.add(descriptor);
    m_shapes.push_back(shape);
    m_items.emplace_back();
    return true;
}

void Menu::alignrows()
{
    // Rows before the first compact one were objects.
    while (m_shapes.size() < m_items.size()) {
        m_lines.add(std::string_view());
        m_shapes.push_back(objectrow);
    }
}

std::uint8_t Menu::shapeof(const Node& made, char linetype)
{
    Shape shape{made.annotation().data(), linetype, made.type(), made.selectable(), made.number() != 0};
    for (std::size_t i = 0; i < m_shapetable.size(); ++i) {
        const Shape& s = m_shapetable[i];
        if (s.annotation == shape.annotation && s.linetype == shape.linetype && s.type == shape.type &&
            s.selectable == shape.selectable && s.numbered == shape.numbered)
            return static_cast<std::uint8_t>(i);
    }
    if (m_shapetable.size() >= objectrow)
        return objectrow;
    m_shapetable.push_back(shape);
    return static_cast<std::uint8_t>(m_shapetable.size() - 1);
}

void Menu::shownamesinutf8()
{
    // The names together tell the character set better than one short name does.
    std::string odd;
    for (int i = 0; i < count(); ++i)
        if (std::string_view name = rowname(i); !validutf8(name))
            odd += name;
    if (odd.empty())
        return;
    m_namecharset = guesscharset(odd);
    m_decodenames = true;
    for (std::unique_ptr<Node>& it : m_items)
        if (it && !validutf8(it->name()))
            it->setname(String(decodetext(it->name().str(), m_namecharset)));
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
