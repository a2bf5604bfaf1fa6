#include "mail/mailfamily.h"

#include <memory>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "mail/composemail.h"
#include "mail/mailfolder.h"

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
// command carries as recipient, then back to where the user was.
Node* mail(const Command& cmd)
{
    composemail(cmd, String(), String(), String(), String(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : nullptr;
}

constexpr FactoryRow rows[] = {{'1', "mail:", folder}, {'1', "1mail:", folder}};
constexpr ActionRow actions[] = {{op::mail, mail}};

}

const Family& mailfamily()
{
    static const Family family{rows, actions, nullptr, composemail};
    return family;
}
