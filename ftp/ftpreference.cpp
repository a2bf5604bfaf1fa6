#include "ftp/ftpreference.h"

#include "engine/descriptor.h"

#include <cstring>
#include <string_view>

#include "engine/dockind.h"

namespace {

struct KindRow {
    int kind;
    std::string_view extension;
};

// Searched in this order, the first equal extension wins. Extensions are
// lower-cased before the search, so an upper-case ".Z" is found as ".z".
constexpr KindRow kinds[] = {
    {dockind::text, ".txt"}, {dockind::text, ".sh"}, {dockind::text, ".shar"}, {dockind::text, ".c"},
    {dockind::text, ".doc"}, {dockind::text, ".man"}, {dockind::text, ".rme"}, {dockind::richtext, ".rtf"},
    {dockind::postscript, ".ps"}, {dockind::msdosbinary, ".exe"}, {dockind::msdosbinary, ".com"},
    {dockind::msdosbinary, ".zip"}, {dockind::msdosbinary, ".zoo"}, {dockind::msdosbinary, ".arj"},
    {dockind::msdosbinary, ".arc"}, {dockind::msdosbinary, ".lzh"}, {dockind::msdosbinary, ".hyp"},
    {dockind::msdosbinary, ".pak"}, {dockind::unixbinary, ".tar"}, {dockind::unixbinary, ".z"},
    {dockind::sound, ".au"}, {dockind::sound, ".snd"}, {dockind::image, ".gif"}, {dockind::image, ".pict"},
    {dockind::image, ".tiff"}, {dockind::image, ".tif"}, {dockind::image, ".pcx"}, {dockind::image, ".jpg"},
    {dockind::mime, ".mime"}, {dockind::html, ".hmtl"},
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
    // "user@site@path": a second '@' before the path's first '/' ends a
    // host text that names a user.
    long second = at < 0 ? -1 : selector.find('@', at + 1);
    long slash = at < 0 ? -1 : selector.find('/', at + 1);
    if (second >= 0 && (slash < 0 || second < slash))
        at = second;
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
    // An empty path gets a NUL here, as index -1 would be logged as an error.
    char last = path.empty() ? '\0' : path[path.length() - 1];
    if (last == '/' || last == '@' || last == '*')
        return String(path.sub(0, path.length() - 1));
    return path;
}

int ftpkind(const String& path)
{
    long dot = path.rfind('.');
    if (dot < 0 || dot < path.rfind('/'))
        return dockind::text;
    String extension = String(path.sub(dot)).lower();
    for (const KindRow& row : kinds)
        if (std::string_view(extension) == row.extension)
            return row.kind;
    return dockind::text;
}

String ftplocation(const char* what, const String& host, const String& path)
{
    return String(explanation) + "\n\n" + what + " on machine \"" + host + "\", and is located in path \"" + path +
           "\"";
}
