/*
 * Carries the host settings to the hosts dialog and back. The dialog works on text, so ports are
 * turned into decimal strings on the way out and parsed and range-checked on the way in.
 * edithosts() runs the round trip on the global settings, and configure() hands it to the
 * configuration dialog as a callback.
 */
#include "config/hosts.h"

#include <cstdint>
#include <string>

namespace {

// Field positions in dialog order; the two firewall fields come last.
enum Field {
    initialhost, initialport, initialpath, nntphost, aliashost, aliasport,
    helphost, helpport, helppath, accounthost, accountport, mailhost, mailport, mailpath,
    firewallhost, firewallport
};

// Longest text, in bytes, taken from a field; clipped() cuts the rest.
constexpr std::size_t fieldlimit = 99;

String decimal(std::uint16_t port)
{
    return String(std::to_string(port));
}

String clipped(const String& field)
{
    return String(field.str().substr(0, fieldlimit));
}

// A port outside 1 to 65535 becomes 0, where every connection is refused,
// rather than some other port that happens to share its low 16 bits.
std::uint16_t port(const String& field)
{
    // The range is tested on the long, before narrowing: 65606 cast directly would become port 70,
    // but here it gives 0.
    long value = clipped(field).tonumber();
    return value >= 1 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

}

HostFields hostfields(const Settings& from)
{
    HostFields f;
    f[initialhost] = from.initialhost;
    f[initialport] = decimal(from.initialport);
    f[initialpath] = from.initialpath;
    f[nntphost] = from.nntphost;
    f[aliashost] = from.aliashost;
    f[aliasport] = decimal(from.aliasport);
    f[helphost] = from.helphost;
    f[helpport] = decimal(from.helpport);
    f[helppath] = from.helppath;
    f[accounthost] = from.accounthost;
    f[accountport] = decimal(from.accountport);
    f[mailhost] = from.mailhost;
    f[mailport] = decimal(from.mailport);
    f[mailpath] = from.mailpath;
    return f;
}

// Must use the same positions as hostfields(), or a value would land in another setting.
void applyhostfields(const HostFields& f, Settings& to)
{
    to.initialhost = clipped(f[initialhost]);
    to.initialport = port(f[initialport]);
    to.initialpath = clipped(f[initialpath]);
    to.nntphost = clipped(f[nntphost]);
    to.aliashost = clipped(f[aliashost]);
    to.aliasport = port(f[aliasport]);
    to.helphost = clipped(f[helphost]);
    to.helpport = port(f[helpport]);
    to.helppath = clipped(f[helppath]);
    to.accounthost = clipped(f[accounthost]);
    to.accountport = port(f[accountport]);
    to.mailhost = clipped(f[mailhost]);
    to.mailport = port(f[mailport]);
    to.mailpath = clipped(f[mailpath]);
}

void edithosts()
{
    // The dialog edits this copy, so the settings stay untouched unless it returns true.
    HostFields fields = hostfields(settings());
    if (frontend().hostsdialog(fields))
        applyhostfields(fields, settings());
}

void configure()
{
    frontend().configdialog(edithosts);
}
