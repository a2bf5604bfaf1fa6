#include "mail/mailurl.h"

#include <string>
#include <vector>

#include "engine/command.h"
#include "mail/composemail.h"

namespace {

// Adds the comma-separated addresses of a field to a list of them.
void addaddresses(std::vector<String>& list, String field)
{
    while (!field.empty()) {
        String address = field.cuthead(',');
        while (address.startswith(" "))
            address = String(address.sub(1));
        if (!address.empty())
            list.push_back(address);
    }
}

// A mail body's line breaks (CR LF in the address, by convention) as line feeds.
String bodylines(const String& body)
{
    std::string lines;
    for (long i = 0; i < body.length(); ++i) {
        if (body[i] == '\r' && body[i + 1] == '\n')
            continue;
        lines += body[i] == '\r' ? '\n' : body[i];
    }
    return String(std::move(lines));
}

// A mailto body stands at the top of the text, as an introduction does.
Node* openmail(const Url& url)
{
    const MailFields& m = url.mail;
    return composeandreturn(Command(op::none, m.to), m.copies, m.subject, m.body);
}

}

Url readmailtourl(std::string_view rest)
{
    Url url;
    url.open = openmail;
    String error, value;
    std::vector<String> to, copies;
    std::size_t question = rest.find('?');
    if (!urlparts::decode(rest.substr(0, question), "", value, error))
        return urlparts::failure(error);
    addaddresses(to, value);
    std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        std::size_t equals = field.find('=');
        String name;
        value = String();
        bool body = false;
        if (!urlparts::decode(field.substr(0, equals), "", name, error))
            return urlparts::failure(error);
        name = name.lower();
        body = name == "body";
        if (equals != std::string_view::npos && !urlparts::decode(field.substr(equals + 1), body ? "\t\r\n" : "", value, error))
            return urlparts::failure(error);
        if (name == "to")
            addaddresses(to, value);
        else if (name == "cc")
            addaddresses(copies, value);
        else if (name == "subject")
            url.mail.subject = value;
        else if (body)
            url.mail.body = bodylines(value);
    }
    if (!to.empty()) {
        url.mail.to = to.front();
        copies.insert(copies.begin(), to.begin() + 1, to.end());
    }
    for (const String& address : copies)
        url.mail.copies += (url.mail.copies.empty() ? "" : ", ") + address;
    return url;
}
