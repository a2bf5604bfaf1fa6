#include "gopher/phonebook.h"

#include <istream>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "gopher/gopherinfo.h"
#include "menus/fetchsteps.h"
#include "engine/localcopy.h"
#include "menus/leaf.h"
#include "net/sockstream.h"

PhoneBook::PhoneBook(Node* parent, const String& descriptor)
    : Node(parent, descriptor, " <Phonebook>", ' '), m_address(ItemAddress::read(descriptor))
{
}

String PhoneBook::descriptor() const
{
    return writedescriptor('2', name(), m_address);
}

String PhoneBook::queryline() const
{
    // Name "Ann" and phone "555" give "query name=Ann phone=555 return all"; criteria left empty
    // are not mentioned.
    String line = "query";
    if (!m_name.empty())
        line += " name=" + blanktabs(m_name);
    if (!m_phone.empty())
        line += " phone=" + blanktabs(m_phone);
    if (!m_email.empty())
        line += " email=" + blanktabs(m_email);
    if (!m_addressfield.empty())
        line += " address=" + blanktabs(m_addressfield);
    return line + " return all";
}

Node* PhoneBook::back()
{
    return hasparent() ? parent()->current(nocommand()) : nullptr;
}

Node* PhoneBook::current(const Command&)
{
    Form form;
    form.lines.push_back("Please enter search critera for phone book lookup");
    form.fields.push_back({"   Name: ", &m_name});
    form.fields.push_back({"  Phone: ", &m_phone});
    form.fields.push_back({" E-Mail: ", &m_email});
    form.fields.push_back({"Address: ", &m_addressfield});
    form.action = "&Search";
    showstatus("");
    for (;;) {
        if (frontend().promptform(name(), form) != 1) {
            if (!m_searched)
                reportnow("Search aborted by user.");
            return back();
        }
        showstatus("");
        if (m_name.empty() && m_phone.empty() && m_email.empty()) {
            reportnow("Name, Phone, or E-Mail are required");
            continue;
        }
        String results;
        switch (search(results)) {
        case Outcome::again:
            continue;
        case Outcome::back:
            return back();
        case Outcome::results:
            break;
        }
        return adopt(std::make_unique<LeafFile>(this, "Search results", results, true));
    }
}

PhoneBook::Outcome PhoneBook::search(String& results)
{
    String query = queryline();
    showstatus("Connecting to phonebook...");
    sockstream server(m_address.host, m_address.port);
    if (!opened(server, m_address))
        return Outcome::back;

    showstatus("Searching...");
    // Sent as one line: a criterion typed with a line break cannot add a command.
    server.sendline(query);
    String first;
    server.readline(first);
    if (server.refusedoverlong())
        return Outcome::back;
    if (cancel::pressed()) {
        reportnow("Search interrupted by user");
        return Outcome::back;
    }
    if (first.empty()) {
        // A server that closes without a word would otherwise leave an empty error box.
        reportnow("The phone book server did not answer");
        return Outcome::again;
    }
    String code = first;
    if (code.cutnumber(':') != 102) {
        reportnow(first);
        return Outcome::again;
    }

    showstatus("Receiving file...");
    LocalCopy copy;
    if (!copy.out())
        return Outcome::back;
    m_searched = 1;
    m_name = m_phone = m_email = m_addressfield = String();
    bool written = writeresults(server, first, copy.out());
    if (server.refusedoverlong())
        return Outcome::back;
    if (!errorpending())
        showstatus("");
    if (cancel::pressed()) {
        reportnow("Search interrupted by user");
        return Outcome::back;
    }
    results = copy.keep(written);
    return results.empty() ? Outcome::back : Outcome::results;
}

namespace {

bool putline(std::FILE* out, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fputc('\n', out) != EOF;
}

}

bool writeresults(std::istream& in, const String& first, std::FILE* out)
{
    String counttext = first;
    counttext.cuthead(':');
    bool ok = putline(out, counttext) && putline(out, "");
    long matches = 0;
    String line;
    bool have = String::readline(in, line);
    while (ok && have && !cancel::pressed() && line.startswith("-")) {
        line.stripcr();
        String field = line;
        field.cuthead(':');
        long index = field.cutnumber(':');
        if (index != matches) {
            if (matches > 0)
                ok = putline(out, "\f");
            ++matches;
            ok = ok && putline(out, "Match " + std::to_string(matches) + ":");
        }
        ok = ok && putline(out, field);
        have = String::readline(in, line);
    }
    return ok;
}
