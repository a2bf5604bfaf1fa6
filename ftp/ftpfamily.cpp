#include "ftp/ftpfamily.h"

#include <memory>

#include "ftp/ftpleaf.h"
#include "ftp/ftplocation.h"
#include "ftp/ftpmenu.h"
#include "ftp/ftpurl.h"

namespace {

std::unique_ptr<Node> file(Node* parent, const String& descriptor, char)
{
    return std::make_unique<FTPLeaf>(parent, descriptor);
}

// A directory that does not collapse a single entry, as a listing makes them.
std::unique_ptr<Node> directory(Node* parent, const String& descriptor, char)
{
    return std::make_unique<FTP>(parent, descriptor, true);
}

// The type character is not passed on to the leaf: rows '0' and '9' build the same FTPLeaf, which
// sets its kind from the path's extension.
constexpr FactoryRow rows[] = {
    {'0', "ftp:", file},      {'0', "0ftp:", file}, {'5', "ftp:", file}, {'5', "0ftp:", file},
    {'9', "ftp:", file},      {'9', "0ftp:", file}, {'I', "ftp:", file}, {'I', "0ftp:", file},
    {'M', "ftp:", file},      {'M', "0ftp:", file}, {'g', "ftp:", file}, {'g', "0ftp:", file},
    {'h', "ftp:", file},      {'h', "0ftp:", file}, {'s', "ftp:", file}, {'s', "0ftp:", file},
    {'1', "ftp:", directory}, {'1', "1ftp:", directory}, {'f', "", file},
};

constexpr ActionRow actions[] = {
    {op::ftp, location::ftp},
};

constexpr SchemeRow schemes[] = {{"ftp", readftpurl}};

}

const Family& ftpfamily()
{
    static const Family family{.rows = rows, .actions = actions, .schemes = schemes};
    return family;
}
