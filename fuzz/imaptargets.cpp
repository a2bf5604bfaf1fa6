#include <string>

#include "fuzz/promise.h"
#include "fuzz/targets.h"
#include "imap/imapreply.h"

namespace {

// A string value sent back as an argument reads as the same bytes.
void roundtrip(const ImapValue& v, int depth)
{
    promise(depth < 100);
    if (v.islist()) {
        for (const ImapValue& item : v.items)
            roundtrip(item, depth + 1);
        return;
    }
    if (v.kind != ImapValue::Kind::string || v.spooled)
        return;
    bool literal = false;
    const std::string wire = imapquoted(v.text, literal);
    ImapResponse back;
    ImapRead failure = ImapRead::ok;
    const std::string line = "* X " + wire + "\r\n";
    promise(parseresponse(line, back, failure) == line.size());
    promise(back.values.size() == 2 && back.values[1].str() == v.text);
}

}

void fuzzimap(std::string_view input)
{
    // Responses one after another, as a connection reads them.
    while (!input.empty()) {
        ImapResponse r;
        ImapRead failure = ImapRead::ok;
        const std::size_t used = parseresponse(input, r, failure);
        promise(used <= input.size());
        if (used == 0) {
            promise(failure != ImapRead::ok);
            return;
        }
        promise(!r.tag.empty());
        for (const ImapValue& v : r.values)
            roundtrip(v, 0);
        input.remove_prefix(used);
    }
}
