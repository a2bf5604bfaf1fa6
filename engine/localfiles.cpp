#include "engine/localfiles.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/frontend.h"
#include "engine/settings.h"

String tempname()
{
    char pattern[] = "tmpXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        return String();
    fchmod(fd, 0600);
    close(fd);
    return String(pattern);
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
