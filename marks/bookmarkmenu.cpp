#include "marks/bookmarkmenu.h"

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/infoline.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "marks/bookmarkfile.h"
#include "marks/skipped.h"

namespace {

String selectorof(const String& descriptor)
{
    String rest = descriptor;
    rest.cuthead('\t');
    return rest.cuthead('\t');
}

}

String bookmarkpath()
{
    return workingname("bookmarks");
}

bool addbookmark(const String& descriptor)
{
    std::vector<String> broken;
    BookmarkFile file = BookmarkFile::read(bookmarkpath(), broken);
    file.add(BookmarkFile::top, descriptor);
    if (!file.write(bookmarkpath())) {
        reportnow("Could not save the bookmark file");
        return false;
    }
    return true;
}

BookmarkMenu::BookmarkMenu(Node* parent, const String& descriptor) : Menu(parent, descriptor, true)
{
    String selector = selectorof(descriptor);
    m_folder = String(selector.sub(static_cast<long>(std::char_traits<char>::length(prefix))));
    if (name().empty())
        setname(m_folder.empty() ? String("Bookmarks") : m_folder);
}

bool BookmarkMenu::isa(ClassTag t) const
{
    return t == &BookmarkMenu::tag || Menu::isa(t);
}

String BookmarkMenu::descriptor() const
{
    return "1" + name() + "\t" + prefix + m_folder;
}

int BookmarkMenu::folderin(const BookmarkFile& file) const
{
    return m_folder.empty() ? BookmarkFile::top : file.findfolder(m_folder);
}

bool BookmarkMenu::fetch()
{
    release();
    m_rows.clear();
    std::vector<String> broken;
    BookmarkFile file = BookmarkFile::read(bookmarkpath(), broken);
    int folder = folderin(file);
    if (folder < 0) {
        reporterror("There is no bookmark folder " + m_folder);
        return false;
    }
    int number = 0;
    if (folder == BookmarkFile::top)
        for (int f = 1; f < file.folders(); ++f) {
            auto sub = std::make_unique<BookmarkMenu>(this, file.foldername(f) + "\t" + prefix + file.foldername(f));
            sub->setnumber(++number);
            additem(std::move(sub));
            m_rows.push_back(Row{f, -1});
        }
    std::vector<String> items = file.items(folder);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::unique_ptr<Node> made = makeobject(items[i], this);
        if (!made) {
            // The line stays in the file; only this list leaves it out.
            broken.push_back("no item of type " + String(items[i].sub(0, 1)) + ": " + items[i]);
            continue;
        }
        made->setnumber(++number);
        additem(std::move(made));
        m_rows.push_back(Row{folder, static_cast<int>(i)});
    }
    if (number == 0) {
        additem(std::make_unique<InfoLine>(this, folder == BookmarkFile::top
                                                     ? "No bookmarks yet: type bookmark to add the place you are at."
                                                     : "This folder is empty."));
        m_rows.push_back(Row{folder, -2});
    }
    reportskipped(broken);
    return true;
}

int BookmarkMenu::rowindex(const Command& cmd)
{
    int index = currentrow();
    if (!cmd.argument().empty())
        index = itemforrow(static_cast<int>(cmd.argument().tonumber()));
    if (index < 0 || index >= static_cast<int>(m_rows.size()) || m_rows[static_cast<std::size_t>(index)].item < -1) {
        reportnow("There is no such bookmark.");
        return -1;
    }
    return index;
}

template <typename Edit>
Node* BookmarkMenu::change(Edit edit)
{
    std::vector<String> broken;
    BookmarkFile file = BookmarkFile::read(bookmarkpath(), broken);
    if (!edit(file))
        return this;
    if (!file.write(bookmarkpath())) {
        reportnow("Could not save the bookmark file");
        return this;
    }
    return current(nocommand());
}

Node* BookmarkMenu::create(const Command& cmd)
{
    if (!m_folder.empty())
        return refuse("A folder holds bookmarks only; create folders at the top of the list.");
    String name = cmd.argument();
    if (name.empty() && (!frontend().askline("New folder name: ", name) || name.empty()))
        return this;
    return change([&](BookmarkFile& file) {
        if (file.findfolder(fieldtext(name)) >= 0) {
            reportnow("There is a folder " + name + " already.");
            return false;
        }
        file.addfolder(name);
        return true;
    });
}

Node* BookmarkMenu::modify(const Command& cmd)
{
    int index = rowindex(cmd);
    if (index < 0)
        return this;
    Row row = m_rows[static_cast<std::size_t>(index)];
    String name = item(index)->name();
    if (!frontend().askline("New name: ", name) || name.empty())
        return this;
    setcurrentrow(index);
    return change([&](BookmarkFile& file) {
        // The folder is found again by its name: the file may have changed under the list.
        int folder = row.item < 0 ? file.findfolder(item(index)->name()) : folderin(file);
        return row.item < 0 ? file.renamefolder(folder, name) : file.rename(folder, row.item, name);
    });
}

Node* BookmarkMenu::remove(const Command& cmd)
{
    int index = rowindex(cmd);
    if (index < 0)
        return this;
    Row row = m_rows[static_cast<std::size_t>(index)];
    String name = item(index)->name();
    String question = row.item < 0 ? "Delete the folder " + name + " and the bookmarks in it?"
                                   : "Delete the bookmark " + name + "?";
    if (!frontend().confirm(question))
        return this;
    return change([&](BookmarkFile& file) {
        return row.item < 0 ? file.removefolder(file.findfolder(name)) : file.remove(folderin(file), row.item);
    });
}

Node* BookmarkMenu::move(const Command& cmd, int step)
{
    int index = rowindex(cmd);
    if (index < 0)
        return this;
    Row row = m_rows[static_cast<std::size_t>(index)];
    // The neighbour is the row shown next to it: lines the list leaves out stay where they are.
    int to = index + step;
    bool ends = to < 0 || to >= static_cast<int>(m_rows.size()) ||
                (m_rows[static_cast<std::size_t>(to)].item < 0) != (row.item < 0) ||
                m_rows[static_cast<std::size_t>(to)].item < -1;
    if (ends) {
        reportnow(step < 0 ? "This row is at the top already." : "This row is at the bottom already.");
        return this;
    }
    Row other = m_rows[static_cast<std::size_t>(to)];
    String name = item(index)->name();
    setcurrentrow(to);
    return change([&](BookmarkFile& file) {
        return row.item < 0 ? file.movefolder(file.findfolder(name), step)
                            : file.swap(folderin(file), row.item, other.item);
    });
}
