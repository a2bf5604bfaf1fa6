#include "ftp/ftpurl.h"

#include <memory>

#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "menus/location.h"

namespace {

// A directory opens as the ftp command opens a site's root.
Node* openftp(const Url& url)
{
    std::unique_ptr<Node> object;
    if (url.directory)
        object = std::make_unique<FTP>(nullptr, url.descriptor, false);
    else
        object = std::make_unique<FTPLeaf>(nullptr, url.descriptor);
    return location::openinwindow(std::move(object), false);
}

}

Url readftpurl(std::string_view rest)
{
    urlparts::Place a = urlparts::place(rest, "ftp", 21);
    String decoded;
    if (!a.error.empty() || !urlparts::decode(a.path.empty() ? "/" : a.path, "", decoded, a.error))
        return urlparts::failure(a.error);
    String where = urlparts::site(a, 21);
    Url url;
    url.open = openftp;
    url.descriptor = "FTP to " + where + '\t' + where + '@' + decoded + '\t' + where + "\t21";
    url.directory = decoded.str().back() == '/';
    return url;
}
