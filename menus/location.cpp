#include "menus/location.h"

#include <memory>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "menus/leaf.h"

namespace location {

Node* openinwindow(std::unique_ptr<Node> object, bool closeoninterrupt)
{
    if (!object)
        return currentobject();
    Window* w = frontend().newwindow();
    Node* root = object.release();
    root->setwindow(w);
    w->setmenu(root);
    w->setdocument(nullptr);
    Node* result = root->current(nocommand());
    // A menu cut short that kept what arrived has answered the Cancel and stays.
    bool interrupted = closeoninterrupt && cancel::unanswered();
    if (closeoninterrupt)
        debug("Here int_flag = " + std::to_string(interrupted ? 1 : 0));
    if (!result || interrupted) {
        frontend().closewindow(w);
        return nullptr;
    }
    return result;
}

Node* openlink(std::unique_ptr<Node> object, bool closeoninterrupt)
{
    auto* leaf = dynamic_cast<Leaf*>(object.get());
    if (leaf && !leaf->showable()) {
        leaf->save(nocommand());
        return nullptr;
    }
    return openinwindow(std::move(object), closeoninterrupt);
}

Asked target(const Command& cmd, const char* prompt, String& text)
{
    text = cmd.argument();
    // The prompt appears only when the command carries no argument.
    if (!text.empty())
        return Asked::given;
    if (!frontend().askline(prompt, text))
        return Asked::cancelled;
    return text.empty() ? Asked::empty : Asked::given;
}

Node* opendescriptor(const Command& cmd)
{
    return openinwindow(makeobject(cmd, nullptr), true);
}

Node* help(const Command&)
{
    return opendescriptor(Command(op::none, helpdescriptor()));
}

}
