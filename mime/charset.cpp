#include "mime/charset.h"

#include <algorithm>
#include <glib.h>
#include <strings.h>

#include "engine/charset.h"

namespace {

// Windows-1252 at 0x80 to 0x9f; 0 where it defines nothing, and such a byte
// is kept as the Latin-1 control of the same value.
constexpr char16_t windows1252[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

std::string fromwindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        unsigned byte = static_cast<unsigned char>(c);
        unsigned code = byte >= 0x80 && byte < 0xa0 && windows1252[byte - 0x80] ? windows1252[byte - 0x80] : byte;
        appendutf8(out, code);
    }
    return out;
}

bool named(std::string_view charset, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) {
        return charset.size() == std::char_traits<char>::length(name) &&
               ::strncasecmp(charset.data(), name, charset.size()) == 0;
    });
}

}

bool isutf8(std::string_view bytes)
{
    return validutf8(bytes);
}

std::string toutf8(std::string bytes, std::string_view charset)
{
    if (isascii(bytes))
        return bytes;
    // Latin-1 declared is nearly always Windows-1252 written: the two agree
    // wherever Latin-1 has printable characters.
    bool undeclared = charset.empty() || named(charset, {"us-ascii", "ascii", "utf-8", "utf8", "iso-8859-1",
                                                          "latin1", "windows-1252", "cp1252", "unknown-8bit"});
    if (!undeclared) {
        std::string name(charset);
        gsize written = 0;
        gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name.c_str(),
                                     nullptr, &written, nullptr);
        if (converted) {
            std::string out(converted, written);
            g_free(converted);
            return out;
        }
    }
    if (!named(charset, {"iso-8859-1", "latin1", "windows-1252", "cp1252"}) && isutf8(bytes))
        return bytes;
    return fromwindows1252(bytes);
}
