#include "engine/localfiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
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

int opentemp(String& name)
{
    char pattern[] = "tmpXXXXXX";
    int fd = mkstemp(pattern);
    name = fd < 0 ? String() : String(pattern);
    if (fd < 0)
        return fd;
    fchmod(fd, 0600);
    if (!remember(pattern)) {
        sweep();
        if (!remember(pattern))
            debug("Too many temporary files to remove on a signal");
    }
    return fd;
}

String tempname()
{
    String name;
    int fd = opentemp(name);
    if (fd >= 0)
        close(fd);
    return name;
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

String workingname(const String& name)
{
    return "./" + name + ".CNF";
}

bool replacefile(const String& path, std::string_view text)
{
    const String temporary = path + ".new";
    {
        std::ofstream out(temporary.text(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.text());
            return false;
        }
    }
    if (std::rename(temporary.text(), path.text()) != 0) {
        std::remove(temporary.text());
        return false;
    }
    return true;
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
    for (std::string_view own : {"winmorlo.cnf", "tmp.zor", "debug.out", "debug.out.old"})
        if (sameletters(n, own))
            return true;
    const char* log = std::getenv("DEBUGWIN");
    if (log && *log && (n == log || n == std::string(log) + ".old"))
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

namespace {

// length bytes of in, from its start, written through out, which appends.
bool blockcopy(int in, off_t from, off_t length, int out)
{
    int flags = ::fcntl(out, F_GETFL);
    if (flags < 0 || ::fcntl(out, F_SETFL, flags | O_APPEND) < 0 || ::lseek(in, from, SEEK_SET) < 0)
        return false;
    char block[65536];
    while (from < length) {
        ssize_t n = ::read(in, block, static_cast<std::size_t>(std::min<off_t>(sizeof block, length - from)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        from += n;
        for (ssize_t done = 0; done < n;) {
            ssize_t put = ::write(out, block + done, static_cast<std::size_t>(n - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
    return true;
}

// All of in, as long as it is now, after the present end of out. Bounded by
// that length, so a file appended to itself (a second name of the same
// file) doubles once instead of growing without end. The kernel copies
// between regular files itself, so the bytes do not pass through here; where
// it cannot (a device, a pipe, a file system without the call) they go in
// blocks.
bool appendfile(int in, int out)
{
    struct stat st {};
    struct stat source {};
    if (::fstat(out, &st) != 0 || ::fstat(in, &source) != 0)
        return false;
    off_t from = 0;
    off_t to = st.st_size;
    off_t length = source.st_size;
    while (S_ISREG(st.st_mode) && from < length) {
        ssize_t n = ::copy_file_range(in, &from, out, &to, static_cast<std::size_t>(length - from), 0);
        if (n == 0)
            return true;
        if (n > 0 || errno == EINTR)
            continue;
        if (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        break;
    }
    return blockcopy(in, from, length, out);
}

bool istemporary(const String& name)
{
    for (const TempSlot& slot : g_temporaries)
        if (slot.used && name == slot.name)
            return true;
    return false;
}

// A save to a new name on the same file system takes the local copy's own
// blocks under a second name, so the fetched bytes are written only once.
// Only for the program's own temporaries: a user's file saved elsewhere must
// stay a file of its own. The new name then gets the mode a new file gets.
bool linksaved(const String& source, const String& chosen)
{
    if (!istemporary(source) || ::link(source.text(), chosen.text()) != 0)
        return false;
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(chosen.text(), 0666 & ~mask) != 0)
        debug("Could not give the saved file its mode");
    return true;
}

}

bool savetodisk(const String& source, const String& suggested, bool noshorten)
{
    String chosen = offeredname(suggested, noshorten);
    if (!frontend().savedialog(chosen))
        return false;
    return appendsaved(source, chosen);
}

bool appendsaved(const String& source, const String& chosen)
{
    if (linksaved(source, chosen))
        return true;
    int in = ::open(source.text(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        frontend().showmessage("Could not open temp file");
        return false;
    }
    // Not opened to append: the kernel's copy refuses such a file, and the
    // copy writes after the present content itself.
    int out = ::open(chosen.text(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        frontend().showmessage("Could not save file to disk");
        return false;
    }
    bool ok = appendfile(in, out);
    ::close(in);
    if (::close(out) != 0)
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
