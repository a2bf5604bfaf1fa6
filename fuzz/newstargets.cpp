#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/rangeset.h"
#include "fuzz/promise.h"
#include "fuzz/targets.h"
#include "news/headerdate.h"
#include "news/newscaps.h"
#include "news/newsrc.h"
#include "news/nntpcxn.h"

namespace {

// What newsrc writes, as text.
std::string written(const Newsrc& rc)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    promise(out != nullptr);
    rc.write(out);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// Whether a and b hold the same numbers: a within b, and as many.
bool same(const RangeSet& a, const RangeSet& b)
{
    for (const auto& r : a.ranges())
        if (b.missing(r.lower, r.upper) != 0)
            return false;
    return a.missing(0, INT32_MAX) == b.missing(0, INT32_MAX);
}

// The line's bytes from the start, so that every part of the input is tried
// as a line of each kind.
std::string_view firstline(std::string_view input)
{
    return input.substr(0, input.find('\n'));
}

}

void fuzznewsrc(std::string_view input)
{
    Newsrc rc;
    std::istringstream in{std::string(input)};
    rc.read(in);
    for (std::size_t i = 0; i < rc.count(); ++i) {
        const NewsrcEntry& e = rc.entry(i);
        promise(e.name.find(':') < 0 && e.name.find('\n') < 0);
        promise(e.subscribed == 1);
        promise(valid(e.read));
    }
    // What was read is written so that reading it again gives the same
    // groups with the same read sets (a set's ranges may come back joined).
    Newsrc again;
    std::istringstream back{written(rc)};
    again.read(back);
    promise(again.count() == rc.count());
    promise(again.timestamp() == (rc.timestamp() > 0 ? rc.timestamp() : 0));
    for (std::size_t i = 0; i < rc.count(); ++i) {
        promise(again.entry(i).name == rc.entry(i).name);
        promise(same(again.entry(i).read, rc.entry(i).read));
    }
}

void fuzznntp(std::string_view input)
{
    std::string_view text = firstline(input);
    String line{text};

    GroupReply group = GroupReply::read(line);
    promise(group.selected == (text.substr(0, 4) == "211 " || text == "211"));
    promise(group.first >= 0 && group.last >= 0);
    if (!group.selected)
        promise(group.first == 0 && group.last == 0);

    XhdrLine x = XhdrLine::read(line);
    promise(x.number >= 0);
    std::size_t blank = text.find(' ');
    promise(x.subject == (blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1)));

    String name = listedgroup(line);
    promise(name.find(' ') < 0 && text.substr(0, name.str().size()) == name.str());

    // Overview fields are views into the line, none holding a tab.
    OverviewLine o = OverviewLine::read(text);
    promise(o.number >= 0 && o.lines >= 0);
    for (std::string_view f : {o.subject, o.from, o.date, o.messageid, o.references}) {
        promise(f.find('\t') == std::string_view::npos);
        promise(f.empty() || (f.data() >= text.data() && f.data() + f.size() <= text.data() + text.size()));
    }
    if (text.find('\t') == std::string_view::npos)
        promise(o.subject.empty());
    // A date is a moment after 1970 or none; a whole line is tried as one too.
    promise(headerdate(o.date) >= 0 && headerdate(text) >= 0);

    // Every line of the input as a capabilities line.
    NewsCapabilities caps;
    for (std::string_view rest = input; !rest.empty();) {
        std::size_t end = rest.find('\n');
        caps.take(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    promise(!caps.wantslogin() || caps.authinfouser);

    // Numbers the server sends come back as sent when they fit in 32 bits.
    if (input.size() >= text.size() + 9) {
        std::int32_t a, b;
        std::memcpy(&a, input.data() + text.size() + 1, 4);
        std::memcpy(&b, input.data() + text.size() + 5, 4);
        a &= INT32_MAX;
        b &= INT32_MAX;
        GroupReply r = GroupReply::read("211 9 " + std::to_string(a) + " " + std::to_string(b) + " " + name.str());
        promise(r.selected && r.first == a && r.last == b);
        const std::string xhdr = std::to_string(a) + " " + name.str();
        XhdrLine h = XhdrLine::read(xhdr);
        promise(h.number == a && h.subject == name.str());
    }
}
