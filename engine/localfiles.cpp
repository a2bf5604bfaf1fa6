#include "engine/localfiles.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/settings.h"

namespace {

// The live temporary files, in a fixed table that a signal handler can walk
// without allocating: a slot is used while its flag is set, and its name is
// written before the flag goes up and left alone until the flag is down.
constexpr std::size_t tempslots = 4096;
constexpr std::size_t tempnamesize = 16;
struct TempSlot {
    volatile std::sig_atomic_t used;
    char name[tempnamesize];
};
TempSlot g_temporaries[tempslots];

bool remember(const char* name)
{
    for (TempSlot& slot : g_temporaries) {
        if (slot.used)
            continue;
        std::snprintf(slot.name, sizeof slot.name, "%s", name);
        slot.used = 1;
        return true;
    }
    return false;
}

// Slots whose file went another way (a family that removed it itself) are
// given back when the table fills up.
void sweep()
{
    for (TempSlot& slot : g_temporaries)
        if (slot.used && ::access(slot.name, F_OK) != 0)
            slot.used = 0;
}

}

String tempname()
{
    char pattern[] = "tmpXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        return String();
    fchmod(fd, 0600);
    close(fd);
    if (!remember(pattern)) {
        sweep();
        if (!remember(pattern))
            debug("Too many temporary files to remove on a signal");
    }
    return String(pattern);
}

void removetemporary(const String& name)
{
    if (name.empty())
        return;
    ::unlink(name.text());
    for (TempSlot& slot : g_temporaries)
        if (slot.used && name == slot.name)
            slot.used = 0;
}

void removetemporaries()
{
    for (TempSlot& slot : g_temporaries) {
        if (slot.used) {
            ::unlink(slot.name);
            slot.used = 0;
        }
    }
}

namespace {

void onending(int signal)
{
    removetemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}

void removetemporariesonsignal()
{
    for (int signal : {SIGHUP, SIGTERM}) {
        struct sigaction action {};
        action.sa_handler = onending;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

String workingname(const String& name)
{
    return "./" + name + ".CNF";
}

namespace {

// At most 8 bytes before the dot and 3 letters or digits after it.
String dosname(const String& name)
{
    long dot = name.find('.');
    String base = dot < 0 ? name : String(name.sub(0, dot));
    String out(base.str().substr(0, 8));
    if (dot >= 0) {
        String ext;
        for (long i = dot + 1; i < name.length() && ext.length() < 3; ++i)
            if (std::isalnum(static_cast<unsigned char>(name[i])))
                ext += name[i];
        out += '.';
        out += ext;
    }
    return out;
}

String withoutcontrols(const String& text)
{
    std::string_view bytes = text;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::size_t control = controllength(bytes, i);
        if (control == 0)
            out += bytes[i];
        else
            i += control - 1;
    }
    return String(std::move(out));
}

bool sameletters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}

bool workingfilename(const String& name)
{
    std::string_view n = name;
    for (std::string_view own : {"winmorlo.cnf", "tmp.zor", "debug.out"})
        if (sameletters(n, own))
            return true;
    const char* log = std::getenv("DEBUGWIN");
    if (log && *log && n == log)
        return true;
    // Per-user working files are N.CNF; temporary files tmp and six letters or digits.
    if (n.size() > 4 && sameletters(n.substr(n.size() - 4), ".cnf"))
        return true;
    return n.size() == 9 && sameletters(n.substr(0, 3), "tmp") &&
           std::all_of(n.begin() + 3, n.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

String offeredname(const String& suggested, bool noshorten)
{
    String name(withoutcontrols(suggested).str().substr(0, 79));
    if (!noshorten)
        name = dosname(name);
    // A proposal must not lead Enter to append a server's bytes to the
    // program's own files; the user can still type such a name.
    if (workingfilename(name)) {
        name = "_" + name;
        if (!noshorten)
            name = dosname(name);
    }
    return "./" + name;
}

bool savetodisk(const String& source, const String& suggested, bool noshorten)
{
    String chosen = offeredname(suggested, noshorten);
    if (!frontend().savedialog(chosen))
        return false;
    std::FILE* in = std::fopen(source.text(), "rb");
    if (!in) {
        frontend().showmessage("Could not open temp file");
        return false;
    }
    std::FILE* out = std::fopen(chosen.text(), "ab");
    if (!out) {
        std::fclose(in);
        frontend().showmessage("Could not save file to disk");
        return false;
    }
    char block[65536];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        if (std::fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
    std::fclose(in);
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok)
        frontend().showmessage("Could not save file to disk");
    return ok;
}

String timestamp()
{
    return timestamp(std::time(nullptr));
}

String timestamp(std::time_t when)
{
    // English names whatever the locale, as mail and news headers need them.
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return String(text);
}

String uniqueid()
{
    static long counter = 0;
    return std::to_string(static_cast<long>(std::time(nullptr))) + "-" + std::to_string(counter++) +
           "@" + user().machinename.str();
}
