#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/promise.h"
#include "fuzz/targets.h"
#include "mail/mailfile.h"
#include "mail/mailheader.h"
#include "mail/mailmessage.h"
#include "mail/smtpauth.h"
#include "net/base64.h"

namespace {

// The mail file is read from a path: one file per process, rewritten for
// each input.
const std::string& mailpath()
{
    static const std::string path = "/tmp/winmorlo-fuzz-mbox-" + std::to_string(::getpid());
    return path;
}

// The lines the file holds, each without its line feed.
std::vector<std::string_view> linesof(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        std::size_t feed = bytes.find('\n');
        lines.push_back(bytes.substr(0, feed));
        bytes = feed == std::string_view::npos ? std::string_view() : bytes.substr(feed + 1);
    }
    return lines;
}

}

void fuzzmbox(std::string_view input)
{
    std::FILE* out = std::fopen(mailpath().c_str(), "wb");
    promise(out != nullptr);
    std::fwrite(input.data(), 1, input.size(), out);
    std::fclose(out);

    // The splitter: a message starts at every line that begins with "From ",
    // and nowhere else, as the folder lists them.
    std::size_t expected = 0;
    for (std::string_view line : linesof(input))
        expected += line.substr(0, 5) == "From ";
    MailFile file{String(mailpath())};
    String line;
    std::vector<std::unique_ptr<MailMessage>> messages;
    if (file.readline(line) && line.startswith("From ")) {
        while (!file.failed()) {
            std::int64_t start = file.linestart();
            promise(start >= 0 && start < static_cast<std::int64_t>(input.size()));
            promise(input.substr(static_cast<std::size_t>(start), 5) == "From ");
            messages.push_back(std::make_unique<MailMessage>(nullptr, line, file));
            const MailMessage& m = *messages.back();
            promise(m.bodyposition() > start && m.bodyposition() <= static_cast<std::int64_t>(input.size()));
            promise(m.bodylines() >= 0);
        }
        promise(messages.size() == expected);
    }
    // The header as read again matches what the listing showed.
    for (const auto& m : messages) {
        MailHeader head = m->header();
        promise(m->name().str().substr(0, 20) == (head.from.str() + std::string(20, ' ')).substr(0, 20));
    }
    ::unlink(mailpath().c_str());

    // The reductions only ever pick a part of the value.
    String value{input.substr(0, input.find('\n'))};
    promise(within(nameoffrom(value), value));
    promise(within(addressofreplyto(value), value));
    MailHeader head;
    head.field(value);
    promise(within(head.subject, value) && within(head.from, value) && within(head.replyaddress, value));
}

void fuzzsmtp(std::string_view input)
{
    SmtpOffers offers;
    for (std::string_view rest = input; !rest.empty();) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        offers.take(line);
        // Any bytes come back from their base64; a text taken as base64
        // holds as many letters as its bytes encode to.
        promise(base64decode(base64encode(line)) == std::string(line));
        if (std::optional<std::string> bytes = base64decode(line))
            promise(base64encode(*bytes).size() == line.size());
    }
    promise(offers.auth() == (offers.authplain || offers.authlogin));
}
