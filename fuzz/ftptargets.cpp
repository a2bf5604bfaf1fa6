#include <string>

#include "ftp/ftpreplies.h"
#include "fuzz/promise.h"
#include "fuzz/targets.h"

namespace {

// A passive target written back and read again is the same target.
void roundtrip(const PassiveTarget& t)
{
    std::string text = "227 Entering Passive Mode (";
    for (std::uint8_t b : t.address.bytes)
        text += std::to_string(b) + ',';
    text += std::to_string(t.port >> 8) + ',' + std::to_string(t.port & 0xff) + ')';
    std::optional<PassiveTarget> again = pasvtarget(text);
    promise(again && again->address == t.address && again->port == t.port);
}

}

void fuzzftp(std::string_view input)
{
    std::string_view first = input.substr(0, input.find('\n'));
    if (std::optional<std::uint16_t> port = epsvport(first)) {
        promise(*port != 0);
        promise(epsvport("229 ok (|||" + std::to_string(*port) + "|)") == port);
    }
    if (std::optional<PassiveTarget> target = pasvtarget(first)) {
        promise(target->port != 0);
        roundtrip(*target);
    }
    promise(sizereply(first) >= -1);
    String home = pwdreply(first);
    promise(home.empty() || home.startswith("/"));
    for (char c : home.str())
        promise(static_cast<unsigned char>(c) >= 32 && c != 127);

    // The whole input as the lines of a FEAT reply and of an MLSD listing.
    Features features;
    std::string_view rest = input;
    while (!rest.empty()) {
        std::size_t feed = rest.find('\n');
        std::string_view line = rest.substr(0, feed);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        features.take(line);
        std::optional<MlsdEntry> e = readmlsd(line);
        if (!e)
            continue;
        const std::string& name = e->name.str();
        promise(!name.empty() && name != "." && name != "..");
        promise(name.find('/') == std::string::npos);
        for (char c : name)
            promise(static_cast<unsigned char>(c) >= 32 && c != 127);
        promise(std::string_view(line).find(name) != std::string_view::npos);
        promise(e->size >= -1);
        promise(e->kind != MlsdEntry::Kind::directory || e->size == -1);
        promise(e->modified.empty() || e->modified.length() == 14);
    }
}
