#include "marks/bookmarkfile.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "engine/localfiles.h"

namespace {

const char header[] =
    "# Bookmarks: one item a line as a Gopher menu line has it: the type character\n"
    "# and the name, TAB, selector, TAB, host, TAB, port. A line \"[Name]\" starts a\n"
    "# folder holding the items after it. Lines beginning with \"#\" are comments.\n";

// A descriptor line has its type character, a name and at least the TAB before its selector.
bool descriptorline(std::string_view line)
{
    std::size_t tab = line.find('\t');
    return tab != std::string_view::npos && tab >= 1 && line.front() != ' ';
}

bool folderline(std::string_view line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

String brokenline(std::size_t number, std::string_view line)
{
    return "line " + String(std::to_string(number)) + ": " + String(line);
}

}

String fieldtext(const String& name)
{
    String out = name;
    for (char& c : out.str())
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

BookmarkFile BookmarkFile::parse(std::string_view text, std::vector<String>& broken)
{
    BookmarkFile file;
    file.m_folders.front().lines.clear();
    std::size_t number = 0;
    for (std::string_view line : lines(text)) {
        ++number;
        if (folderline(line)) {
            file.m_folders.push_back(Folder{String(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        bool item = descriptorline(line);
        if (!item && !line.empty() && line.front() != '#')
            broken.push_back(brokenline(number, line));
        file.m_folders.back().lines.push_back(Line{String(line), item});
    }
    return file;
}

BookmarkFile BookmarkFile::read(const String& path, std::vector<String>& broken)
{
    std::ifstream in(path.text(), std::ios::binary);
    if (!in) {
        BookmarkFile fresh;
        for (std::string_view line : lines(header))
            fresh.m_folders.front().lines.push_back(Line{String(line), false});
        return fresh;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return parse(all.str(), broken);
}

void BookmarkFile::import(std::string_view menu, std::vector<String>& broken)
{
    int folder = top;
    String heading;
    std::size_t number = 0;
    for (std::string_view line : lines(menu)) {
        ++number;
        if (line == ".")
            break;
        if (line.empty() || line.front() == '3')
            continue;
        if (line.front() == 'i') {
            std::string_view name = line.substr(1);
            name = name.substr(0, name.find('\t'));
            if (!name.empty())
                heading = String(name);
            continue;
        }
        if (!descriptorline(line)) {
            broken.push_back(brokenline(number, line));
            continue;
        }
        // A folder is made for a heading only once an item comes under it.
        if (!heading.empty()) {
            folder = findfolder(heading);
            if (folder < 0)
                folder = addfolder(heading);
            heading = String();
        }
        add(folder, String(line));
    }
}

std::string BookmarkFile::text() const
{
    std::string out;
    for (const Folder& f : m_folders) {
        if (&f != &m_folders.front())
            out += "[" + f.name.str() + "]\n";
        for (const Line& l : f.lines)
            out += l.text.str() + '\n';
    }
    return out;
}

std::string BookmarkFile::exported() const
{
    std::string out;
    for (const Folder& f : m_folders) {
        if (&f != &m_folders.front())
            out += "i" + f.name.str() + "\t\t(folder)\t0\n";
        for (const Line& l : f.lines)
            if (l.item)
                out += l.text.str() + '\n';
    }
    return out;
}

bool BookmarkFile::write(const String& path) const
{
    return replacefile(path, text());
}

int BookmarkFile::findfolder(const String& name) const
{
    for (int f = 1; f < folders(); ++f)
        if (foldername(f) == name)
            return f;
    return -1;
}

std::vector<String> BookmarkFile::items(int folder) const
{
    std::vector<String> out;
    if (hasfolder(folder))
        for (const Line& l : m_folders[static_cast<std::size_t>(folder)].lines)
            if (l.item)
                out.push_back(l.text);
    return out;
}

long BookmarkFile::lineofitem(int folder, int item) const
{
    if (!hasfolder(folder) || item < 0)
        return -1;
    const auto& ls = m_folders[static_cast<std::size_t>(folder)].lines;
    int seen = 0;
    for (std::size_t i = 0; i < ls.size(); ++i)
        if (ls[i].item && seen++ == item)
            return static_cast<long>(i);
    return -1;
}

void BookmarkFile::add(int folder, const String& descriptor)
{
    if (hasfolder(folder))
        m_folders[static_cast<std::size_t>(folder)].lines.push_back(Line{descriptor, true});
}

bool BookmarkFile::remove(int folder, int item)
{
    long at = lineofitem(folder, item);
    if (at < 0)
        return false;
    auto& ls = m_folders[static_cast<std::size_t>(folder)].lines;
    ls.erase(ls.begin() + at);
    return true;
}

bool BookmarkFile::rename(int folder, int item, const String& name)
{
    long at = lineofitem(folder, item);
    if (at < 0 || name.empty())
        return false;
    String& line = m_folders[static_cast<std::size_t>(folder)].lines[static_cast<std::size_t>(at)].text;
    long tab = line.find('\t');
    line = String(line.sub(0, 1)) + fieldtext(name) + String(line.sub(tab));
    return true;
}

bool BookmarkFile::swap(int folder, int item, int other)
{
    long from = lineofitem(folder, item);
    long to = lineofitem(folder, other);
    if (from < 0 || to < 0)
        return false;
    auto& ls = m_folders[static_cast<std::size_t>(folder)].lines;
    std::swap(ls[static_cast<std::size_t>(from)], ls[static_cast<std::size_t>(to)]);
    return true;
}

int BookmarkFile::addfolder(const String& name)
{
    m_folders.push_back(Folder{fieldtext(name), {}});
    return folders() - 1;
}

bool BookmarkFile::removefolder(int folder)
{
    if (folder <= top || !hasfolder(folder))
        return false;
    m_folders.erase(m_folders.begin() + folder);
    return true;
}

bool BookmarkFile::renamefolder(int folder, const String& name)
{
    if (folder <= top || !hasfolder(folder) || name.empty())
        return false;
    m_folders[static_cast<std::size_t>(folder)].name = fieldtext(name);
    return true;
}

bool BookmarkFile::movefolder(int folder, int step)
{
    int to = folder + step;
    if (folder <= top || to <= top || !hasfolder(folder) || !hasfolder(to))
        return false;
    std::swap(m_folders[static_cast<std::size_t>(folder)], m_folders[static_cast<std::size_t>(to)]);
    return true;
}
