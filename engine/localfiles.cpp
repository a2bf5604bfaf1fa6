#include "engine/localfiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/frontend.h"
#include "engine/settings.h"

int opentemp(String& name)
{
    char pattern[] = "tmpXXXXXX";
    int fd = mkstemp(pattern);
    name = fd < 0 ? String() : String(pattern);
    if (fd >= 0)
        fchmod(fd, 0600);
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

}

String offeredname(const String& suggested, bool noshorten)
{
    String name(suggested.str().substr(0, 79));
    if (!noshorten)
        name = dosname(name);
    return "./" + name;
}

namespace {

// The rest of in, from its offset, written through out, which appends.
bool blockcopy(int in, off_t from, int out)
{
    int flags = ::fcntl(out, F_GETFL);
    if (flags < 0 || ::fcntl(out, F_SETFL, flags | O_APPEND) < 0 || ::lseek(in, from, SEEK_SET) < 0)
        return false;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t put = ::write(out, block + done, static_cast<std::size_t>(n - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// All of in after the present end of out. The kernel copies between regular
// files itself, so the bytes do not pass through here; where it cannot (a
// device, a pipe, a file system without the call) they go in blocks.
bool appendfile(int in, int out)
{
    struct stat st {};
    if (::fstat(out, &st) != 0)
        return false;
    off_t from = 0;
    off_t to = st.st_size;
    while (S_ISREG(st.st_mode)) {
        ssize_t n = ::copy_file_range(in, &from, out, &to, std::size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0 || errno == EINTR)
            continue;
        if (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        break;
    }
    return blockcopy(in, from, out);
}

}

bool savetodisk(const String& source, const String& suggested, bool noshorten)
{
    String chosen = offeredname(suggested, noshorten);
    if (!frontend().savedialog(chosen))
        return false;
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
