#include "mail/mailfamily.h"

#include <memory>

#include "mail/composemail.h"
#include "mail/mailfolder.h"
#include "mail/mailurl.h"

namespace {

// A folder shows its list even when it holds a single message.
std::unique_ptr<Node> folder(Node* parent, const String& descriptor, char)
{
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
