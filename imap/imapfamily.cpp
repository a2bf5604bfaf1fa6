#include "imap/imapfamily.h"

#include <memory>

#include "engine/messages.h"
#include "imap/imapfolder.h"
#include "imap/imapfolders.h"
#include "imap/imapurl.h"

namespace {

// The descriptor's selector: the address after the name.
String selectorof(const String& descriptor)
{
    String fields = descriptor;
    fields.cuthead('\t');
    return fields.cuthead('\t');
}

std::unique_ptr<Node> open(Node* parent, const String& descriptor, char)
{
    const auto place = ImapPlace::parse(selectorof(descriptor));
    if (!place) {
        reporterror("Not a mail server address: " + selectorof(descriptor));
        return nullptr;
    }
    if (place->folder.empty())
        return std::make_unique<ImapFolders>(parent, descriptor, *place, String());
    return std::make_unique<ImapFolder>(parent, descriptor, *place);
}

constexpr FactoryRow rows[] = {{'1', "imap://", open}, {'1', "imaps://", open}};
constexpr SchemeRow schemes[] = {{"imap", readimapurl}, {"imaps", readimapsurl}};

}

const Family& imapfamily()
{
    static const Family family{.rows = rows, .schemes = schemes};
    return family;
}
