#include "engine/node.h"

#include <string_view>

#include "engine/engine.h"
#include "engine/messages.h"

namespace {

// The descriptor's first field, the name: made once, straight into place.
String namefield(std::string_view descriptor)
{
    return String(descriptor.substr(0, descriptor.find('\t')));
}

}

// A Node without a parent points at itself, so m_parent is never null and climbing needs no check.
// The window is taken from the parent here only; a later setparent() does not change it.
Node::Node(Node* parent, const String& descriptor, const char* annotation, char type)
    : m_window(parent ? parent->window() : nullptr),
      m_name(namefield(descriptor)),
      m_annotation(annotation),
      m_type(type),
      m_parent(parent ? parent : this)
{
}

Node::~Node() = default;

Node* Node::refuse(const char* text)
{
    reportnow(text);
    return this;
}

bool Node::isa(ClassTag) const
{
    return false;
}

String Node::descriptor() const
{
    return String();
}

void Node::release()
{
    m_child.reset();
}

Node* Node::up(const Command&)
{
    // This frees the Node's own child, not the Node itself. On a root the next line calls its own
    // current().
    release();
    return m_parent->current(nocommand());
}

Node* Node::choose(const Command&) { return refuse("You cannot choose this item"); }
Node* Node::create(const Command&) { return refuse("You cannot create anything from this item"); }
Node* Node::current(const Command&) { return refuse("You cannot make this object current"); }
Node* Node::download(const Command&) { return refuse("You cannot download this item"); }
Node* Node::search(const Command&) { return refuse("You cannot search this item"); }
Node* Node::followup(const Command&) { return refuse("You cannot make a public reply about this item"); }
Node* Node::forward(const Command&) { return refuse("You cannot forward this item"); }
Node* Node::forget(const Command&) { return refuse("You cannot forget this item"); }

Node* Node::info(const Command&) { return refuse("You cannot display info about this item"); }
Node* Node::join(const Command&) { return refuse("You cannot join this item"); }

Node* Node::adopt(std::unique_ptr<Node> child)
{
    // The old child and all it owns are destroyed before the new one moves in, so pointers to them
    // end here. The new child must not be null.
    m_child.reset();
    m_child = std::move(child);
    m_child->setparent(this);
    return m_child->current(nocommand());
}

Node* Node::junk(const Command&) { return refuse("You cannot junk this item"); }
Node* Node::modify(const Command&) { return refuse("You cannot change this item"); }
Node* Node::next(const Command&) { return refuse("You cannot select the next item"); }
Node* Node::previous(const Command&) { return refuse("You cannot select the previous item"); }
Node* Node::print(const Command&) { return refuse("You cannot print this item"); }

Node* Node::remove(const Command&) { return refuse("You cannot delete this item"); }
Node* Node::reply(const Command&) { return refuse("You cannot mail to author about this item"); }
Node* Node::save(const Command&) { return refuse("You cannot save this item"); }
Node* Node::shorthelp(const Command&) { return refuse("You cannot short help on this item"); }
Node* Node::write(const Command&) { return refuse("You cannot write information about item"); }

Node* Node::top()
{
    release();
    if (!hasparent())
        return current(nocommand());
    // With the default release(), a parent that owns this Node destroys it during this call, so no
    // member may be touched afterwards. From C under B under A, B's turn frees C, A's turn frees
    // B, and A becomes current.
    return m_parent->top();
}

Node* Node::lineup() { return refuse("You cannot go up from this object."); }

Node* Node::leave()
{
    // Unlike up(), this keeps the child.
    return m_parent->current(nocommand());
}

Node* Node::select()
{
    return choose(nocommand());
}

Node* Node::linedown() { return refuse("You cannot go down from this object."); }

int Node::itemforrow(int) const
{
    return -1;
}

void Node::setcurrentrow(int) {}

Columns Node::columns() const
{
    return {};
}

std::vector<String> Node::fields() const
{
    return {};
}

bool Node::takes(std::int16_t code) const
{
    // The operations whose defaults here refuse.
    return !among(code, {op::info, op::next, op::previous, op::find, op::modify, op::remove, op::reply,
                         op::followup, op::join, op::junk, op::forward, op::forget, op::print, op::save,
                         op::download, op::write, op::create});
}
