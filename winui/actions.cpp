#include "winui/actions.h"

#include <algorithm>

#include "engine/command.h"

namespace {

using K = QKeyCombination;
constexpr auto ctrl = Qt::ControlModifier;
// An empty optional means that a row has no op code at all. That differs from op::none, which is a
// value: "&Tile" has nohandler, while "Page up" carries op::none.
constexpr std::optional<std::int16_t> nohandler;

// The icon buttons map their numbers themselves, which differs from the menu
// on purpose for some: "Help" opens the online help where the menu's "&Help"
// shows the short help, and "Info" describes where "&About..." opens the
// About box. Where a button does what a menu item does, the two are one action.
const std::vector<ActionDef>& rows()
{
    static const std::vector<ActionDef> all = {
        {Place::file, "&New", {}, nullptr, nullptr, 0, cmd::newwindow, nohandler, Handler::newwindow},
        {Place::fileopen, "&FTP", {}, nullptr, nullptr, 0, cmd::openftp, op::ftp},
        {Place::fileopen, "&Gopher", {}, nullptr, nullptr, 0, cmd::opengopher, op::gopher},
        {Place::fileopen, "&Inbox", {}, nullptr, nullptr, 0, cmd::openinbox, op::inbox},
        {Place::fileopen, "&Mail", {}, "Mail", "mail", 10, cmd::openmail, op::mail},
        {Place::file, "&Save", {K(ctrl, Qt::Key_S)}, "Save", "save", 9, cmd::save, op::save},
        {Place::file, "&Print", {}, nullptr, nullptr, 0, cmd::print, op::print},
        {Place::file, "E&xit", {K(ctrl, Qt::Key_X)}, nullptr, nullptr, 0, cmd::exit, op::quit},

        {Place::edit, "&Delete", {}, "Delete", "delete", 17, cmd::remove, op::remove},
        {Place::edit, "&Find", {}, "Find", "find", 12, cmd::find, op::find},
        {Place::edit, "&Config", {}, nullptr, nullptr, 0, cmd::config, nohandler, Handler::config},

        {Place::object, "&Next", {}, "Next", "next", 2, cmd::next, op::next},
        {Place::object, "&Forward", {}, nullptr, nullptr, 0, cmd::forward, op::forward},
        {Place::object, "&Previous", {}, "Previous", "previous", 3, cmd::previous, op::previous},
        {Place::object, "&Modify", {}, nullptr, nullptr, 0, cmd::modify, op::modify},
        {Place::object, "&Reply", {}, "Reply", "reply", 14, cmd::reply, op::reply},
        {Place::object, "&Followup", {}, "Followup", "followup", 5, cmd::followup, op::followup},
        {Place::object, "&Join", {}, nullptr, nullptr, 0, cmd::join, op::join},
        {Place::object, "Ju&nk", {K(Qt::Key_Delete)}, "Junk", "junk", 7, cmd::junk, op::junk},
        {Place::object, "&Unjoin", {}, nullptr, nullptr, 0, cmd::unjoin, op::forget},
        {Place::object, "&Write", {}, "Write", "write", 4, cmd::write, op::write},
        {Place::object, "&Create", {K(Qt::Key_Insert)}, "Create", "create", 11, cmd::create, op::create},

        {Place::locations, "&Top", {K(ctrl, Qt::Key_T), K(Qt::Key_Home)}, "Top", "top", 8, cmd::top, op::top},
        {Place::locations, "&Go", {K(ctrl, Qt::Key_G), K(Qt::Key_End)}, "Go", "go", 6, cmd::go, op::go},
        {Place::locations, "&Newsgroup", {}, nullptr, nullptr, 0, cmd::newsgroup, op::newsgroup},
        {Place::locations, nullptr, {}, nullptr, nullptr, 0, 0, nohandler},
        {Place::locations, "&Bookmark", {K(ctrl, Qt::Key_D)}, nullptr, nullptr, 0, cmd::bookmark, op::bookmarkrow},
        {Place::locations, "Boo&kmarks", {}, nullptr, nullptr, 0, cmd::bookmarks, op::bookmarks},
        {Place::locations, "Move &Up", {}, nullptr, nullptr, 0, cmd::moveup, op::moveup},
        {Place::locations, "Move &Down", {}, nullptr, nullptr, 0, cmd::movedown, op::movedown},
        {Place::locations, "&Export Bookmarks...", {}, nullptr, nullptr, 0, cmd::exportmarks, op::exportmarks},
        {Place::locations, "&Import Bookmarks...", {}, nullptr, nullptr, 0, cmd::importmarks, op::importmarks},
        {Place::locations, "&History", {}, nullptr, nullptr, 0, cmd::history, op::history},

        // Neither the account server nor the message server can list who is
        // on or pass a message to one person, so these never apply.
        {Place::people, "&Who", {}, nullptr, nullptr, 0, cmd::who, op::none, Handler::store,
         "no server of this system can list the people who are on"},
        {Place::people, "&Message", {}, nullptr, nullptr, 0, cmd::message, op::none, Handler::store,
         "no server of this system can pass a message to one person"},

        {Place::view, "&Tabs", {}, nullptr, nullptr, 0, cmd::tabs, nohandler, Handler::tabs},

        {Place::window, "&Tile", {}, nullptr, nullptr, 0, cmd::tile, nohandler, Handler::tile},
        {Place::window, "&Cascade", {}, nullptr, nullptr, 0, cmd::cascade, nohandler, Handler::cascade},
        {Place::window, "Close &All", {}, nullptr, nullptr, 0, cmd::closeall, nohandler, Handler::closeall},
        {Place::window, "Arrange &Icons", {}, nullptr, nullptr, 0, cmd::arrangeicons, nohandler,
         Handler::arrangeicons},

        {Place::help, "&Online Manual", {K(Qt::Key_F1), K(Qt::Key_Backspace), K(ctrl, Qt::Key_H)}, nullptr,
         nullptr, 0, cmd::manual, op::help},
        // The window's own help; the objects' short help is the terminal's.
        {Place::help, "&Help", {}, nullptr, nullptr, 0, cmd::shorthelp, nohandler, Handler::windowhelp},
        {Place::help, "&Describe", {}, nullptr, nullptr, 0, cmd::describe, op::info},
        {Place::help, nullptr, {}, nullptr, nullptr, 0, 0, nohandler},
        {Place::help, "&About...", {}, nullptr, nullptr, 0, cmd::about, nohandler, Handler::about},

        {Place::keys, "Leave", {K(Qt::Key_Left)}, nullptr, nullptr, 0, cmd::leave, op::leave},
        {Place::keys, "Select", {K(Qt::Key_Right)}, nullptr, nullptr, 0, cmd::select, op::select},
        {Place::keys, "Line up", {K(Qt::Key_Up)}, nullptr, nullptr, 0, cmd::lineup, op::lineup},
        {Place::keys, "Line down", {K(Qt::Key_Down)}, nullptr, nullptr, 0, cmd::linedown, op::linedown},
        {Place::keys, "Interrupt", {K(ctrl, Qt::Key_C), K(ctrl, Qt::Key_Pause), K(ctrl, Qt::Key_Cancel)},
         nullptr, nullptr, 0, cmd::interrupt, nohandler, Handler::interrupt},
        {Place::keys, "Choose", {K(Qt::Key_Return), K(Qt::Key_Enter)}, nullptr, nullptr, 0, cmd::choose,
         op::choose},
        {Place::keys, "Download", {K(Qt::Key_PageDown)}, nullptr, nullptr, 0, cmd::download, op::download},
        {Place::keys, "Page up", {K(Qt::Key_PageUp)}, nullptr, nullptr, 0, cmd::pageup, op::none},

        // Esc goes up one level, and Alt+Left is back as in a browser.
        {Place::bar, nullptr, {K(Qt::Key_Escape), K(Qt::AltModifier, Qt::Key_Left)}, "Back", "back", 1, cmd::back,
         op::up},
        {Place::bar, nullptr, {}, "Info", "info", 13, cmd::about, op::info},
        {Place::bar, nullptr, {}, "Help", "help", 15, cmd::shorthelp, op::help},
        // The op code find is the one that asks the current object to search.
        {Place::bar, nullptr, {}, "Search", "search", 16, cmd::search, op::find},
    };
    return all;
}

}

// The span covers every row, including the one without any text between "&Describe" and
// "&About..." and the button rows, whose menu text is null. A caller must check for null before
// using a text.
std::span<const ActionDef> actiontable()
{
    return rows();
}

// Chooses by slot alone and not by place, so "Mail" from the file menu and "Back", which is only a
// button, end up in the same list. The vector is new for each call, but its pointers lead into the
// shared table and stay valid while the program runs.
std::vector<const ActionDef*> barorder()
{
    std::vector<const ActionDef*> bar;
    for (const ActionDef& row : rows())
        if (row.slot > 0)
            bar.push_back(&row);
    // The table's order says nothing about the bar: "Back" stands near the end of the table but
    // has slot 1, so it comes before "Next" with 2 and "Previous" with 3. The slots run from 1 to
    // 17 without a duplicate. A new button needs a number of its own, because std::sort promises
    // no order between equal ones.
    std::sort(bar.begin(), bar.end(), [](const ActionDef* a, const ActionDef* b) { return a->slot < b->slot; });
    return bar;
}
