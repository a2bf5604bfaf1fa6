#include "marks/marksfamily.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "marks/bookmarkfile.h"
#include "marks/bookmarkmenu.h"
#include "marks/history.h"
#include "marks/skipped.h"
#include "menus/location.h"

namespace {

std::unique_ptr<Node> bookmarklist(Node* parent, const String& descriptor, char)
{
    return std::make_unique<BookmarkMenu>(parent, descriptor);
}

Node* keep(Node* node)
{
    return node;
}

// Adds what target names; the current object stays current.
Node* add(Node* target)
{
    Node* here = currentobject();
    String line = target ? target->descriptor() : String();
    if (line.empty()) {
        reportnow("This item cannot be bookmarked: it has no address of its own.");
        return keep(here);
    }
    if (addbookmark(line))
        showstatus("Bookmarked: " + target->name());
    return keep(here);
}

Menu* currentmenu()
{
    return dynamic_cast<Menu*>(currentobject());
}

// The current object, or with a row number the item that row shows.
Node* bookmark(const Command& cmd)
{
    if (cmd.argument().empty())
        return add(currentobject());
    Menu* menu = currentmenu();
    int index = menu ? menu->itemforrow(static_cast<int>(cmd.argument().tonumber())) : -1;
    if (index < 0) {
        reportnow("There is no row " + cmd.argument() + ".");
        return currentobject();
    }
    return add(menu->item(index));
}

// The row under the pointer; an object without rows adds itself.
Node* bookmarkrow(const Command&)
{
    Menu* menu = currentmenu();
    Node* row = menu ? menu->currentitem() : nullptr;
    return add(row && row->selectable() ? row : currentobject());
}

Node* bookmarks(const Command&)
{
    return location::openinwindow(std::make_unique<BookmarkMenu>(nullptr, String("Bookmarks\tbookmarks:")), false);
}

Node* historylist(const Command&)
{
    return location::openinwindow(std::make_unique<HistoryMenu>(nullptr), false);
}

Node* move(const Command& cmd, int step)
{
    Node* here = currentobject();
    if (!here || !here->isa(&BookmarkMenu::tag)) {
        reportnow("Only the rows of the bookmark list can be moved.");
        return here;
    }
    return static_cast<BookmarkMenu*>(here)->move(cmd, step);
}

Node* moveup(const Command& cmd)
{
    return move(cmd, -1);
}

Node* movedown(const Command& cmd)
{
    return move(cmd, 1);
}

// The file the command names, else the one the user types.
bool filename(const Command& cmd, const char* prompt, String& name)
{
    name = cmd.argument();
    if (name.empty()) {
        name = "bookmarks.menu";
        if (!frontend().askline(prompt, name))
            return false;
    }
    return !name.empty();
}

Node* exportlist(const Command& cmd)
{
    String name;
    if (!filename(cmd, "Export bookmarks to: ", name))
        return currentobject();
    std::vector<String> broken;
    BookmarkFile file = BookmarkFile::read(bookmarkpath(), broken);
    std::ofstream out(name.text(), std::ios::binary | std::ios::trunc);
    out << file.exported();
    out.flush();
    if (!out)
        reportnow("Could not write " + name);
    else
        showstatus("Bookmarks exported to " + name);
    return currentobject();
}

Node* importlist(const Command& cmd)
{
    String name;
    if (!filename(cmd, "Import bookmarks from: ", name))
        return currentobject();
    std::ifstream in(name.text(), std::ios::binary);
    if (!in) {
        reportnow("Could not read " + name);
        return currentobject();
    }
    std::ostringstream menu;
    menu << in.rdbuf();
    std::vector<String> broken;
    BookmarkFile file = BookmarkFile::read(bookmarkpath(), broken);
    broken.clear();
    file.import(menu.str(), broken);
    if (!file.write(bookmarkpath())) {
        reportnow("Could not save the bookmark file");
        return currentobject();
    }
    reportskipped(broken);
    showstatus("Bookmarks imported from " + name);
    Node* here = currentobject();
    // A bookmark list on show takes the new rows in at once.
    if (here && here->isa(&BookmarkMenu::tag))
        return here->current(nocommand());
    return here;
}

constexpr FactoryRow rows[] = {{'1', "bookmarks:", bookmarklist}};

constexpr ActionRow actions[] = {
    {op::bookmark, bookmark},   {op::bookmarkrow, bookmarkrow}, {op::bookmarks, bookmarks},
    {op::history, historylist}, {op::moveup, moveup},           {op::movedown, movedown},
    {op::exportmarks, exportlist}, {op::importmarks, importlist},
};

}

const Family& marksfamily()
{
    static const Family family{rows, actions};
    return family;
}
