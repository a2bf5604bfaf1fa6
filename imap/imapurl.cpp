#include "imap/imapurl.h"

#include <memory>

#include "imap/imapfolder.h"
#include "imap/imapfolders.h"
#include "imap/imapplace.h"
#include "menus/location.h"

namespace {

Node* openimap(const Url& url)
{
    const auto place = ImapPlace::parse(url.server);
    if (!place)
        return nullptr;
    std::unique_ptr<Node> object;
    if (place->folder.empty())
        object = std::make_unique<ImapFolders>(nullptr, url.descriptor, *place, String());
    else
        object = std::make_unique<ImapFolder>(nullptr, url.descriptor, *place);
    return location::openinwindow(std::move(object), false);
}

Url read(std::string_view scheme, std::string_view rest)
{
    const String address = String(std::string(scheme) + ":" + std::string(rest));
    const auto place = ImapPlace::parse(address);
    if (!place)
        return urlparts::failure("Not a mail server's address (" + std::string(scheme) +
                                 "://USER@HOST[:PORT]/FOLDER): " + urlparts::quoted(rest).str());
    Url url;
    url.open = openimap;
    // The address read again: escapes and the port as the folder objects name them.
    url.server = place->address();
    const String title = place->folder.empty() ? "Mail folders on " + place->host : place->folder;
    url.descriptor = title + "\t" + url.server;
    return url;
}

}

Url readimapurl(std::string_view rest)
{
    return read("imap", rest);
}

Url readimapsurl(std::string_view rest)
{
    return read("imaps", rest);
}
