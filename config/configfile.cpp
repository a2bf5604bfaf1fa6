#include "config/configfile.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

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

bool exists(const char* name)
{
    std::ifstream probe(name, std::ios::binary);
    return static_cast<bool>(probe);
}

// The file as a text-mode read sees it: a CR before a line feed is not part of the line.
std::string textmode(std::istream& in)
{
    std::ostringstream all;
    all << in.rdbuf();
    std::string raw = all.str();
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    return text;
}

// The port a value line gives, when it begins with a number; larger numbers keep their low 16 bits.
std::optional<std::uint16_t> portvalue(std::string_view line)
{
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] < '0' || line[i] > '9')
        return std::nullopt;
    std::uint16_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = static_cast<std::uint16_t>(value * 10 + (line[i] - '0'));
    return value;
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

// False when the file has no marker; values missing at its end leave their settings alone.
bool readhosts(std::istream& file)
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

}

void readconfiguration()
{
    debug("Checking for hosts");
    bool havehosts = exists("tmp.zor");
    if (havehosts)
        debug("Have hosts");

    debug("Trying to open winmorlo config");
    std::ifstream file("winmorlo.cnf", std::ios::binary);
    if (!file) {
        debug("Could not open debug file");
        usecampusdefaults();
    } else {
        debug("File opened");
        if (havehosts) {
            debug("Have hosts, reading");
            if (!readhosts(file)) {
                frontend().showmessage("Error no BEGIN_HOSTS in config");
                return;
            }
        }
        debug("Done with hosts");
        debug("Closing file");
    }
    debug("Done reading config");
}
