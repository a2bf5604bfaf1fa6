#include "ftp/ftpreference.h"

#include "engine/descriptor.h"

#include <cstring>
#include <string_view>

namespace {

struct KindRow {
    int kind;
    std::string_view extension;
};

// Searched in this order, the first equal extension wins. Extensions are
// lower-cased before the search, so an upper-case ".Z" is found as ".z".
constexpr KindRow kinds[] = {
    {1, ".txt"},  {1, ".sh"},   {1, ".shar"}, {1, ".c"},    {1, ".doc"},   {1, ".man"}, {1, ".rme"},
    {2, ".rtf"},  {11, ".ps"},  {3, ".exe"},  {3, ".com"},  {3, ".zip"},   {3, ".zoo"}, {3, ".arj"},
    {3, ".arc"},  {3, ".lzh"},  {3, ".hyp"},  {3, ".pak"},  {4, ".tar"},   {4, ".z"},   {5, ".au"},
    {5, ".snd"},  {9, ".gif"},  {9, ".pict"}, {9, ".tiff"}, {9, ".tif"},   {9, ".pcx"}, {9, ".jpg"},
    {8, ".mime"}, {7, ".hmtl"},
};

constexpr char explanation[] =
    "\n    This is an item accessible via FTP, or \"File Transfer Protocol\".  Most of these items have very "
    "short names, so they can fit easily on disk.  Use the \"download\" or \"save\" commands to save a file "
    "to disk.  Many of the files are stored using a different storage format (such as \"tar\" or "
    "\"compress\") which you will need to know how to use to understand these files.";

}

FTPReference FTPReference::read(String descriptor)
{
    descriptor.cuthead('\t');
    String selector = descriptor.cuthead('\t');
    FTPReference r;
    long at = selector.find('@');
    r.host = at < 0 ? selector : String(selector.sub(0, at));
    if (at >= 0)
        r.path = String(selector.sub(at + 1));
    // Rows of a directory (1) or a file (0) may carry their type before the
    // prefix; the factory takes all three forms for FTP.
    for (const char* prefix : {"ftp:", "1ftp:", "0ftp:"})
        if (r.host.startswith(prefix)) {
            r.host = String(r.host.sub(static_cast<long>(std::strlen(prefix))));
            break;
        }
    return r;
}

String FTPReference::write(char type, const String& name) const
{
    ItemAddress address{"ftp:" + host + "@" + path, host};
    return writedescriptor(type, name, address);
}

String unmarked(const String& path)
{
    char last = path.empty() ? '\0' : path[path.length() - 1];
    if (last == '/' || last == '@' || last == '*')
        return String(path.sub(0, path.length() - 1));
    return path;
}

int ftpkind(const String& path)
{
    long dot = path.rfind('.');
    if (dot < 0 || dot < path.rfind('/'))
        return 1;
    String extension = String(path.sub(dot)).lower();
    for (const KindRow& row : kinds)
        if (std::string_view(extension) == row.extension)
            return row.kind;
    return 1;
}

String ftplocation(const char* what, const String& host, const String& path)
{
    return String(explanation) + "\n\n" + what + " on machine \"" + host + "\", and is located in path \"" + path +
           "\"";
}
