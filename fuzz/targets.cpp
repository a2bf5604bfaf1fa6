#include "fuzz/targets.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "app/families.h"
#include "app/url.h"
#include "config/configfile.h"
#include "engine/command.h"
#include "engine/descriptor.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/node.h"
#include "engine/rangeset.h"
#include "engine/settings.h"
#include "fuzz/promise.h"
#include "gopher/gopherquery.h"
#include "viewers/rtf.h"

namespace {

// No control character in text but those allowed.
bool clean(const String& text, std::string_view allowed = "")
{
    for (char c : text.str()) {
        // Plain char may be signed; a byte such as 0xC3 would then be negative, fall below 0x20
        // and pass for a control character.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7f) && allowed.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

long count(const String& text, char c)
{
    return static_cast<long>(std::count(text.str().begin(), text.str().end(), c));
}

}

bool valid(const RangeSet& set)
{
    const auto& ranges = set.ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].lower < 0 || ranges[i].lower > ranges[i].upper)
            return false;
        // Sharing a number is refused, touching is not: 1-3 before 3-5 fails, 1-3 before 4-5
        // passes.
        if (i > 0 && ranges[i - 1].upper >= ranges[i].lower)
            return false;
    }
    return true;
}

namespace {

// The readers tick the front end as a transfer would; here nobody watches.
class SilentFrontEnd final : public FrontEnd {
public:
    Window* newwindow() override { return nullptr; }
    void closewindow(Window*) override {}
    Window* activewindow() override { return nullptr; }

protected:
    void waitevent() override {}
    void processevents() override {}
    void showstatusline(const String&) override {}
    void openwaitwindow() override {}
    void updatewaitwindow(const String&) override {}
    void closewaitwindow() override {}
    void busycursor(int) override {}
    void arrowcursor() override {}
    // The prompts return at once, so a parser that asks something cannot stall a run.
    bool doaskline(const String&, String&) override { return false; }
    int doform(const String&, Form&) override { return 0; }
    bool doconfirm(const String&) override { return false; }
    void domessage(const String&) override {}
    bool dosavedialog(String&) override { return false; }
    StartupChoice dostartupform() override { return StartupChoice::quit; }
    void doconfigdialog(const std::function<void()>&) override {}
    bool dohostsdialog(HostFields&) override { return false; }
};

}

void fuzzsetup()
{
    static bool done = false;
    if (!done) {
        plugfamilies();
        // The front end is handed over by address, so it has to outlive this call.
        static SilentFrontEnd silent;
        setfrontend(&silent);
        done = true;
    }
}

void fuzzmenuline(std::string_view input)
{
    String line(input);
    ItemAddress address = ItemAddress::read(line);
    // The port is the line's own when it lies in 1 to 65535, and 0 otherwise.
    String fields = line;
    // Three cuts take off the name with its type, the selector and the host:
    // "1Files\t/pub\tlocalhost\t70" leaves "70". The next cut drops whatever follows the port.
    for (int i = 0; i < 3; ++i)
        fields.cuthead('\t');
    long port = fields.cuthead('\t').tonumber();
    promise(address.port == (port >= 1 && port <= 65535 ? port : 0));
    std::unique_ptr<Node> made = makeobject(Command(op::none, line), nullptr);
    // A line that makes no object is a fair outcome; only a made one has a name to check.
    if (made)
        promise(made->name().find('\t') < 0);
}

void fuzzrtf(std::string_view input)
{
    std::istringstream in{std::string(input)};
    RtfReader reader(in);
    // Each line takes at least one byte, so the loop ends with the input.
    std::size_t lines = 0;
    while (in) {
        reader.nextline();
        // The stream fails only once a read has met its end, so even an empty input gets one call;
        // the + 1 allows for it.
        promise(++lines <= input.size() + 1);
    }
}

void fuzzconfig(std::string_view input)
{
    // The settings are global, so each input starts from fresh ones and not from what the last one
    // left.
    settings() = Settings();
    bool marker = readhosts(std::string(input));
    // A marker is only found where it stands, and always at the start. (A
    // byte that breaks a partial match is not tried again, so "BEBEGIN_HOSTS"
    // holds none.)
    promise(!marker || input.find("BEGIN_HOSTS") != std::string_view::npos);
    promise(marker || input.substr(0, 11) != "BEGIN_HOSTS");
}

void fuzzquestions(std::string_view input)
{
    std::istringstream in{std::string(input)};
    String first;
    // The first line is read apart because readquestions takes it as an argument, beside a stream
    // that stands on the second.
    String::readline(in, first);
    QueryBlock block = readquestions(in, first);
    promise(block.questions.size() <= mostquestions + 1);
    promise(block.says.size() <= maxsays);
    String request = queryrequest("sel", block.questions);
    // Whatever was asked, even nothing, the request has to end in a dot.
    promise(request.str().back() == '.');
}

void fuzzrangeset(std::string_view input)
{
    std::string_view text = input.substr(0, input.find('\n'));
    RangeSet set{String(text)};
    promise(valid(set));
    // The rest of the input grows the set, four bytes a number.
    for (std::size_t i = text.size() + 1; i + 8 <= input.size(); i += 8) {
        std::int32_t a, b;
        // The bytes may lie at an address not aligned for an int32_t, so they are copied and not
        // read through a cast pointer.
        std::memcpy(&a, input.data() + i, 4);
        std::memcpy(&b, input.data() + i + 4, 4);
        // The low bit of a picks the call: an odd number goes in alone, an even one starts a
        // range. Either number may be negative and b may lie below a; the set has to stay valid
        // even so.
        if (a & 1)
            set.insert(a);
        else
            set.insert(a, b);
        promise(valid(set));
    }
    RangeSet again{set.write()};
    // Touching ranges may come back joined, say 1-3 and 4-5 as 1-5, so the count may shrink but
    // not grow.
    promise(again.ranges().size() <= set.ranges().size());
    for (const auto& r : set.ranges())
        promise(again.contains(r.lower) && again.contains(r.upper));
    // From 0 to INT32_MAX there are 2147483648 numbers, one more than 32 signed bits hold, hence
    // the 64-bit count.
    std::int64_t all = set.missing(0, INT32_MAX);
    promise(all >= 0 && all <= std::int64_t(INT32_MAX) + 1);
}

void fuzzurl(std::string_view input)
{
    Url url = readurl(input);
    std::string_view trimmed = input.substr(std::min(input.find_first_not_of(' '), input.size()));
    trimmed = trimmed.substr(0, trimmed.find_last_not_of(' ') + 1);
    if (!url.ok()) {
        promise(url.descriptor.empty() && url.error.length() < 200);
        return;
    }
    // Nothing read passes a line break, a NUL or another control character
    // on, but the field separators of a descriptor and a mail body's lines.
    promise(trimmed.size() <= maxurllength);
    promise(clean(url.descriptor, "\t") && clean(url.words) && clean(url.server));
    promise(clean(url.mail.to) && clean(url.mail.subject) && clean(url.mail.copies));
    promise(clean(url.mail.body, "\t\n"));
    const String& scheme = url.scheme;
    if (scheme == "gopher" || scheme == "gophers") {
        long tabs = count(url.descriptor, '\t');
        promise(tabs == 3 || tabs == 4);
        ItemAddress address = ItemAddress::read(url.descriptor);
        // A gophers:// address keeps its scheme in the host field, and nothing else does.
        String host = address.host.startswith("gophers://") ? String(address.host.sub(10)) : address.host;
        promise(address.port >= 1 && !host.empty() && host.find(':') < 0);
        promise(url.words.empty() || url.descriptor[0] == '7');
    } else if (scheme == "ftp") {
        promise(count(url.descriptor, '\t') == 3 && url.descriptor.str().ends_with("\t21"));
        promise(url.directory == ItemAddress::read(url.descriptor).selector.str().ends_with("/"));
    } else if (scheme == "news" || scheme == "nntp" || scheme == "nntps") {
        promise(count(url.descriptor, '\t') == 3 && url.descriptor.str().ends_with("\t\t0"));
        promise(url.descriptor.find('[') < 0 && url.descriptor.find('@') < 0);
    } else {
        promise(scheme == "mailto" && url.descriptor.empty() && url.mail.to.find(',') < 0);
    }
}
