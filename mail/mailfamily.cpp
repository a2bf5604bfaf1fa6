#include "mail/mailfamily.h"

#include <memory>

#include "engine/node.h"
#include "engine/settings.h"
#include "mail/composemail.h"
#include "mail/mailfolder.h"
#include "mail/mailurl.h"

namespace {

// A mail path that is a server's address ("imap://USER@HOST/") keeps the
// inbox there: the inbox item opens that server's INBOX through the factory.
bool inboxonserver(const String& descriptor)
{
    String fields = descriptor;
    fields.cuthead('\t');
    const String selector = fields.cuthead('\t');
    const String& path = settings().mailpath;
    return (selector == "mail:inbox" || selector == "1mail:inbox") &&
           (path.startswith("imap://") || path.startswith("imaps://"));
}

// A folder shows its list even when it holds a single message.
std::unique_ptr<Node> folder(Node* parent, const String& descriptor, char)
{
    if (inboxonserver(descriptor)) {
        const String& path = settings().mailpath;
        String name = descriptor;
        name = name.cuthead('\t');
        return makeobject('1', name + "\t" + path + (path.str().ends_with('/') ? "" : "/") + "INBOX", parent);
    }
    return std::make_unique<MailFolder>(parent, descriptor, true);
}

// The mail command: the mail form with nothing filled in but what the
// command carries as recipient.
Node* mail(const Command& cmd)
{
    return composeandreturn(cmd, String(), String(), String());
}

constexpr FactoryRow rows[] = {{'1', "mail:", folder}, {'1', "1mail:", folder}};
constexpr ActionRow actions[] = {{op::mail, mail}};

constexpr SchemeRow schemes[] = {{"mailto", readmailtourl}};

}

const Family& mailfamily()
{
    static const Family family{.rows = rows, .actions = actions, .composer = composemail, .schemes = schemes};
    return family;
}
