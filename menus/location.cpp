/*
 * Gives an object a window of its own and makes it current; the caller gets back the object that
 * became current, or null once the window is closed again.
 */
#include "menus/location.h"

#include <memory>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/settings.h"

namespace location {

Node* openinwindow(std::unique_ptr<Node> object, bool closeoninterrupt)
{
    if (!object)
        return currentobject();
    Window* w = frontend().newwindow();
    Node* root = object.release();
    // From setmenu on the window owns root, so the failure path below closes the window and must
    // not delete root as well.
    root->setwindow(w);
    w->setmenu(root);
    w->setdocument(nullptr);
    // current() may answer an object other than root, so result is what goes back to the caller.
    Node* result = root->current(nocommand());
    bool interrupted = closeoninterrupt && int_flag;
    if (closeoninterrupt)
        debug("Here int_flag = " + std::to_string(static_cast<int>(int_flag)));
    if (!result || interrupted) {
        frontend().closewindow(w);
        return nullptr;
    }
    return result;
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
