#pragma once

#include <vector>

#include "menus/menu.h"

class BookmarkFile;

// The bookmark list, or one folder of it, as a menu: the top shows its
// folders and then its items; choosing an item opens what its descriptor
// names, as a menu row would. The file is read again on every fetch, so what
// a user edited by hand shows. Rename, delete, create (a folder) and moving
// rows change the file at once.
class BookmarkMenu final : public Menu {
public:
    static constexpr char tag = 0;
    // The selector the factory knows the list by; a folder's adds its name.
    static constexpr const char* prefix = "bookmarks:";

    BookmarkMenu(Node* parent, const String& descriptor);

    bool isa(ClassTag t) const override;
    bool fetch() override;
    String descriptor() const override;
    Node* create(const Command& cmd) override;
    Node* modify(const Command& cmd) override;
    Node* remove(const Command& cmd) override;
    // Moves the row the command names (else the pointer's) step places.
    Node* move(const Command& cmd, int step);

private:
    struct Row {
        int folder;
        // -1: the row is the folder itself.
        int item;
    };
    // The row the command's argument numbers, else the pointer's; -1 after
    // reporting when there is none.
    int rowindex(const Command& cmd);
    // This menu's folder in file, or -1 when the folder is gone.
    int folderin(const BookmarkFile& file) const;
    // Applies edit to the file, writes it and shows the list again.
    template <typename Edit>
    Node* change(Edit edit);

    // Empty for the top of the list.
    String m_folder;
    std::vector<Row> m_rows;
};

// Where the bookmark list lives: bookmarks.CNF in the working directory.
String bookmarkpath();
// Adds a bookmark for descriptor at the top of the list; false after reporting.
bool addbookmark(const String& descriptor);
