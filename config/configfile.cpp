#include "config/configfile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/settings.h"

namespace {

constexpr std::string_view marker = "BEGIN_HOSTS";
// Longest piece one value read takes, line feed included.
constexpr std::size_t linelimit = 119;

// One setting the file supplies: a text or a port, in file order.
struct Slot {
    String Settings::*text;
    std::uint16_t Settings::*port;
};

constexpr std::array<Slot, 14> slots{{
    {&Settings::initialhost, nullptr},
    {nullptr, &Settings::initialport},
    {&Settings::initialpath, nullptr},
    {&Settings::nntphost, nullptr},
    {&Settings::aliashost, nullptr},
    {nullptr, &Settings::aliasport},
    {&Settings::helphost, nullptr},
    {nullptr, &Settings::helpport},
    {&Settings::helppath, nullptr},
    {&Settings::accounthost, nullptr},
    {nullptr, &Settings::accountport},
    {&Settings::mailhost, nullptr},
    {nullptr, &Settings::mailport},
    {&Settings::mailpath, nullptr},
}};

// The bytes of a regular file; nothing for a file that is missing or is no
// regular file (a FIFO would block the start, a device never end).
std::optional<std::string> regularfile(const char* name, bool read = true)
{
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    if (!read) {
        ::close(fd);
        return bytes;
    }
    char block[65536];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// The file as a text-mode read sees it: a CR before a line feed is not part of the line.
std::string textmode(const std::string& raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    return text;
}

// The port a value line gives, when it begins with a number; a number
// outside 1 to 65535 gives 0, where every connection is refused.
std::optional<std::uint16_t> portvalue(std::string_view line)
{
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] < '0' || line[i] > '9')
        return std::nullopt;
    long value = String(line.substr(i)).tonumber();
    return value >= 1 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

class ValueReader {
public:
    explicit ValueReader(std::string text) : m_text(std::move(text)) {}

    // Moves past the marker; false when the file ends before it. A character
    // that breaks a partial match is not tried as the start of a new one.
    bool findmarker()
    {
        std::size_t matched = 0;
        while (matched < marker.size() && m_pos < m_text.size())
            matched = m_text[m_pos++] == marker[matched] ? matched + 1 : 0;
        return matched == marker.size();
    }

    // A marker with nothing but blanks after it on its line leaves the first value to the next line.
    void skipemptyrest()
    {
        std::size_t end = m_text.find('\n', m_pos);
        std::string_view rest = std::string_view(m_text).substr(m_pos, end == std::string::npos ? std::string::npos : end - m_pos);
        if (end != std::string::npos && rest.find_first_not_of(" \t") == std::string_view::npos)
            m_pos = end + 1;
    }

    // One value: up to the line feed or the length limit, less its last character
    // (the line feed, or the character at the limit). A last line without a
    // line feed keeps all its characters.
    std::optional<std::string> next()
    {
        if (m_pos >= m_text.size())
            return std::nullopt;
        std::size_t end = m_text.find('\n', m_pos);
        std::size_t length = end == std::string::npos ? m_text.size() - m_pos : end - m_pos + 1;
        bool cut = length >= linelimit || end != std::string::npos;
        if (length > linelimit)
            length = linelimit;
        std::string value = m_text.substr(m_pos, length);
        m_pos += length;
        if (cut)
            value.pop_back();
        return value;
    }

private:
    std::string m_text;
    std::size_t m_pos = 0;
};

// Without a configuration file the built-in values apply, with the campus help path.
void usecampusdefaults()
{
    Settings campus;
    campus.helppath = "1/doc/userman.curses";
    Settings& s = settings();
    for (const Slot& slot : slots) {
        if (slot.text)
            s.*slot.text = campus.*slot.text;
        else
            s.*slot.port = campus.*slot.port;
    }
}

}

bool readhosts(const std::string& file)
{
    ValueReader reader(textmode(file));
    if (!reader.findmarker())
        return false;
    reader.skipemptyrest();
    Settings& s = settings();
    for (const Slot& slot : slots) {
        std::optional<std::string> line = reader.next();
        if (!line)
            break;
        if (slot.text) {
            s.*slot.text = String(*line);
        } else if (std::optional<std::uint16_t> port = portvalue(*line)) {
            s.*slot.port = *port;
        }
    }
    return true;
}

void readconfiguration()
{
    debug("Checking for hosts");
    bool havehosts = regularfile("tmp.zor", false).has_value();
    if (havehosts)
        debug("Have hosts");

    debug("Trying to open winmorlo config");
    std::optional<std::string> file = regularfile("winmorlo.cnf");
    if (!file) {
        debug("Could not open debug file");
        usecampusdefaults();
    } else {
        debug("File opened");
        if (havehosts) {
            debug("Have hosts, reading");
            if (!readhosts(*file)) {
                frontend().showmessage("Error no BEGIN_HOSTS in config");
                return;
            }
        }
        debug("Done with hosts");
        debug("Closing file");
    }
    debug("Done reading config");
}
