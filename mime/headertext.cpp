#include "mime/headertext.h"

#include <gmime/gmime.h>

#include "mime/charset.h"
#include "mime/gmimesetup.h"

namespace {

bool control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Controls as blanks; a tab, which headers carry as a blank, stays.
void blankcontrols(std::string& text)
{
    for (char& c : text)
        if (control(static_cast<unsigned char>(c)) && c != '\t')
            c = ' ';
}

}

bool plainheader(std::string_view raw)
{
    return raw.find("=?") == std::string_view::npos && isascii(raw);
}

void decodeheader(String& value)
{
    if (plainheader(value))
        blankcontrols(value.str());
    else
        value = decodedheader(value);
}

String decodedheader(std::string_view raw)
{
    std::string out;
    if (plainheader(raw)) {
        out.assign(raw);
    } else {
        // GMime reads up to a NUL; what a NUL hides is lost, as in any reader.
        std::string text(raw.substr(0, raw.find('\0')));
        char* decoded = g_mime_utils_header_decode_text(mimeoptions(), text.c_str());
        out = decoded ? decoded : text;
        g_free(decoded);
        if (!isutf8(out))
            out = toutf8(out, "");
    }
    blankcontrols(out);
    return String(std::move(out));
}

String encodedheader(const String& text)
{
    if (isascii(text))
        return text;
    mimeoptions();
    char* encoded = g_mime_utils_header_encode_text(nullptr, text.text(), "UTF-8");
    String out(encoded ? encoded : text.text());
    g_free(encoded);
    return out;
}
