/*
 * Feeds one input to the Bellvar parsers: its first line as a topic line and as a note line, then
 * its lines in turn, until the reader wants no more, as a permission listing. Each result is held
 * against the input or the permission table, and a mismatch aborts the process.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "bellvar/bellcxn.h"
#include "bellvar/bellnote.h"
#include "bellvar/bellpermission.h"
#include "bellvar/belltopic.h"
#include "fuzz/promise.h"
#include "fuzz/targets.h"

namespace {

// The union of the bits in the permission table; a bit outside it in a reader's result stands for
// no known permission.
std::uint16_t allbits()
{
    std::uint16_t bits = 0;
    for (const Permission& p : permissions())
        bits |= p.bit;
    return bits;
}

}

void fuzzbellvar(std::string_view input)
{
    std::string_view first = input.substr(0, input.find('\n'));
    String line{first};

    TopicLine t = TopicLine::read(line);
    promise(t.number == bellnumber(firstword(line)));
    promise(t.first != 0);
    promise(t.name.find('"') < 0 && t.description.find('"') < 0);
    promise(within(t.name, line) && within(t.description, line));

    // Note columns are 40 wide for the subject and 20 for each field after
    // it, each with one blank after.
    String subject;
    String columns = notecolumns(line, subject);
    promise(subject.find('"') < 0);
    // A subject alone takes 41 columns, one field more makes 62 and two make 83.
    long width = columns.length();
    promise(width == 0 || (width - 41) % 21 == 0);
    // A short subject may be padded in the columns, so only its own length is compared, up to 40.
    promise(width == 0 || columns.str().substr(0, std::min<std::size_t>(subject.str().size(), 40)) ==
                              subject.str().substr(0, 40));

    // The whole input as a permission listing for one user.
    AclReader reader(String("jdoe"));
    std::string_view rest = input;
    while (!rest.empty()) {
        std::size_t feed = rest.find('\n');
        bool more = reader.take(String(rest.substr(0, feed)));
        promise((reader.bits() & ~allbits()) == 0);
        if (!more)
            break;
        // Without the test, npos + 1 would wrap to 0 and the last line would be fed again for
        // ever.
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    }
}
