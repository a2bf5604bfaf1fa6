#pragma once

#include <string_view>
#include <vector>

#include "engine/string.h"

// The bookmark list as its file holds it. The file is plain text a user may
// edit: one item descriptor a line (type character and name, TAB, selector,
// TAB, host, TAB, port), as a Gopher menu line has it; a line "[Name]" starts
// a folder that holds the items after it; "#" starts a comment. Lines it
// cannot read stay in the file as they are.
class BookmarkFile {
public:
    // The top of the list is folder 0; named folders follow in file order.
    static constexpr int top = 0;

    // Reads text; broken receives each line skipped, as "line N: text".
    static BookmarkFile parse(std::string_view text, std::vector<String>& broken);
    // Reads the file; a missing one is an empty list.
    static BookmarkFile read(const String& path, std::vector<String>& broken);
    // Reads a Gopher menu: its items, each information line naming the folder
    // of the items after it. Lines that are no item are dropped.
    void import(std::string_view menu, std::vector<String>& broken);

    std::string text() const;
    // The Gopher menu of every item, each folder introduced by an information line.
    std::string exported() const;
    bool write(const String& path) const;

    int folders() const { return static_cast<int>(m_folders.size()); }
    const String& foldername(int folder) const { return m_folders[static_cast<std::size_t>(folder)].name; }
    // The folder of that name, or -1.
    int findfolder(const String& name) const;
    // The descriptors of a folder's items in order.
    std::vector<String> items(int folder) const;

    void add(int folder, const String& descriptor);
    // Each of these answers false, changing nothing, for an item or folder
    // that is not there (or a move past either end).
    bool remove(int folder, int item);
    bool rename(int folder, int item, const String& name);
    // Two items of a folder change places.
    bool swap(int folder, int item, int other);
    int addfolder(const String& name);
    bool removefolder(int folder);
    bool renamefolder(int folder, const String& name);
    bool movefolder(int folder, int step);

private:
    struct Line {
        String text;
        bool item;
    };
    struct Folder {
        String name;
        std::vector<Line> lines;
    };
    // The line index of a folder's item, or -1.
    long lineofitem(int folder, int item) const;
    bool hasfolder(int folder) const { return folder >= 0 && folder < folders(); }

    std::vector<Folder> m_folders{Folder{}};
};

// A name as one field of a line: TAB and line ends become blanks.
String fieldtext(const String& name);
